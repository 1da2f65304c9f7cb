#pragma once

#include "render/ClickTrackRenderer.h"
#include "render/RenderSettings.h"
#include "render/SongMap.h"

namespace tandrel::render
{

/** What was rendered, in the words of the closing summary: "16 bars in 3/4 at 96 BPM after 1 bar
    of count-in"; "following a tempo map" when the tempo changes, "with meter changes" when the
    meter does, "climbing from 80 to 100 BPM by 4 every 2 bars" under a trainer, "with 2 bars played
    and 1 silent in turn," with silent bars, "without a count-in" when there is none. */
juce::String describeRenderedMusic (const RenderSettings& settings, const SongMap& song, const ClickTrackRenderer& renderer);

} // namespace tandrel::render
