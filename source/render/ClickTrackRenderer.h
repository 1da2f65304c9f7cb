#pragma once

#include "render/RenderSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

namespace tandrel::render
{

/** Plays a click track through a fresh ClickTrackProcessor the way a host does
    (prepareToPlay, a playing transport, processBlock in fixed blocks over silent input) and
    hands every processed block on. */
class ClickTrackRenderer
{
public:
    /** Receives each processed block; returning false stops the render. */
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block)>;
    /** Receives the fraction done, 0 to 1. */
    using ProgressCallback = std::function<void (double fraction)>;

    explicit ClickTrackRenderer (const RenderSettings& settingsToUse) : settings (settingsToUse) {}

    /** Renders the whole track into the sink. Fails with one sentence when the state file
        cannot be used or the sink gives up. */
    juce::Result render (const BlockSink& sink, const ProgressCallback& progress = {}) const;

    /** Renders into the settings' output file (WAV or FLAC by its extension). The file appears
        only when the render succeeded; an existing file is replaced only when allowed. Setting
        the flag (from a signal handler, say) stops the render and leaves no file behind. */
    juce::Result renderToFile (const ProgressCallback& progress = {}, const std::atomic<bool>* cancelled = nullptr) const;

    /** Length of the rendered audio in samples, count-in and tail included. */
    int64_t getTotalLengthInSamples() const;

    /** The first sample of the bar with this 0-based index (the count-in bars come first). */
    int64_t getBarStartSample (int barIndex) const;

private:
    RenderSettings settings;
};

} // namespace tandrel::render
