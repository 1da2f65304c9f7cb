/*
 * Answers host-style position queries during a render by reading the tempo map at the sample where
 * the block starts.
 */
#include "render/ClickTrackPlayHead.h"

namespace tandrel::render
{

juce::Optional<juce::AudioPlayHead::PositionInfo> ClickTrackPlayHead::getPosition() const
{
    const auto& segment = map.getSegmentAtSample (position);
    const auto ppq = map.getPpqAtSample (position);
    // The bar comes from the reported position, so the bar count and the last bar start agree with
    // it.
    const auto bar = map.getBarIndexAtPpq (ppq);

    PositionInfo info;
    info.setBpm (segment.bpm);
    info.setTimeSignature (TimeSignature { segment.meter.numerator, segment.meter.denominator });
    info.setTimeInSamples (position);
    info.setTimeInSeconds ((double) position / map.getSampleRate());
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (map.getBarStartPpq (bar));
    info.setBarCount (bar);
    info.setIsPlaying (playing);
    // An offline render never records or loops, so these two flags stay false.
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}

} // namespace tandrel::render
