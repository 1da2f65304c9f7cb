/*
 * Builds the song's tempo and meter map for a render, either from a MIDI tempo-map file or from
 * the command-line tempo, meter and tempo-trainer settings, and then reports on it. The
 * command-line path sorts and checks the changes and places meter changes first, because they fix
 * where bars start. A meters-only clock then places trainer and tempo changes on bar lines. Every
 * tempo is scaled by the tempo-scale percentage, and each change is checked to lie inside the
 * render. getRenderedSongBars, describeMetersPlayedDifferently and formatSongMapTable each build a
 * fresh TempoMap from the finished SongMap.
 */
#include "render/SongMap.h"

#include "render/MidiTempoMapReader.h"

#include <algorithm>
#include <limits>
#include <map>

namespace tandrel::render
{
namespace
{
    // Caps the length only when the render length comes from the trainer or the tempo-map file
    // rather than from --bars or --seconds.
    constexpr int maxSongBars = 10000;

    template <typename Change>
    juce::Result sortAndRefuseTwoAtOneBar (std::vector<Change>& changes, const char* kind)
    {
        // Sorting puts changes at one bar next to each other, so comparing neighbours finds every
        // duplicate.
        std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.bar < b.bar; });

        for (size_t i = 1; i < changes.size(); ++i)
            if (changes[i].bar == changes[i - 1].bar)
                return juce::Result::fail ("There are two " + juce::String (kind) + " changes at bar " + juce::String (changes[i].bar) + ".");

