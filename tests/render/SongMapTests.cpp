#include "render/SongMap.h"

#include <gtest/gtest.h>

// What tandrel-render says about a song before it renders it.

namespace
{
using namespace tandrel::render;

TEST (SongMap, namesEachLongMeterOnceWithAllItsBars)
{
    RenderSettings settings;
    settings.bars = 9;
    settings.meterChanges = { { 2, { 7, 8 } }, { 3, { 4, 4 } }, { 5, { 7, 8 } }, { 7, { 4, 4 } }, { 9, { 7, 8 } }, { 8, { 9, 8 } } };
    settings.tempoChanges = { { 6, 90.0 } };   // splits bars 5-6 in two stretches of one meter

    SongMap song;
    ASSERT_TRUE (createSongMap (settings, song).wasOk());

    const auto sentences = describeMetersPlayedDifferently (song, settings);
    ASSERT_EQ (sentences.size(), 2);
    EXPECT_EQ (sentences[0], "7/8 has more than 6 beats, which the plug-in plays as bars of four beats of 1/8, so its accents leave the "
                             "bar lines: bars 2, 5-6 and 9.");
    EXPECT_EQ (sentences[1], "9/8 has more than 6 beats, which the plug-in plays as bars of four beats of 1/8, so its accents leave the "
                             "bar lines: bar 8.");

    // A shorter render names only the bars it plays.
    settings.bars = 5;
    settings.meterChanges.resize (3);
    settings.tempoChanges.clear();
    ASSERT_TRUE (createSongMap (settings, song).wasOk());
    EXPECT_EQ (describeMetersPlayedDifferently (song, settings),
               juce::StringArray ("7/8 has more than 6 beats, which the plug-in plays as bars of four beats of 1/8, so its accents leave the "
                                  "bar lines: bars 2 and 5."));
}
} // namespace
