#pragma once

#include "render/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tandrel::render
{

/** The transport of an offline render: a playing host running a tempo map. It answers like a
    DAW's play head for the block that starts at the sample set with setPosition: the tempo,
    meter, position, bar start and bar count in force at that sample. */
class ClickTrackPlayHead : public juce::AudioPlayHead
{
public:
    explicit ClickTrackPlayHead (const TempoMap& mapToFollow) : map (mapToFollow) {}

    /** The block about to be processed starts at this sample. */
    void setPosition (int64_t samplePosition) noexcept { position = samplePosition; }
    void setPlaying (bool shouldPlay) noexcept { playing = shouldPlay; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const TempoMap& map;
    int64_t position = 0;
    bool playing = true;
};

} // namespace tandrel::render
