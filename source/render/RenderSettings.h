#pragma once

#include "model/BeatPattern.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace tandrel::render
{

/** A tempo that takes over at the start of a bar (bars count from 1, after the count-in). */
struct TempoChange
{
    int bar = 1;
    double bpm = 120.0;
};

/** Everything one run of the click-track renderer needs, checked and in range. */
struct RenderSettings
{
    enum class Action { render, showHelp, listPresets, listSounds };

    Action action = Action::render;

    double bpm = 120.0;
    std::optional<TempoChange> tempoChange;
    int numerator = 4;
    int denominator = 4;
    /** Length of the click track after the count-in: whole bars, or seconds when set. */
    int bars = 8;
    std::optional<double> seconds;
    int countInBars = 0;
    /** Silence after the last bar in which ringing clicks die away. */
    double tailSeconds = 0.5;

    /** Factory preset, 0-based; ignored when a state file is given. */
    int presetIndex = 0;
    std::optional<juce::File> stateFile;

    std::optional<BeatPattern> pattern;
    std::optional<int> swingAmount;
    std::optional<int> pocketOffsetMs;
    std::optional<bool> doubleTime;
    /** Built-in sound per role (accent, normal, ghost), 0-based. */
    std::array<std::optional<int>, 3> sounds;
    /** Volume per role in percent. */
    std::array<std::optional<float>, 3> volumes;
    std::optional<float> masterVolumeDb;
    std::optional<float> hiCutHz;

    double sampleRate = 48000.0;
    int bitDepth = 24;
    int numChannels = 2;
    int blockSize = 512;

    juce::File outputFile;
    bool overwrite = false;
    bool quiet = false;

    /** Length of one bar in quarter notes. */
    double getQuarterNotesPerBar() const noexcept { return numerator * 4.0 / denominator; }
};

/** Reads the command line (without the program name). On failure the result carries one
    sentence that says what is wrong and the settings are left half-filled. */
juce::Result parseRenderArguments (const juce::StringArray& arguments, RenderSettings& settings);

/** The --help text. */
juce::String getRenderHelpText();

/** A factory preset's index from its 1-based number or its name (any letter case), or -1. */
int findPresetIndex (const juce::String& numberOrName);

/** A built-in sound's index from its 1-based number or its id, or -1. */
int findSoundIndex (const juce::String& numberOrId);

} // namespace tandrel::render
