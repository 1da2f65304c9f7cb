#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdint>

namespace tandrel::testing
{

//==============================================================================
/**
    A host transport in 4/4 rolling from zero at a steady tempo, reporting what a DAW's play head
    does: playing, tempo, meter, time in samples and seconds, quarter-note position, the last bar
    line and the bar count. The caller moves it after every block with advance().

    A tempo or sample rate set between two blocks changes the speed from there on, as a host's
    does, without a jump. A stopped transport stands where it is.

    Header-only: the test programs and benchmarks that host the built binaries compile their own
    JUCE and link nothing else of ours.
*/
class RollingPlayHead final : public juce::AudioPlayHead
{
public:
    explicit RollingPlayHead (double sampleRateToUse = 48000.0, double bpmToUse = 120.0) noexcept
        : sampleRate (sampleRateToUse), bpm (bpmToUse) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto ppq = getPpqPosition();
        const auto quartersPerBar = numerator * 4.0 / denominator;
        const auto bar = std::floor (ppq / quartersPerBar);

        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { numerator, denominator });
        info.setTimeInSamples (timeInSamples);
        info.setTimeInSeconds ((double) timeInSamples / sampleRate);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (bar * quartersPerBar);
        info.setBarCount ((int64_t) bar);
        return info;
    }

    /** Moves the transport on by one block, if it is playing. */
    void advance (int numSamples) noexcept
    {
        if (playing)
            timeInSamples += numSamples;
    }

    /** The new tempo and rate hold from the current position on. */
    void setBpm (double newBpm) noexcept               { startSegmentHere(); bpm = newBpm; }
    void setSampleRate (double newSampleRate) noexcept { startSegmentHere(); sampleRate = newSampleRate; }
    void setPlaying (bool shouldPlay) noexcept         { playing = shouldPlay; }
    /** The meter of the whole song, bars counted from quarter note 0 (4/4 unless set). */
    void setMeter (int newNumerator, int newDenominator) noexcept { numerator = newNumerator; denominator = newDenominator; }

    double getSampleRate() const noexcept   { return sampleRate; }
    double getBpm() const noexcept          { return bpm; }
    int64_t getTimeInSamples() const noexcept { return timeInSamples; }

    /** Worked out from the start of the current tempo and rate, so that a steady roll carries no
        rounding from block to block. */
    double getPpqPosition() const noexcept
    {
        return segmentStartPpq + (double) (timeInSamples - segmentStartSample) / sampleRate * bpm / 60.0;
    }

private:
    void startSegmentHere() noexcept
    {
        segmentStartPpq = getPpqPosition();
        segmentStartSample = timeInSamples;
    }

    double sampleRate;
    double bpm;
    int numerator = 4;
    int denominator = 4;
    bool playing = true;
    int64_t timeInSamples = 0;
    double segmentStartPpq = 0.0;
    int64_t segmentStartSample = 0;
};

} // namespace tandrel::testing
