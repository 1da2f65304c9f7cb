/*
 * Builds the ControlledValue that each editor control moves. Level and tone controls get a
 * ParameterValue over one of the processor's host parameters, each with its own reset value.
 * Pitch, swing and pocket get a SettingValue made from read, write and text functions over the
 * plain settings, plus a callback that tells the host the saved state changed. Those functions
 * capture the settings and the processor by reference, so a value made here must not outlive the
 * processor.
 */
#include "ui/controls/EditorValues.h"

#include "ui/controls/ControlMappings.h"
#include "ui/controls/FeelPanelLayout.h"
#include "ui/controls/ParameterEdits.h"
#include "ui/controls/ParameterValue.h"
#include "ui/controls/SettingValue.h"

namespace tandrel::ui
{

namespace
{
    std::function<void()> tellHostOf (ClickTrackProcessor& processor)
    {
        // The lambda keeps only a reference to the processor, so it must not run after the
        // processor is gone.
        return [&processor] { tellHostSavedStateChanged (processor); };
    }
}

std::unique_ptr<ControlledValue> makeVolumeValue (ClickTrackProcessor& processor, int role)
{
    // The reset value given is the volume at which the curve gives 0 dB, so a reset lands on
    // unity, not at the top of the fader.
    return std::make_unique<ParameterValue> (*processor.getSettings().getVolumeParameter ((size_t) role), unityVolumePercent);
}

std::unique_ptr<ControlledValue> makeMasterValue (ClickTrackProcessor& processor)
{
    // The master resets to 0 dB.
    return std::make_unique<ParameterValue> (*processor.getSettings().getMasterGainParameter(), 0.0f);
}

std::unique_ptr<ControlledValue> makeHiCutValue (ClickTrackProcessor& processor)
{
    // The hi-cut resets to the top of its frequency range.
    return std::make_unique<ParameterValue> (*processor.getSettings().getHiCutParameter(), maximumHiCutHz);
}

juce::String formatPitch (float semitones)
{
    const auto hundredths = juce::roundToInt (semitones * 100.0f);
    // Whole semitones print without decimals and others with two: 3 gives "+3 semitones", -0.5
    // gives "-0.50 semitones", and 0 gives "0 semitones", with no sign.
    const auto text = hundredths % 100 == 0 ? juce::String (hundredths / 100) : juce::String (hundredths / 100.0, 2);
    return (hundredths > 0 ? "+" : "") + text + " semitones";
}

std::unique_ptr<ControlledValue> makePitchValue (ClickTrackProcessor& processor, int role)
{
    auto& settings = processor.getSettings();
    // Clamping the role means an out-of-range role reads and writes the nearest end role instead
    // of indexing past the settings.
    const auto index = (size_t) juce::jlimit (0, numRoles - 1, role);

    SettingValue::Access access;
    access.read = [&settings, index] { return settings.getPitchSemitones (index); };
    access.write = [&settings, index] (float semitones) { return settings.setPitchSemitones (index, semitones); };
    access.toText = formatPitch;
    access.tellHost = tellHostOf (processor);
    access.range = { minimumPitchSemitones, maximumPitchSemitones };
    access.defaultValue = 0.0f;
    return std::make_unique<SettingValue> (std::move (access));
}

std::unique_ptr<ControlledValue> makeSwingValue (ClickTrackProcessor& processor)
{
    auto& settings = processor.getSettings();

    SettingValue::Access access;
    access.read = [&settings] { return (float) tandrel::clampSwingAmount (settings.getSwingAmount()); };
    // Writes are rounded and clamped through clampSwingAmount, matching the resolution of 1, so a
    // dragged 12.6 is stored as 13.
    access.write = [&settings] (float amount) { return settings.setSwingAmount (tandrel::clampSwingAmount (juce::roundToInt (amount))); };
    // The share of the largest swing, as the lane shows it while dragged.
    access.toText = [] (float amount) { return swingRightText (juce::roundToInt (amount), true); };
    access.tellHost = tellHostOf (processor);
    access.range = { 0.0f, (float) tandrel::maxTimingOffset };
    access.resolution = 1.0f;
    return std::make_unique<SettingValue> (std::move (access));
}

std::unique_ptr<ControlledValue> makePocketValue (ClickTrackProcessor& processor)
{
    auto& settings = processor.getSettings();

    SettingValue::Access access;
    access.read = [&settings] { return (float) tandrel::clampGlobalTimingOffsetMs (settings.getPocketOffsetMs()); };
    // Pocket writes are treated the same way: milliseconds are rounded to whole numbers and
    // clamped to the global timing offset range before the setting stores them.
    access.write = [&settings] (float ms) { return settings.setPocketOffsetMs (tandrel::clampGlobalTimingOffsetMs (juce::roundToInt (ms))); };
    access.toText = [] (float ms) { return formatPocketMs (juce::roundToInt (ms)); };
    access.tellHost = tellHostOf (processor);
    access.range = { (float) tandrel::minGlobalTimingOffsetMs, (float) tandrel::maxGlobalTimingOffsetMs };
    access.resolution = 1.0f;
    return std::make_unique<SettingValue> (std::move (access));
}

} // namespace tandrel::ui
