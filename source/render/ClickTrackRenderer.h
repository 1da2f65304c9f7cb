#pragma once

#include "render/RenderSettings.h"
#include "render/SongMap.h"
#include "render/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <utility>

namespace tandrel::render
{

/** Plays a click track through a fresh ClickTrackProcessor the way a host does
    (prepareToPlay, a playing transport that follows the song's tempo map, processBlock over
    silent input) and hands every processed block on. */
class ClickTrackRenderer
{
public:
    /** Receives each processed block; returning false stops the render. */
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block)>;
    /** Receives the fraction done, 0 to 1. */
    using ProgressCallback = std::function<void (double fraction)>;

    /** Reads the song's map from the settings; when that fails, render() reports why. */
    explicit ClickTrackRenderer (const RenderSettings& settingsToUse);
    ClickTrackRenderer (const RenderSettings& settingsToUse, const SongMap& songToPlay);

    /** Renders the whole track into the sink. Fails with one sentence when the song's map or
        the state file cannot be used or the sink gives up. */
    juce::Result render (const BlockSink& sink, const ProgressCallback& progress = {}) const;

    /** Renders into the settings' output file (WAV or FLAC by its extension). The file appears
        only when the render succeeded; an existing file is replaced only when allowed. Setting
        the flag (from a signal handler, say) stops the render and leaves no file behind. */
    juce::Result renderToFile (const ProgressCallback& progress = {}, const std::atomic<bool>* cancelled = nullptr) const;

    /** Length of the rendered audio in samples, count-in and tail included. */
    int64_t getTotalLengthInSamples() const noexcept { return totalSamples; }

    /** The first sample of the bar with this 0-based index (the count-in bars come first). */
    int64_t getBarStartSample (int barIndex) const noexcept { return clock.getBarStartSample (barIndex); }

private:
    ClickTrackRenderer (const RenderSettings&, const std::pair<SongMap, juce::Result>& songAndResult);
    static TempoMap createClock (const RenderSettings&, const SongMap&);

    RenderSettings settings;
    SongMap song;
    juce::Result songResult;
    TempoMap clock;   // the count-in at the song's first tempo and meter, then the song
    int64_t countInEndSample = 0, mainEndSample = 0, totalSamples = 0;
};

} // namespace tandrel::render
