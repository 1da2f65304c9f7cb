#pragma once

#include "engine/settings/SettingRanges.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The eight host parameters: ids, names, ranges and the texts hosts show for them. */
namespace tandrel::parameters
{

inline constexpr int versionHint = 1;

inline constexpr const char* accentVolumeId = "accentVolume";
inline constexpr const char* normalVolumeId = "normalVolume";
inline constexpr const char* ghostVolumeId = "ghostVolume";
inline constexpr const char* masterVolumeId = "masterVolume";
inline constexpr const char* hiCutId = "hiCut";
inline constexpr const char* accentMuteId = "accentMute";
inline constexpr const char* normalMuteId = "normalMute";
inline constexpr const char* ghostMuteId = "ghostMute";

inline constexpr float defaultVolumes[] { 100.0f, 70.0f, 30.0f };
inline constexpr float minimumHiCutHz = ranges::minimumHiCutHz;
inline constexpr float maximumHiCutHz = ranges::maximumHiCutHz;

/** The master range: the upper half is 0..+6 dB, the lower half follows the attenuation knots. */
juce::NormalisableRange<float> getMasterGainRange();

/** The hi-cut range, 300 Hz to 20 kHz, skewed towards the low end. */
juce::NormalisableRange<float> getHiCutRange();

juce::String volumeToText (float percent);
float textToVolume (const juce::String& text);

juce::String masterToText (float decibels);
float textToMaster (const juce::String& text);

juce::String hiCutToText (float hertz);
float textToHiCut (const juce::String& text);

juce::String muteToText (bool muted);
bool textToMute (const juce::String& text);

std::unique_ptr<juce::AudioParameterFloat> createVolumeParameter (const char* id, const juce::String& name, float defaultPercent);
std::unique_ptr<juce::AudioParameterFloat> createMasterParameter();
std::unique_ptr<juce::AudioParameterFloat> createHiCutParameter();
std::unique_ptr<juce::AudioParameterBool> createMuteParameter (const char* id, const juce::String& name);

} // namespace tandrel::parameters