        return juce::Result::ok();
    }

    juce::String formatSeconds (double seconds)
    {
        // For example, 30.0 becomes "30.000", then "30.", then "30 s"; 12.5 becomes "12.5 s".
        return juce::String (seconds, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " s";
    }

    juce::Result checkBarIsRendered (int bar, const char* kind, const TempoMap& clock, const RenderSettings& settings, int lengthInBars)
    {
        const auto what = "The " + juce::String (kind) + " change at bar " + juce::String (bar);

        if (settings.seconds)
        {
            // Bar numbers here are 1-based while getBarStartPpq takes a 0-based index. With
            // --seconds a change counts as rendered only if its bar starts before the end time.
            if (clock.getSecondsAtPpq (clock.getBarStartPpq (bar - 1)) >= *settings.seconds)
                return juce::Result::fail (what + " lies after the end of the track (" + formatSeconds (*settings.seconds) + ").");
        }
        else if (bar > lengthInBars)
        {
            // Without --seconds, lengthInBars already holds --bars or the default, so the change
            // must lie within it.
            return juce::Result::fail (what + " lies after the last bar (" + juce::String (lengthInBars) + ").");
        }

        return juce::Result::ok();
    }

    /** Every tempo of the song times the --tempo-scale. */
    void scaleTempi (SongMap& song, double percent)
    {
        // A percentage of 50 gives a factor of 0.5, so 120 bpm becomes 60 bpm. Meter-only points
        // have no bpm and are left alone.
        const auto factor = percent / 100.0;
        song.firstBpm *= factor;

        for (auto& change : song.changes)
            if (change.bpm)
                *change.bpm *= factor;
    }

    /** A tempo change at every bar line where the trainer's tempo changes, up to the end of the
        render; without --bars or --seconds the render ends once the target has played a step's
        bars, which is also one whole climb of a trainer that starts over. */
    juce::Result addTrainerTempi (const RenderSettings& settings, const TempoMap& meterClock, SongMap& song)
    {
        // Only called when settings.trainer is set. The trainer's start tempo replaces --tempo,
        // though a tempo change at bar 1 can still override it afterwards.
        const auto& trainer = *settings.trainer;
        song.firstBpm = trainer.startBpm;

        if (! settings.bars && ! settings.seconds)
        {
            // For example, 5 tempos at 4 bars per step give a 20-bar song.
            const auto climb = trainer.getNumberOfTempos() * trainer.barsPerStep;

            if (climb > maxSongBars)
                return juce::Result::fail ("The tempo trainer takes " + juce::String (climb) + " bars to play its target, more than "
                                           + juce::String (maxSongBars) + "; give --bars or --seconds to render part of it.");

            song.lengthInBars = (int) climb;
        }

        // Bar lengths come from the meters; their times from the trainer's tempi, scaled as they will be.
        const auto scale = settings.tempoScalePercent / 100.0;
        // With holdTarget the tempo stops changing once the target is reached, so no later bar can
        // need a point. Otherwise the loop is ended by the render length or the seconds.
        const auto lastChangingBar = trainer.ending == TrainerEnding::holdTarget ? trainer.getFirstBarAtTarget() : std::numeric_limits<int64_t>::max();
        double barStartSeconds = 0.0;

        // bar is the 0-based index of the bar line being considered. A point goes there when the
        // bar starting at it has a different tempo from the bar before.
        for (int64_t bar = 1; bar <= lastChangingBar; ++bar)
        {
            if (settings.seconds)
            {
                // Adds the length of the bar just finished: its quarter notes times 60 over the
                // scaled tempo. A 4/4 bar at 120 bpm and 100% lasts 4 × 60 / 120 = 2 s. Bar
                // lengths come from meterClock, whose own tempi are not used.
                barStartSeconds += (meterClock.getBarStartPpq (bar) - meterClock.getBarStartPpq (bar - 1)) * 60.0 / (trainer.getTempoOfBar (bar - 1) * scale);

                // This bar line lies at or after the end of the render, so no change there would
                // be heard.
                if (barStartSeconds >= *settings.seconds)
                    break;

                // Stops a trainer that keeps changing from running on without bound when the
                // seconds are long.
                if (bar >= maxSongBars)
                    return juce::Result::fail ("With this tempo trainer " + formatSeconds (*settings.seconds) + " last more than " + juce::String (maxSongBars)
                                               + " bars; give fewer --seconds.");
            }
            else if (bar >= song.lengthInBars)
            {
                // Bar lines at index lengthInBars and beyond lie at or after the end of the
                // render.
                break;
            }

            // The unscaled trainer tempo is stored; scaleTempi scales every point later, and
            // exactly once.
            if (const auto bpm = trainer.getTempoOfBar (bar); bpm != trainer.getTempoOfBar (bar - 1))
                song.changes.push_back ({ meterClock.getBarStartPpq (bar), bpm, {} });
        }

        return juce::Result::ok();
    }

    juce::Result createSongMapFromCommandLine (const RenderSettings& settings, SongMap& song)
    {
        // Copies, so that they can be sorted while the settings stay const.
        auto tempoChanges = settings.tempoChanges;
        auto meterChanges = settings.meterChanges;

        if (auto result = sortAndRefuseTwoAtOneBar (tempoChanges, "tempo"); result.failed())
            return result;

        if (auto result = sortAndRefuseTwoAtOneBar (meterChanges, "meter"); result.failed())
            return result;

        // Clears any earlier contents, so a reused SongMap keeps no stale changes.
        song = {};
        song.firstBpm = settings.bpm;
        song.firstMeter = settings.getFirstMeter();
        // The default length applies without --bars. The trainer may replace it when neither
        // --bars nor --seconds is given.
        song.lengthInBars = settings.bars.value_or (RenderSettings::defaultBars);

        // Meters first: they decide where the later bars start.
        int runStartBar = 1;
        double runStartPpq = 0.0;
        auto meter = song.firstMeter;

        // Each change adds the bars since the previous change, times the bar length of the meter
        // in force. With 4/4 from bar 1 and a change at bar 5, the change stands at (5 - 1) × 4 =
        // 16 quarter notes.
        for (const auto& change : meterChanges)
        {
            if (change.bar == 1)
            {
                // A meter at bar 1 replaces the first meter instead of adding a point. The run
                // then continues from quarter note 0 in the new meter.
                song.firstMeter = meter = change.meter;
                continue;
            }

            runStartPpq += (change.bar - runStartBar) * meter.getQuarterNotesPerBar();
            runStartBar = change.bar;
            meter = change.meter;
            song.changes.push_back ({ runStartPpq, {}, change.meter });
        }

        // At this point song.changes holds only meter points, which is all that bar positions
        // depend on.
        const auto meterClock = song.createClock (settings.sampleRate);

        // Trainer points are pushed before the command-line tempo points. At one position the
        // TempoMap keeps the last point given, so a --tempo change at a bar wins over the trainer.
        if (settings.trainer)
            if (auto result = addTrainerTempi (settings, meterClock, song); result.failed())
                return result;

        for (const auto& change : tempoChanges)
        {
            // A tempo at bar 1 overrides both --tempo and the trainer's start tempo.
            if (change.bar == 1)
                song.firstBpm = change.bpm;
            else
                song.changes.push_back ({ meterClock.getBarStartPpq (change.bar - 1), change.bpm, {} });
        }

        // Scales the first tempo, the trainer points and the command-line points together, after
        // all of them are in place.
        scaleTempi (song, settings.tempoScalePercent);
        // A second clock, now with the tempi, because the --seconds check needs real times.
        const auto clock = song.createClock (settings.sampleRate);

        for (const auto& change : tempoChanges)
            if (auto result = checkBarIsRendered (change.bar, "tempo", clock, settings, song.lengthInBars); result.failed())
                return result;

        for (const auto& change : meterChanges)
            if (auto result = checkBarIsRendered (change.bar, "meter", clock, settings, song.lengthInBars); result.failed())
                return result;

        return juce::Result::ok();
    }

    /** The pattern is stored under the first meter, so it has the beats the plug-in edits in a bar
        of that meter (up to maxPatternBeats; four under a meter too long to be one). */
    juce::Result checkPatternFitsFirstMeter (const RenderSettings& settings, const SongMap& song)
    {
        // Without a pattern there is nothing to check.
        if (! settings.pattern)
            return juce::Result::ok();

        const auto beats = (int) settings.pattern->size();
        const auto& meter = song.firstMeter;
        // The expected count goes through the bar and pattern signatures of the first meter's
        // numerator, which is how the pattern is stored.
        const auto expected = toBeatsPerBar (getPatternSignature (getBarSignature (true, meter.numerator)));

        if (beats == expected)
            return juce::Result::ok();

        return juce::Result::fail ("The pattern has " + juce::String (beats) + " beats, but a bar of " + juce::String (meter.numerator) + "/"
                                   + juce::String (meter.denominator) + " has " + juce::String (expected) + ".");
    }

    /** Bar numbers from first to last, both included. */
    using BarRange = std::pair<int64_t, int64_t>;

    // For example, the ranges {3,3}, {5,7} and {9,9} give "bars 3, 5-7 and 9", {4,6} gives "bars
    // 4-6", and {4,4} gives "bar 4". Callers pass only non-empty lists.
    juce::String formatBars (const std::vector<BarRange>& ranges)
    {
        juce::StringArray texts;

        for (const auto& [first, last] : ranges)
            texts.add (first == last ? juce::String (first) : juce::String (first) + "-" + juce::String (last));

        const auto lastText = texts.strings.getLast();
        texts.remove (texts.size() - 1);
        const auto head = texts.joinIntoString (", ");
        const auto single = ranges.size() == 1 && ranges.front().first == ranges.front().second;
        return (single ? "bar " : "bars ") + (head.isEmpty() ? lastText : head + " and " + lastText);
    }

    juce::String formatMeter (const Meter& meter)
    {
        return juce::String (meter.numerator) + "/" + juce::String (meter.denominator);
    }

    /** Whether the plug-in plays this meter's own bars: it keeps the bar lines of every meter of up to
        maxBarBeats beats and plays bars of four beats under a longer numerator. */
    bool isPlayedAsItsOwnBars (const Meter& meter)
    {
        // False when the plug-in's beat count for this numerator differs from the numerator
        // itself, meaning it falls back to bars of four.
        return toBeatsPerBar (getBarSignature (true, meter.numerator)) == meter.numerator;
    }

    double getEndSeconds (const SongMap& song, const RenderSettings& settings, const TempoMap& clock)
    {
        if (settings.seconds)
            return *settings.seconds;

        // The rendered bar count, used as a 0-based index, is the bar line after the last rendered
        // bar.
        return clock.getSecondsAtPpq (clock.getBarStartPpq (getRenderedSongBars (song, settings)));
    }
} // namespace

