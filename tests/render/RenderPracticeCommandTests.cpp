/*
 * Runs the tandrel-render executable with the practice options and checks what a user sees.
 * Refused values exit with status 2, print one line and write no file. --print-map lists each
 * trainer step at its bar line. --list-clicks gives each click its bar's tempo and lists none in
 * silent bars. --midi-out writes a tempo event per step and no note in a silent bar. Expected
 * tempi come from tempoOfBar, which is worked out here apart from the program.
 */
#include "MidiTempoMapFixtures.h"
#include "RenderProgram.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

// tandrel-render's practice options as a user gives them: --trainer, --trainer-start-over and
// --silent-bars, their refusals, and what the map, the click list and the MIDI file show of them.

namespace
{
using namespace tandrel::rendertesting;

class RenderPracticeCommand : public RenderScratchFolderTest
{
protected:
    // The prefix names the scratch folder that the base class creates before each test and deletes
    // after it.
    RenderPracticeCommand() : RenderScratchFolderTest ("tandrel-render-practice") {}
};

/** The tempo a trainer from 80 to 100 BPM by 4 every 2 bars gives a bar as --print-map numbers it. */
double tempoOfBar (int bar)
{
    // Integer division pairs the bars, so the tempo rises once every two bars: bars 1 and 2 give
    // 80, bar 3 gives 84, bar 11 gives 80 + 4 * 5 = 100, and bar 13 would give 104 but is held at
    // the target of 100.
    return bar <= 1 ? 80.0 : std::min (100.0, 80.0 + 4.0 * ((bar - 1) / 2));
}

// One refused command line and a fragment that its single error line must contain; several
// messages are prefixes, so only the part naming the option and its range is pinned.
struct Refusal
{
    juce::StringArray arguments;
    const char* message;
};

TEST_F (RenderPracticeCommand, badPracticeValuesAreRefusedWithOneLineNamingTheOptionTheRangeAndTheValue)
{
    const auto out = path ("out.wav");
    // The --tempo-map case points at an existing MIDI file, so its refusal can only come from the
    // clash with --trainer.
    writeMidiSong (file ("song.mid"), { { noteAt (0) } });

    const Refusal cases[] {
        { { "--trainer", "80:100:4", out },               "--trainer takes START:TARGET:STEP:BARS, such as 80:100:4:2 (from 80 to 100 BPM by 4 every 2 bars), not \"80:100:4\"." },
        { { "--trainer", "80:100:fast:2", out },          "--trainer takes START:TARGET:STEP:BARS, such as 80:100:4:2" },
        { { "--trainer", "19.9:100:4:2", out },           "--trainer takes a start tempo from 20 to 400 BPM, with at most one decimal, not \"19.9\" in \"19.9:100:4:2\"." },
        { { "--trainer", "80:401:4:2", out },             "--trainer takes a target tempo from 20 to 400 BPM, with at most one decimal, not \"401\"" },
        { { "--trainer", "80:100:4.25:2", out },          "--trainer takes a step from 0.1 to 100 BPM, with at most one decimal, not \"4.25\"" },
        { { "--trainer", "80:100:0:2", out },             "--trainer takes a step from 0.1 to 100 BPM" },
        { { "--trainer", "80:100:4:0", out },             "--trainer takes a number of bars per step from 1 to 64, not \"0\"" },
        { { "--trainer", "80:100:4:1.5", out },           "--trainer takes a number of bars per step from 1 to 64, not \"1.5\"" },
        { { "--trainer", "80:100:4:2", "--trainer", "90:100:4:2", out }, "--trainer is given twice (\"80:100:4:2\" and \"90:100:4:2\"); give it once." },
        { { "--trainer", "80:100:4:2", "--tempo", "90", out },           "--trainer sets the tempo of every bar, so it takes no --tempo, --tempo-change or --tempo-map." },
        { { "--trainer", "80:100:4:2", "--tempo-change", "3:90", out },  "--trainer sets the tempo of every bar" },
        { { "--tempo-map", path ("song.mid"), "--trainer", "80:100:4:2", out }, "--trainer sets the tempo of every bar" },
        { { "--trainer-start-over", out },                "--trainer-start-over needs a --trainer to start over." },
        { { "--trainer", "80:100:0.1:64", out },          "The tempo trainer takes 12864 bars to play its target, more than 10000; give --bars or --seconds" },
        { { "--trainer", "80:100:4:2", "--meter-change", "13:3/4", out }, "The meter change at bar 13 lies after the last bar (12)." },
        { { "--trainer", "20:400:100:1", "--trainer-start-over", "--signature", "1/16", "--seconds", "14400", out },
          "With this tempo trainer 14400 s last more than 10000 bars; give fewer --seconds." },
        { { "--silent-bars", "2", out },                  "--silent-bars takes PLAYED:SILENT, 1 to 16 bars each, such as 2:1, not \"2\"." },
        { { "--silent-bars", "0:1", out },                "--silent-bars takes PLAYED:SILENT, 1 to 16 bars each, such as 2:1, not \"0:1\"." },
        { { "--silent-bars", "4:17", out },               "--silent-bars takes PLAYED:SILENT, 1 to 16 bars each, such as 2:1, not \"4:17\"." },
        { { "--silent-bar", "2:1", out },                 "Unknown option \"--silent-bar\"; did you mean --silent-bars?" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runRenderer (c.arguments);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // Trimming drops the final newline, so any second line of output would raise the count
        // above 1.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
        // A refused run must leave no output file behind.
        EXPECT_FALSE (file ("out.wav").exists());
    }
}

TEST_F (RenderPracticeCommand, theMapShowsEveryStepAtItsBarLineAndTheTrackEndsOnceTheTargetHasPlayedItsBars)
{
    // With --print-map no output path is given; only standard output is collected, so the rows
    // below hold the map alone.
    const auto map = runRenderer ({ "--trainer", "80:100:4:2", "--signature", "3/4", "--print-map" }, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (map.exitCode, 0) << map.output;

    auto rows = juce::StringArray::fromLines (map.output.trim());
    // Dropping the header leaves six step rows (bars 1, 3, ... 11) and the end row.
    rows.remove (0);
    ASSERT_EQ (rows.size(), 7) << map.output;

    // Steps at bars 1, 3, ... 11; twelve bars of 3/4, two at each tempo.
    double seconds = 0.0;

    for (int step = 0; step < 6; ++step)
    {
        const auto bar = 1 + 2 * step;
        juce::StringArray fields;
        // Split on spaces, the columns are bar, beat, time in seconds, tempo with two decimals and
        // meter; removing the empty strings undoes the padding.
        fields.addTokens (rows[step], " ", "");
        fields.removeEmptyStrings();
        EXPECT_EQ (fields[0].getIntValue(), bar) << rows[step];
        EXPECT_NEAR (fields[2].getDoubleValue(), seconds, 0.0005) << rows[step];
        EXPECT_EQ (fields[3], juce::String (tempoOfBar (bar), 2)) << rows[step];
        EXPECT_EQ (fields[4], "3/4");
        // A step lasts two bars of three quarters, 6 * 60 / bpm seconds: 4.5 s at 80 BPM, so the
        // step at bar 3 starts at 4.500.
        seconds += 2 * 3 * 60.0 / tempoOfBar (bar);
    }

    EXPECT_TRUE (rows[6].startsWith ("  end")) << rows[6];
    EXPECT_NEAR (rows[6].fromFirstOccurrenceOf ("end", false, false).trim().getDoubleValue(), seconds, 0.0005);

    // Starting over ends after one whole climb too; --tempo-scale scales every tempo of the trainer.
    const auto scaled = runRenderer ({ "--trainer", "80:100:4:2", "--trainer-start-over", "--tempo-scale", "50", "--print-map" },
                                     juce::ChildProcess::wantStdOut);
    ASSERT_EQ (scaled.exitCode, 0) << scaled.output;
    // At 50 % the climb runs from 40 to 50 BPM; eight quarters per step give 480 * (1/40 + 1/42 +
    // 1/44 + 1/46 + 1/48) = 54.772 s at bar 11. Its two bars at 50 BPM add 9.6 s, so the map ends
    // at 64.372 instead of starting the climb again.
    EXPECT_TRUE (scaled.output.contains ("   11      1     54.772    50.00  4/4")) << scaled.output;
    EXPECT_TRUE (scaled.output.contains ("  end            64.372")) << scaled.output;

    // --seconds cuts the climb short: steps only up to the end.
    const auto cut = runRenderer ({ "--trainer", "80:100:4:2", "--seconds", "10", "--print-map" }, juce::ChildProcess::wantStdOut);
    ASSERT_EQ (cut.exitCode, 0) << cut.output;
    // Two bars at 80 BPM take 8 * 0.75 = 6 s, so bar 3 starts at 6.000. The step at bar 5 would
    // come at 6 + 8 * 60 / 84 = 11.714 s, after the 10 s end, so it is not listed.
    EXPECT_EQ (cut.output, "  Bar   Beat   Time (s)    Tempo  Meter\n"
                           "    1      1      0.000    80.00  4/4\n"
                           "    3      1      6.000    84.00  4/4\n"
                           "  end            10.000\n");
}

TEST_F (RenderPracticeCommand, theClickListGivesEachClickItsBarsTempoAndListsNoClickOfASilentBar)
{
    // A -100 ms pocket makes clicks sound before their bar line, yet each row must still carry the
    // tempo of its own bar.
    const auto run = runRenderer ({ "--trainer", "80:100:4:2", "--silent-bars", "2:1", "--count-in", "1", "--pattern", "orange green green green",
                                    "--pocket", "-100", "--list-clicks" },
                                  juce::ChildProcess::wantStdOut);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    auto rows = juce::StringArray::fromLines (run.output.trim());
    ASSERT_EQ (rows[0], "bar,beat,sound,velocity,seconds,sample,tempo");
    rows.remove (0);

    std::map<int, int> clicksPerBar;

    for (const auto& row : rows)
    {
        const auto fields = juce::StringArray::fromTokens (row, ",", "");
        ASSERT_EQ (fields.size(), 7) << row;
        const auto bar = fields[0].getIntValue();
        ++clicksPerBar[bar];
        // Count-in rows are bar 0, and tempoOfBar (0) gives the start tempo of 80.
        EXPECT_EQ (fields[6], juce::String (tempoOfBar (bar), 2)) << row;
    }

    // The count-in bar, then two bars played and one silent: bars 3, 6, 9 and 12 list nothing.
    const std::map<int, int> expected { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 4, 4 }, { 5, 4 }, { 7, 4 }, { 8, 4 }, { 10, 4 }, { 11, 4 } };
    // The one-slot pattern gives four clicks a bar. Twelve bars (six tempi, two bars each) in a
    // 2:1 cycle silence every third song bar.
    EXPECT_EQ (clicksPerBar, expected);
}

TEST_F (RenderPracticeCommand, theMidiFileHasATempoEventAtEveryStepsBarLineAndNoNoteInASilentBar)
{
    // An early pocket starts the MIDI file a bar of 4/4 earlier, before the count-in bar.
    const auto run = runRenderer ({ "--trainer", "80:100:4:2", "--silent-bars", "2:1", "--count-in", "1", "--pattern", "orange green green green",
                                    "--pocket", "-100", "--midi-out", path ("clicks.mid"), "--list-clicks" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto rows = juce::StringArray::fromLines (run.output.trim());
    EXPECT_TRUE (run.output.contains ("Wrote 12 bars in 4/4 climbing from 80 to 100 BPM by 4 every 2 bars, with 2 bars played and 1 silent in turn, "
                                      "after 1 bar of count-in as MIDI notes")) << run.output;

    juce::FileInputStream stream (file ("clicks.mid"));
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (stream));
    // 960 ticks per quarter note; the tick arithmetic below relies on it.
    ASSERT_EQ (midi.getTimeFormat(), 960);

    std::vector<std::pair<double, double>> tempi;   // tick, BPM
    std::vector<double> noteTicks;

    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack (track))
        {
            // Tempo events are gathered from every track, and their seconds per quarter note are
            // turned into BPM.
            if (event->message.isTempoMetaEvent())
                tempi.push_back ({ event->message.getTimeStamp(), 60.0 / event->message.getTempoSecondsPerQuarterNote() });

            if (event->message.isNoteOn())
                noteTicks.push_back (event->message.getTimeStamp());
        }

    constexpr double ticksPerBar = 4 * 960;
    const auto firstSongBarTick = 2 * ticksPerBar;   // the lead-in bar and the count-in bar
    // Six tempo events, one for each tempo from 80 to 100. The first, at tick 0, covers the
    // lead-in and count-in bars at 80 BPM.
    ASSERT_EQ (tempi.size(), 6u);
    EXPECT_EQ (tempi[0].first, 0.0);
    EXPECT_NEAR (tempi[0].second, 80.0, 0.01);

    for (size_t step = 1; step < tempi.size(); ++step)
    {
        // Step n starts at song bar 1 + 2n: step 1 (84 BPM) lies at 7680 + 2 * 3840 = 15360 and
        // step 5 (100 BPM) at 7680 + 10 * 3840 = 46080.
        EXPECT_EQ (tempi[step].first, firstSongBarTick + 2.0 * (double) step * ticksPerBar) << "step " << step;
        EXPECT_NEAR (tempi[step].second, 80.0 + 4.0 * (double) step, 0.01) << "step " << step;
    }

    // One note per listed click, none in the silent bars (song bars 3, 6, 9 and 12, each a
    // 100 ms early pocket before its bar line and to the end of the bar).
    const auto listed = std::count_if (rows.begin(), rows.end(), [] (const auto& row) { return row.containsOnly ("-0123456789.,accentormlghs"); });
    EXPECT_EQ ((int64_t) noteTicks.size(), (int64_t) listed);

    for (auto tick : noteTicks)
    {
        // 100 ms is at most 160 ticks (at 100 BPM); a bar's last click lies 960 ticks before its end.
        const auto songBar = (int) std::floor ((tick + 200) / ticksPerBar) - 2;
        EXPECT_FALSE (songBar >= 0 && songBar % 3 == 2) << "a note at tick " << tick;
    }
}
} // namespace
