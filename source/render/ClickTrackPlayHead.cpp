#include "render/ClickTrackPlayHead.h"

#include <cmath>

namespace tandrel::render
{

ClickTrackPlayHead::ClickTrackPlayHead (double rate, double bpm, int beatsPerBar, int noteValue)
    : sampleRate (rate), firstBpm (bpm), numerator (beatsPerBar), denominator (noteValue),
      quarterNotesPerBar (beatsPerBar * 4.0 / noteValue)
{
}

void ClickTrackPlayHead::setTempoChange (int64_t barIndex, double newBpm)
{
    hasChange = true;
    changePpq = (double) barIndex * quarterNotesPerBar;
    // The change sits on a whole sample, and the position is exactly the bar line there, as in
    // a DAW whose tempo map puts the change on the bar.
    changeSample = (int64_t) std::ceil (changePpq * samplesPerQuarter (firstBpm) - 1.0e-6);
    secondBpm = newBpm;
}

std::optional<int64_t> ClickTrackPlayHead::getTempoChangeSample() const noexcept
{
    if (hasChange)
        return changeSample;

    return {};
}

double ClickTrackPlayHead::getPpqAtSample (int64_t sample) const noexcept
{
    if (hasChange && sample >= changeSample)
        return changePpq + (double) (sample - changeSample) / samplesPerQuarter (secondBpm);

    return (double) sample / samplesPerQuarter (firstBpm);
}

double ClickTrackPlayHead::getBpmAtSample (int64_t sample) const noexcept
{
    return hasChange && sample >= changeSample ? secondBpm : firstBpm;
}

int64_t ClickTrackPlayHead::getSampleAtPpq (double ppq) const noexcept
{
    if (hasChange && ppq >= changePpq)
        return changeSample + (int64_t) std::ceil ((ppq - changePpq) * samplesPerQuarter (secondBpm) - 1.0e-6);

    return (int64_t) std::ceil (ppq * samplesPerQuarter (firstBpm) - 1.0e-6);
}

int64_t ClickTrackPlayHead::getBarStartSample (int64_t barIndex) const noexcept
{
    return getSampleAtPpq ((double) barIndex * quarterNotesPerBar);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClickTrackPlayHead::getPosition() const
{
    PositionInfo info;
    const auto ppq = getPpqAtSample (position);
    // Guard against a position a hair below a bar line counting as the bar before.
    const auto barIndex = std::floor (ppq / quarterNotesPerBar + 1.0e-9);

    info.setBpm (getBpmAtSample (position));
    info.setTimeSignature (TimeSignature { numerator, denominator });
    info.setTimeInSamples (position);
    info.setTimeInSeconds ((double) position / sampleRate);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (barIndex * quarterNotesPerBar);
    info.setBarCount ((int64_t) barIndex);
    info.setIsPlaying (playing);
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}

} // namespace tandrel::render
