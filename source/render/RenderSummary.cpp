#include "render/RenderSummary.h"

#include <cmath>

namespace tandrel::render
{
namespace
{
    juce::String formatTempo (double bpm)
    {
        return juce::String (bpm, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " BPM";
    }

    /** The song's bars the render plays, a last one played in part (--seconds) as a fraction. */
    juce::String describeBars (const RenderSettings& settings, const ClickTrackRenderer& renderer)
    {
        const auto& clock = renderer.getClock();
        const auto endPpq = renderer.getEndPpq();
        const auto lastBar = clock.getBarIndexAtPpq (endPpq);
        const auto barStart = clock.getBarStartPpq (lastBar);
        const auto barLength = clock.getBarStartPpq (lastBar + 1) - barStart;
        const auto bars = (double) (lastBar - settings.countInBars) + (barLength > 0.0 ? (endPpq - barStart) / barLength : 0.0);
        const auto whole = std::abs (bars - std::round (bars)) < 0.005;

        if (whole)
            return juce::String ((int64_t) std::round (bars)) + (std::round (bars) == 1.0 ? " bar" : " bars");

        return juce::String (bars, 1) + " bars";
    }
} // namespace

juce::String describeRenderedMusic (const RenderSettings& settings, const SongMap& song, const ClickTrackRenderer& renderer)
{
    bool tempoChanges = false, meterChanges = false;

    for (const auto& change : song.changes)
    {
        tempoChanges = tempoChanges || (change.bpm && *change.bpm != song.firstBpm);
        meterChanges = meterChanges || (change.meter && *change.meter != song.firstMeter);
    }

    const auto meter = juce::String (song.firstMeter.numerator) + "/" + juce::String (song.firstMeter.denominator);
    auto text = describeBars (settings, renderer) + " in " + meter + (meterChanges ? " with meter changes" : "")
              + (tempoChanges ? juce::String (" following a tempo map") : " at " + formatTempo (song.firstBpm));

    if (settings.countInBars == 0)
        return text + " without a count-in";

    return text + " after " + juce::String (settings.countInBars) + (settings.countInBars == 1 ? " bar" : " bars") + " of count-in";
}

} // namespace tandrel::render
