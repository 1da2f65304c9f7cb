#pragma once

#include "render/RenderSettings.h"
#include "render/TempoMap.h"

#include <juce_core/juce_core.h>

namespace tandrel::render
{

/** A song's tempo and meter from its first bar on, in quarter notes from the song's start, and
    how long it runs when no length is given. */
struct SongMap
{
    double firstBpm = 120.0;
    Meter firstMeter;
    std::vector<TempoMapPoint> changes;
    int lengthInBars = RenderSettings::defaultBars;

    TempoMap createClock (double sampleRate) const { return TempoMap (sampleRate, firstBpm, firstMeter, changes); }
};

/** The song of a render: read from --tempo-map, or made of --tempo, --signature and the
    changes at bar lines. Fails with one sentence when the file cannot be used or a change lies
    at a bar that the render does not reach. */
juce::Result createSongMap (const RenderSettings& settings, SongMap& song);

/** The number of the song's bars the render plays, the last one perhaps in part. */
int64_t getRenderedSongBars (const SongMap& song, const RenderSettings& settings);

/** One sentence per meter whose bars the plug-in does not keep, with the rendered bars that have
    it. It keeps the bar lines of meters of up to maxBarBeats beats; a longer numerator (only a
    tempo map can hold one) counts as none and is played as bars of four beats, so the accents
    drift off the bar lines. */
juce::StringArray describeMetersPlayedDifferently (const SongMap& song, const RenderSettings& settings);

/** The --print-map table: a row where the song starts and at each change (bar, beat, time in
    seconds from bar 1, tempo, meter), and the row where the render ends. */
juce::String formatSongMapTable (const SongMap& song, const RenderSettings& settings);

} // namespace tandrel::render