juce::Result createSongMap (const RenderSettings& settings, SongMap& song)
{
    const auto result = settings.tempoMapFile ? readSongMapFromMidiFile (*settings.tempoMapFile, song)
                                              : createSongMapFromCommandLine (settings, song);

    if (result.failed())
        return result;

    // The command-line path scales inside createSongMapFromCommandLine, so only the file path is
    // scaled here, and each tempo is scaled once.
    if (settings.tempoMapFile)
        scaleTempi (song, settings.tempoScalePercent);

    // Only a length taken from the file is capped here. The trainer's length is checked in
    // addTrainerTempi.
    if (settings.tempoMapFile && ! settings.bars && ! settings.seconds && song.lengthInBars > maxSongBars)
        return juce::Result::fail ("\"" + settings.tempoMapFile->getFileName() + "\" runs for " + juce::String (song.lengthInBars)
                                   + " bars, more than " + juce::String (maxSongBars) + "; give --bars or --seconds to render part of it.");

    return checkPatternFitsFirstMeter (settings, song);
}

int64_t getRenderedSongBars (const SongMap& song, const RenderSettings& settings)
{
    if (! settings.seconds)
        return settings.bars.value_or (song.lengthInBars);

    const auto clock = song.createClock (settings.sampleRate);
    const auto endSample = (int64_t) std::llround (*settings.seconds * settings.sampleRate);
    return std::max ((int64_t) 1, clock.getFirstBarIndexFrom (clock.getPpqAtSample (endSample)));
}

