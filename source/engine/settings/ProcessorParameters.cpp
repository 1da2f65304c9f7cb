/*
 * Builds the ranges, text conversions and factories for the host parameters. Each factory pairs a
 * value-to-text function with its text-to-value inverse, so the text a host displays can be typed
 * back in. The master range routes JUCE's normalisation through the gain curves, and every
 * parameter carries the same version hint.
 */
#include "engine/settings/ProcessorParameters.h"
#include "engine/settings/GainCurves.h"

namespace tandrel::parameters
{

juce::NormalisableRange<float> getMasterGainRange()
{
    // The three lambdas replace JUCE's linear mapping (normalised to dB, dB to normalised, and
    // snapping to 0.1 dB), so the host's 0..1 value follows the gain curve.
    return { static_cast<float> (gain::masterMinimumDb),
             static_cast<float> (gain::masterMaximumDb),
             [] (float, float, float position) { return static_cast<float> (gain::masterPositionToDb (position)); },
             [] (float, float, float decibels) { return static_cast<float> (gain::masterDbToPosition (decibels)); },
             [] (float, float, float decibels) { return static_cast<float> (gain::snapMasterDb (decibels)); } };
}

juce::NormalisableRange<float> getHiCutRange()
{
    // Has no step; a skew of 0.25 gives more of the normalised travel to low frequencies.
    return { minimumHiCutHz, maximumHiCutHz, 0.0f, 0.25f };
}

juce::String volumeToText (float percent)
{
    // Shows whole percent, so 49.6 becomes "50 %".
    return juce::String (juce::roundToInt (percent)) + " %";
}

float textToVolume (const juce::String& text)
{
    // Reads the leading number and ignores the " %" suffix; text with no number gives 0.
    return text.getFloatValue();
}

juce::String masterToText (float decibels)
{
    // Values that would print as -100.0 dB get a separate text instead.
    if (decibels <= -99.95f)
        return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92\xe2\x88\x9e dB"));

    // The plus sign starts above 0.05, so a value that rounds to 0.0 never shows as "+0.0"; 3
    // gives "+3.0 dB".
    return (decibels > 0.05f ? "+" : "") + juce::String (decibels, 1) + " dB";
}

float textToMaster (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Text containing "inf" in any case, or the character code tested here, maps to the floor of
    // the range.
    if (trimmed.containsChar (static_cast<juce::juce_wchar> (0x221e)) || trimmed.containsIgnoreCase ("inf"))
        return static_cast<float> (gain::masterMinimumDb);

    // Otherwise the leading number counts, so "-6 dB" gives -6.
    return trimmed.getFloatValue();
}

juce::String hiCutToText (float hertz)
{
    if (hertz >= 1000.0f)
    {
        auto kilohertz = static_cast<double> (hertz) / 1000.0;

        // Below 10 kHz one decimal is kept, so 1540 Hz gives "1.5 kHz"; from 10 kHz up the
        // quotient is shown unrounded.
        if (kilohertz < 10.0)
            kilohertz = juce::roundToInt (kilohertz * 10.0) / 10.0;

        return juce::String (kilohertz) + " kHz";
    }

    return juce::String (juce::roundToInt (hertz)) + " Hz";
}

float textToHiCut (const juce::String& text)
{
    // The host shows "1.5 kHz", so a typed "k" or "kHz" after the number means kilohertz.
    const auto trimmed = text.trim();
    // Strips the number and spaces from the front to leave the unit: "1.5 kHz" leaves "kHz", and
    // "800 Hz" leaves "Hz".
    const auto unit = trimmed.trimCharactersAtStart ("+-0123456789., ").trim();
    const auto kilohertz = unit.startsWithIgnoreCase ("k");

    return trimmed.getFloatValue() * (kilohertz ? 1000.0f : 1.0f);
}

juce::String muteToText (bool muted)
{
    return muted ? "Muted" : "Unmuted";
}

bool textToMute (const juce::String& text)
{
    // Only these four texts mean muted, the three words in any case; anything else, including
    // "Unmuted", reads as unmuted.
    return text.equalsIgnoreCase ("muted") || text.equalsIgnoreCase ("mute")
        || text.equalsIgnoreCase ("on") || text == "1";
}

std::unique_ptr<juce::AudioParameterFloat> createVolumeParameter (const char* id, const juce::String& name, float defaultPercent)
{
    // A linear range between the volume limits with no step; the caller supplies the role's
    // default percent.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, versionHint }, name, juce::NormalisableRange<float> { ranges::minimumVolumePercent, ranges::maximumVolumePercent }, defaultPercent,
        juce::AudioParameterFloatAttributes()
            .withLabel ("%")
            .withStringFromValueFunction ([] (float value, int) { return volumeToText (value); })
            .withValueFromStringFunction ([] (const juce::String& text) { return textToVolume (text); }));
}

std::unique_ptr<juce::AudioParameterFloat> createMasterParameter()
{
    // Starts at 0 dB, which is the midpoint of the master control.
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { masterVolumeId, versionHint }, "Master Volume", getMasterGainRange(), 0.0f,
        juce::AudioParameterFloatAttributes()
            .withLabel ("dB")
            .withStringFromValueFunction ([] (float value, int) { return masterToText (value); })
            .withValueFromStringFunction ([] (const juce::String& text) { return textToMaster (text); }));
}

std::unique_ptr<juce::AudioParameterFloat> createHiCutParameter()
{
    return std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { hiCutId, versionHint }, "Hi Cut", getHiCutRange(), maximumHiCutHz,
        juce::AudioParameterFloatAttributes()
            .withLabel ("Hz")
            .withStringFromValueFunction ([] (float value, int) { return hiCutToText (value); })
            .withValueFromStringFunction ([] (const juce::String& text) { return textToHiCut (text); }));
}

std::unique_ptr<juce::AudioParameterBool> createMuteParameter (const char* id, const juce::String& name)
{
    return std::make_unique<juce::AudioParameterBool> (
        juce::ParameterID { id, versionHint }, name, false,
        juce::AudioParameterBoolAttributes()
            .withStringFromValueFunction ([] (bool value, int) { return muteToText (value); })
            .withValueFromStringFunction ([] (const juce::String& text) { return textToMute (text); }));
}

} // namespace tandrel::parameters
