#pragma once

#include "engine/sound/LoadedSample.h"
#include "model/BeatPattern.h"
#include "model/SilentBars.h"
#include "model/TempoTrainer.h"
#include "render/TempoMap.h"

#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace tandrel::render
{

/** A tempo that takes over at the downbeat of a bar (bars count from 1, after the count-in). */
struct TempoChange
{
    int bar = 1;
    double bpm = 120.0;
};

/** A meter that takes over at the downbeat of a bar (bars count from 1, after the count-in). */
struct MeterChange
{
    int bar = 1;
    Meter meter;
};

/** Everything one run of the click-track renderer needs, checked and in range. */
struct RenderSettings
{
    enum class Action { render, showHelp, showVersion, listPresets, listSounds, printMap };

    Action action = Action::render;

    /** The song's tempo map: the first tempo and meter with changes at bar lines, or a MIDI file. */
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    std::vector<TempoChange> tempoChanges;
    std::vector<MeterChange> meterChanges;
    std::optional<juce::File> tempoMapFile;
    /** Every tempo of the song times this, in percent: practice slower or faster. */
    double tempoScalePercent = 100.0;
    /** A practice tempo for every bar after the count-in, in place of --tempo (--trainer). */
    std::optional<TempoTrainer> trainer;
    /** Bars played, then bars left silent, over and over from bar 1 (--silent-bars). */
    std::optional<SilentBars> silentBars;

    /** Length of the click track after the count-in: whole bars, or seconds when set. Without
        either, a MIDI tempo map runs to the end of the bar that holds its last event, a tempo
        trainer until its target has played a step's bars (one whole climb), and a map from the
        command line runs for defaultBars. */
    std::optional<int> bars;
    std::optional<double> seconds;
    static constexpr int defaultBars = 8;
    /** The longest track rendered without --allow-long, after its count-in: four hours, longer
        than any concert, and what --seconds accepts. */
    static constexpr double maxPlainLengthSeconds = 4.0 * 3600.0;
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
    /** A user's audio file per role (accent, normal, ghost), read under the editor's import rules;
        it plays in place of the role's built-in sound. */
    std::array<std::optional<juce::File>, 3> sampleFiles;
    std::array<SamplePointer, 3> customSamples;
    /** Volume per role in percent. */
    std::array<std::optional<float>, 3> volumes;
    std::optional<float> masterVolumeDb;
    std::optional<float> hiCutHz;

    double sampleRate = 48000.0;
    int bitDepth = 24;
    int numChannels = 2;
    int blockSize = 512;

    /** The audio file; none when only a MIDI file or the click list is asked for. */
    juce::File outputFile;
    /** The clicks as MIDI notes (--midi-out). */
    std::optional<juce::File> midiOutputFile;
    /** Print every click as CSV (--list-clicks). */
    bool listClicks = false;
    bool overwrite = false;
    /** Renders a track longer than maxPlainLengthSeconds or a WAV file too large for plain WAV. */
    bool allowLong = false;
    bool quiet = false;

    Meter getFirstMeter() const noexcept { return { numerator, denominator }; }
};

} // namespace tandrel::render
