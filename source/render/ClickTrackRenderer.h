#pragma once

#include "render/LevelReport.h"
#include "render/RenderSettings.h"
#include "render/RenderedClick.h"
#include "render/SongMap.h"
#include "render/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace tandrel::render
{

/** Plays a click track through a fresh ClickTrackProcessor the way a host does
    (prepareToPlay, a playing transport that follows the song's tempo map, processBlock over
    silent input) and hands every processed block on.

    With a negative pocket every click sounds before its beat, the first downbeat before the
    first bar: the track then starts with a lead-in of the pocket's length, so that this downbeat
    is in it, and bar 1 (or the count-in) starts that far into the file. */
class ClickTrackRenderer
{
public:
    /** Receives each processed block; returning false stops the render. */
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block)>;
    /** Receives the fraction done, 0 to 1. */
    using ProgressCallback = std::function<void (double fraction)>;
    /** Receives each click the processor plays, in the order they are played. */
    using ClickSink = std::function<void (const RenderedClick& click)>;

    /** Reads the song's map from the settings; when that fails, render() reports why. */
    explicit ClickTrackRenderer (const RenderSettings& settingsToUse);
    ClickTrackRenderer (const RenderSettings& settingsToUse, const SongMap& songToPlay);

    /** Renders the whole track into the sink. Fails with one sentence when the song's map or
        the state file cannot be used or the sink gives up. The level report, when given, learns
        the peak and the master volume. */
    juce::Result render (const BlockSink& sink, const ProgressCallback& progress = {}, const ClickSink& clicks = {},
                         LevelReport* levels = nullptr) const;

    /** Renders into the settings' output file (WAV or FLAC by its extension). The file appears
        only when the render succeeded; an existing file is replaced only when allowed. Setting
        the flag (from a signal handler, say) stops the render and leaves no file behind. */
    juce::Result renderToFile (const ProgressCallback& progress = {}, const std::atomic<bool>* cancelled = nullptr,
                               const ClickSink& clicks = {}, LevelReport* levels = nullptr) const;

    /** Length of the rendered audio in samples, lead-in, count-in and tail included. */
    int64_t getTotalLengthInSamples() const noexcept { return leadInSamples + totalSamples; }

    /** Length of the song's bars (or its --seconds), without lead-in, count-in and tail. */
    int64_t getMusicLengthInSamples() const noexcept { return mainEndSample - countInEndSample; }

    /** Samples before the first bar (the count-in's, if any): the lead-in of a negative pocket. */
    int64_t getLeadInSamples() const noexcept { return leadInSamples; }

    /** The sample of the file where the bar with this 0-based index starts (the count-in bars
        come first). */
    int64_t getBarStartSample (int barIndex) const noexcept { return leadInSamples + clock.getBarStartSample (barIndex); }

    /** The tempo map the render follows: the count-in at the song's first tempo and meter, then
        the song, in quarter notes from the first bar. */
    const TempoMap& getClock() const noexcept { return clock; }

    /** Where the rendered bars end, in quarter notes from the first bar. */
    double getEndPpq() const noexcept { return clock.getPpqAtSample (mainEndSample); }

private:
    ClickTrackRenderer (const RenderSettings&, const std::pair<SongMap, juce::Result>& songAndResult);
    static TempoMap createClock (const RenderSettings&, const SongMap&);
    int getPocketOffsetMs() const;
    /** Where each stretch of silent bars starts and ends in samples of the clock, both moved by the
        pocket's shift (no end when the track ends in it). */
    std::vector<std::pair<int64_t, int64_t>> findSilentStretches (int64_t pocketShift) const;

    RenderSettings settings;
    SongMap song;
    juce::Result songResult;
    TempoMap clock;   // the count-in at the song's first tempo and meter, then the song
    int pocketOffsetMs = 0;
    // Samples of the clock: the first bar starts at 0, the lead-in before it.
    int64_t leadInSamples = 0, countInEndSample = 0, mainEndSample = 0, totalSamples = 0;
};

} // namespace tandrel::render
