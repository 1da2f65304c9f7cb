/*
 * Builds the closing summary sentence of a render from the settings, the song's tempo map and the
 * finished renderer. `describeRenderedMusic` puts together the bar count, the meter, a tempo
 * phrase, an optional silent-bar clause and the count-in. The helpers in the anonymous namespace
 * format the pieces. The bar count comes from the renderer's clock and end position, so it reports
 * what was actually played rather than what was asked for.
 */
#include "render/RenderSummary.h"

#include <cmath>

namespace tandrel::render
{
namespace
{
    juce::String formatTempo (double bpm)
    {
        // Trailing zeros are dropped, and then a bare dot. For example, "120.00" becomes "120" and
        // "96.50" becomes "96.5".
        return juce::String (bpm, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " BPM";
    }

    /** " climbing from 80 to 100 BPM by 4 every 2 bars", in the tempi the render plays. */
    juce::String describeTrainer (const TempoTrainer& trainer, double tempoScalePercent)
    {
        // Tempi are shown scaled by `tempoScalePercent`, so at 50% a trainer from 80 to 100 reads
        // as 40 to 50.
        const auto scale = tempoScalePercent / 100.0;
        const auto start = trainer.startBpm * scale, target = trainer.targetBpm * scale;

        // Equal unscaled tempi give a fixed tempo. Otherwise the direction word compares the
        // scaled values.
        if (trainer.startBpm == trainer.targetBpm)
            return " at " + formatTempo (start);

        // The cuts at the space drop " BPM" from every tempo but the target, so the unit appears
        // once: " climbing from 80 to 100 BPM by 4 every 2 bars".
        return juce::String (target > start ? " climbing" : " falling") + " from " + formatTempo (start).upToFirstOccurrenceOf (" ", false, false)
             + " to " + formatTempo (target) + " by " + formatTempo (trainer.stepBpm * scale).upToFirstOccurrenceOf (" ", false, false)
             + " every " + juce::String (trainer.barsPerStep) + (trainer.barsPerStep == 1 ? " bar" : " bars")
             + (trainer.ending == TrainerEnding::startOver ? " and starting over" : "");
    }

    /** The song's bars the render plays, a last one played in part (--seconds) as a fraction. */
    juce::String describeBars (const RenderSettings& settings, const ClickTrackRenderer& renderer)
    {
        const auto& clock = renderer.getClock();
        const auto endPpq = renderer.getEndPpq();
        // The played length is the number of whole bars before the bar holding the end position,
        // counted after the count-in, plus the fraction of that bar which is covered. For example,
        // an end halfway through a 4/4 bar adds 2/4 = 0.5.
        const auto lastBar = clock.getBarIndexAtPpq (endPpq);
        const auto barStart = clock.getBarStartPpq (lastBar);
        // A zero-length bar adds no fraction instead of dividing by zero.
        const auto barLength = clock.getBarStartPpq (lastBar + 1) - barStart;
        const auto bars = (double) (lastBar - settings.countInBars) + (barLength > 0.0 ? (endPpq - barStart) / barLength : 0.0);
        // The tolerance lets floating-point error such as 15.999 print as "16 bars".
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
        // Only changes whose value differs from the song's first tempo or meter count, so a change
        // that restates the opening tempo still reads as "at 120 BPM".
        tempoChanges = tempoChanges || (change.bpm && *change.bpm != song.firstBpm);
        meterChanges = meterChanges || (change.meter && *change.meter != song.firstMeter);
    }

    const auto meter = juce::String (song.firstMeter.numerator) + "/" + juce::String (song.firstMeter.denominator);
    // A trainer's description takes precedence over "following a tempo map". For example: "16 bars
    // in 3/4 at 96 BPM".
    auto text = describeBars (settings, renderer) + " in " + meter + (meterChanges ? " with meter changes" : "")
              + (settings.trainer ? describeTrainer (*settings.trainer, settings.tempoScalePercent)
                                  : tempoChanges ? juce::String (" following a tempo map") : " at " + formatTempo (song.firstBpm));

    // This clause ends in a comma because the count-in clause always follows it.
    if (settings.silentBars)
        text << ", with " << settings.silentBars->playedBars << (settings.silentBars->playedBars == 1 ? " bar" : " bars") << " played and "
             << settings.silentBars->silentBars << " silent in turn,";

    if (settings.countInBars == 0)
        return text + " without a count-in";

    // For example, "... at 96 BPM after 1 bar of count-in".
    return text + " after " + juce::String (settings.countInBars) + (settings.countInBars == 1 ? " bar" : " bars") + " of count-in";
}

} // namespace tandrel::render
