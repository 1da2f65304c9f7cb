#include "render/SongMap.h"

#include <gtest/gtest.h>

// What tandrel-render says about a song before it renders it.

namespace
{
using namespace tandrel::render;

TEST (SongMap, namesEachMeterTooLongToKeepItsBarsOnceWithAllItsBars)
{
    // Only a tempo map can hold a meter of more than 64 beats; the command line refuses one.
    RenderSettings settings;
    settings.bars = 9;
    settings.meterChanges = { { 2, { 65, 8 } }, { 3, { 4, 4 } }, { 5, { 65, 8 } }, { 7, { 4, 4 } }, { 9, { 65, 8 } }, { 8, { 99, 16 } } };
    settings.tempoChanges = { { 6, 90.0 } };   // splits bars 5-6 in two stretches of one meter

    SongMap song;
    ASSERT_TRUE (createSongMap (settings, song).wasOk());

    const auto sentences = describeMetersPlayedDifferently (song, settings);
    ASSERT_EQ (sentences.size(), 2);
    EXPECT_EQ (sentences[0], "65/8 has more than 64 beats, which the plug-in plays as bars of four beats of 1/8, so its accents leave the "
                             "bar lines: bars 2, 5-6 and 9.");
    EXPECT_EQ (sentences[1], "99/16 has more than 64 beats, which the plug-in plays as bars of four beats of 1/16, so its accents leave the "
                             "bar lines: bar 8.");

    // A shorter render names only the bars it plays.
    settings.bars = 5;
    settings.meterChanges.resize (3);
    settings.tempoChanges.clear();
    ASSERT_TRUE (createSongMap (settings, song).wasOk());
    EXPECT_EQ (describeMetersPlayedDifferently (song, settings),
               juce::StringArray ("65/8 has more than 64 beats, which the plug-in plays as bars of four beats of 1/8, so its accents leave the "
                                  "bar lines: bars 2 and 5."));
}

TEST (SongMap, saysNothingOfMetersWhoseBarsThePlugInKeeps)
{
    RenderSettings settings;
    settings.bars = 8;
    settings.meterChanges = { { 1, { 7, 8 } }, { 2, { 12, 8 } }, { 3, { 16, 16 } }, { 4, { 17, 8 } }, { 5, { 64, 16 } },
                              { 6, { 9, 8 } }, { 7, { 1, 1 } }, { 8, { 4, 4 } } };

    SongMap song;
    ASSERT_TRUE (createSongMap (settings, song).wasOk());
    EXPECT_TRUE (describeMetersPlayedDifferently (song, settings).isEmpty()) << describeMetersPlayedDifferently (song, settings).joinIntoString ("\n");
}

struct PatternCase
{
    tandrel::Meter firstMeter;
    size_t patternBeats;
    bool fits;
};

TEST (SongMap, thePatternHasTheBeatsThePlugInEditsInTheFirstMeter)
{
    // Up to sixteen beats the pattern has the meter's beats; a longer bar keeps sixteen to edit, and
    // a meter too long to keep its bars is played, and edited, as four.
    const PatternCase cases[] {
        { { 7, 8 }, 7, true },    { { 7, 8 }, 4, false },   { { 12, 8 }, 12, true }, { { 16, 16 }, 16, true },
        { { 20, 8 }, 16, true },  { { 20, 8 }, 20, false }, { { 65, 8 }, 4, true },  { { 65, 8 }, 16, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.firstMeter.numerator) + "/" + std::to_string (c.firstMeter.denominator) + " with "
                      + std::to_string (c.patternBeats) + " beats");
        RenderSettings settings;
        settings.meterChanges = { { 1, c.firstMeter } };
        settings.pattern = tandrel::BeatPattern (c.patternBeats, { tandrel::SubdivisionSound::normal });

        SongMap song;
        EXPECT_EQ (createSongMap (settings, song).wasOk(), c.fits);
    }
}
} // namespace
