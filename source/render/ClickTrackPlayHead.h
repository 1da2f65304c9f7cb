#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <optional>

namespace tandrel::render
{

/** The transport of an offline render: a playing host with a fixed meter and a tempo that may
    change once, at a bar line. It answers like a DAW's play head for the block that starts
    at the sample set with setPosition. */
class ClickTrackPlayHead : public juce::AudioPlayHead
{
public:
    ClickTrackPlayHead (double sampleRate, double bpm, int numerator, int denominator);

    /** From the bar with this 0-based index on, the tempo is newBpm. */
    void setTempoChange (int64_t barIndex, double newBpm);

    /** The block about to be processed starts at this sample. */
    void setPosition (int64_t samplePosition) noexcept { position = samplePosition; }
    void setPlaying (bool shouldPlay) noexcept { playing = shouldPlay; }

    juce::Optional<PositionInfo> getPosition() const override;

    /** Quarter-note position of a sample. */
    double getPpqAtSample (int64_t sample) const noexcept;
    /** Tempo in force at a sample. */
    double getBpmAtSample (int64_t sample) const noexcept;
    /** First sample at or after a quarter-note position. */
    int64_t getSampleAtPpq (double ppq) const noexcept;
    /** Sample at which a bar (0-based) starts. */
    int64_t getBarStartSample (int64_t barIndex) const noexcept;
    double getQuarterNotesPerBar() const noexcept { return quarterNotesPerBar; }

    /** The sample at which the tempo changes, if it does. */
    std::optional<int64_t> getTempoChangeSample() const noexcept;

private:
    double samplesPerQuarter (double tempo) const noexcept { return sampleRate * 60.0 / tempo; }

    double sampleRate;
    double firstBpm;
    int numerator, denominator;
    double quarterNotesPerBar;

    bool hasChange = false;
    double changePpq = 0.0;
    int64_t changeSample = 0;
    double secondBpm = 0.0;

    int64_t position = 0;
    bool playing = true;
};

} // namespace tandrel::render
