/*
 * Defines the host's program list and applies one program to the settings. applyFactoryPreset
 * first parses the preset's four beat texts into a pattern. It then sets the sample choices per
 * role, switching off custom samples. Volumes go through host parameters, and pitches, unmuting,
 * swing and pocket follow. The pattern is returned rather than stored, so the caller decides how
 * it is fitted.
 */
#include "engine/plugin/FactoryPresets.h"
#include "engine/plugin/BeatText.h"
#include "engine/settings/ClickSettings.h"
#include "engine/settings/SettingRanges.h"
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/SampleBank.h"

namespace tandrel
{

// Each row gives, in order: name, sample choices, volume percents and pitch semitones per role,
// swing, pocket offset in milliseconds, and four beat texts.
const std::array<FactoryPreset, numFactoryPresets> factoryPresets { {
    { "Tandrel Default",    { 5, 7, 2 },   { 100, 70, 30 }, { 0.0f, 0.0f, 0.0f },  0,  0, { "orange,blue", "green,blue", "green,blue", "green,blue" } },
    { "Cowbell Fun Swing",  { 6, 7, 10 },  { 100, 76, 36 }, { 0.0f, 0.0f, 0.0f }, 34,  8, { "orange,blue", "green,blue,off", "green,blue", "green,off,blue" } },
    { "Neon Shuffle",       { 6, 1, 2 },   { 100, 72, 42 }, { 0.0f, 0.0f, 0.0f }, 32,  6, { "orange,blue", "green,off,blue", "green,blue", "green,off,blue" } },
    { "Tight Funk Tick",    { 5, 7, 9 },   { 100, 78, 26 }, { 0.0f, 0.0f, 0.0f }, 18, -4, { "orange,off,blue", "green,blue", "green,off,blue", "green,blue" } },
    { "Late-Night Hip Hop", { 4, 3, 8 },   { 100, 74, 34 }, { 0.0f, -1.0f, 0.0f }, 38, 14, { "orange,off,blue", "green,off", "green,blue", "green,off,blue" } },
    { "Disco Bell Bounce",  { 6, 11, 8 },  { 100, 76, 34 }, { 0.0f, 0.0f, 0.0f }, 28,  5, { "orange,green,blue", "green,blue", "green,green,blue", "green,blue" } },
    { "Micro House Pulse",  { 0, 2, 9 },   { 100, 64, 22 }, { 0.0f, 0.0f, 0.0f }, 10, -2, { "orange,blue", "green,off", "green,blue", "green,off" } },
    { "Wood & Glass",       { 4, 7, 2 },   { 100, 72, 28 }, { 0.0f, 0.0f, 0.0f }, 22,  0, { "orange,blue", "green,blue", "green,off,blue", "green,blue" } },
    { "Broken Beat Sparks", { 1, 6, 9 },   { 100, 74, 32 }, { 0.0f, 0.0f, 0.0f }, 36, -8, { "orange,off,green,blue", "green,blue,off,blue", "green,off,blue", "green,blue,off,blue" } },
    { "Marching Tambo",     { 5, 11, 10 }, { 100, 80, 30 }, { 0.0f, 0.0f, 0.0f },  4,  0, { "orange,blue", "green,blue", "green,blue", "green,blue" } },
    { "Tandrel Percussion", { 6, 11, 8 },  { 100, 74, 38 }, { 0.0f, 0.0f, 0.0f }, 26, 10, { "orange,blue", "green,off,blue", "green,blue", "green,off,blue" } },
    { "Blue Ghost Parade",  { 5, 7, 2 },   { 100, 70, 46 }, { 0.0f, 0.0f, 2.0f }, 30,  3, { "orange,blue,blue", "green,blue,off,blue", "green,blue,blue", "green,off,blue,blue" } },
} };


BeatPattern applyFactoryPreset (const FactoryPreset& preset, ClickSettings& settings, const SampleBank& samples,
                                const std::function<void()>& sampleChoiceChanged)
{
    // One beat per text, so every preset yields exactly four beats; no fitting to the host's meter
    // happens here.
    BeatPattern pattern;

    for (const auto* beat : preset.beats)
        pattern.push_back (deserializeBeatPattern (juce::CharPointer_UTF8 (beat)));

    for (size_t role = 0; role < numRoles; ++role)
    {
        // Both sides are clamped, so a stored choice out of range that clamps to the new value
        // does not count as a change.
        const auto newChoice = clampBundledChoice (preset.sampleIndices[role]);
        const auto oldChoice = clampBundledChoice (settings.getSampleChoice (role));
        // Read before the role is switched to its bundled sound, so leaving a custom sample counts
        // as a change even when the bundled choice stays the same.
        const auto wasUsingCustom = samples.isUsingCustomSample (static_cast<SoundRole> (role));

        settings.setSampleChoice (role, newChoice);
        settings.setUseCustomSample (role, false);

        // Called once per changed role, up to three times per preset; an empty function is
        // skipped.
        if ((newChoice != oldChoice || wasUsingCustom) && sampleChoiceChanged)
            sampleChoiceChanged();
    }

    for (size_t role = 0; role < numRoles; ++role)
    {
        if (auto* volume = settings.getVolumeParameter (role))
        {
            // Role 0 takes the preset's value as is; the other roles are clamped to the volume
            // range, so a value of 100 for role 0 is passed through unchanged.
            const auto target = role == 0 ? (float) preset.volumePercents[role]
                                          : juce::jlimit (ranges::minimumVolumePercent, ranges::maximumVolumePercent,
                                                          (float) preset.volumePercents[role]);

            // Only a value that differs is set, so the host hears no notification for unchanged
            // volumes.
            if (! juce::approximatelyEqual (volume->get(), target))
                volume->setValueNotifyingHost (volume->convertTo0to1 (target));
        }
    }

    // Pitches are clamped and set directly, with no host notification.
    for (size_t role = 0; role < numRoles; ++role)
        settings.setPitchSemitones (role, ranges::clampPitchSemitones (preset.pitchSemitones[role]));

    // Every preset leaves all three roles audible.
    for (auto* mute : settings.getMuteParameters())
        if (mute != nullptr && mute->get())
            mute->setValueNotifyingHost (0.0f);

    // Swing and pocket are clamped too, so a table entry outside their ranges cannot reach the
    // settings.
    settings.setSwingAmount (clampSwingAmount (preset.swingAmount));
    settings.setPocketOffsetMs (clampGlobalTimingOffsetMs (preset.pocketOffsetMs));

    return pattern;
}

} // namespace tandrel