juce::StringArray describeMetersPlayedDifferently (const SongMap& song, const RenderSettings& settings)
{
    const auto clock = song.createClock (settings.sampleRate);
    const auto& segments = clock.getSegments();
    const auto renderedBars = getRenderedSongBars (song, settings);
    // An ordered map, so the sentences come out sorted by numerator and then denominator.
    std::map<std::pair<int, int>, std::vector<BarRange>> barsByMeter;

    // A meter change always starts a bar, so the bars of a stretch are those that start in it.
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& meter = segments[i].meter;
        // first is the 0-based index of the first bar line in this segment. end is the first bar
        // line of the next segment, clamped to the rendered bars, so the segment's bars are first
        // up to end - 1.
        const auto first = clock.getFirstBarIndexFrom (segments[i].startPpq);
        const auto end = std::min (renderedBars, i + 1 < segments.size() ? clock.getFirstBarIndexFrom (segments[i + 1].startPpq) : renderedBars);

        // Skips meters the plug-in keeps, and segments such as short tempo stretches where no
        // rendered bar starts.
        if (isPlayedAsItsOwnBars (meter) || first >= end)
            continue;

        auto& ranges = barsByMeter[{ meter.numerator, meter.denominator }];

        // Tempo changes split one meter into several segments. A range that ends where this one
        // starts is extended, and ranges are stored 1-based as first + 1 to end.
        if (! ranges.empty() && ranges.back().second == first)
            ranges.back().second = end;
        else
            ranges.push_back ({ first + 1, end });
    }

    juce::StringArray sentences;

    for (const auto& [meter, bars] : barsByMeter)
        sentences.add (formatMeter ({ meter.first, meter.second }) + " has more than " + juce::String (maxBarBeats) + " beats, which the plug-in plays as bars of four beats of 1/"
                       + juce::String (meter.second) + ", so its accents leave the bar lines: " + formatBars (bars) + ".");

    return sentences;
}

juce::String formatSongMapTable (const SongMap& song, const RenderSettings& settings)
{
    const auto clock = song.createClock (settings.sampleRate);
    const auto endSeconds = getEndSeconds (song, settings, clock);

    const auto row = [] (const juce::String& bar, const juce::String& beat, double seconds, const juce::String& tempo, const juce::String& meter)
    {
        return (bar.paddedLeft (' ', 5) + beat.paddedLeft (' ', 7) + juce::String (seconds, 3).paddedLeft (' ', 11)
                + tempo.paddedLeft (' ', 9) + "  " + meter).trimEnd() + "\n";
    };

    juce::String table = "  Bar   Beat   Time (s)    Tempo  Meter\n";

    for (const auto& segment : clock.getSegments())
    {
        // Stops at segments that start at or after the end of the render, but the song's first row
        // is always printed.
        if (segment.startSeconds >= endSeconds && &segment != &clock.getSegments().front())
            break;

        const auto bar = clock.getBarIndexAtPpq (segment.startPpq);
        // The 1-based beat of the change within its bar. A tempo change 2 quarter notes into a 4/4
        // bar is at beat 3.
        const auto beat = (segment.startPpq - clock.getBarStartPpq (bar)) / segment.meter.getQuarterNotesPerBeat() + 1.0;
        // Prints a whole beat without decimals and any other beat, such as 2.5, with three.
        const auto beatText = std::abs (beat - std::round (beat)) < 1.0e-6 ? juce::String (std::llround (beat)) : juce::String (beat, 3);
        // bar is 0-based, so 1 is added for display.
        table << row (juce::String (bar + 1), beatText, segment.startSeconds, juce::String (segment.bpm, 2), formatMeter (segment.meter));
    }

    table << row ("end", "", endSeconds, "", "");

    // The table's times start at bar 1, so the count-in is only mentioned, not included.
    if (settings.countInBars > 0)
        table << "Times count from bar 1; the count-in of " << settings.countInBars << (settings.countInBars == 1 ? " bar" : " bars")
              << " comes before it.\n";

    return table;
}

} // namespace tandrel::render
