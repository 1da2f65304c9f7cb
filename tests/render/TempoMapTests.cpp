#include "render/TempoMap.h"

#include <gtest/gtest.h>

#include <cmath>

// The render's clock: where quarter notes, bars and changes fall in samples. Expected values are
// worked out by hand from the tempi and meters.

namespace
{
using tandrel::Meter;
using tandrel::render::TempoMap;
using tandrel::render::TempoMapPoint;

struct MapCase
{
    const char* name;
    double firstBpm;
    Meter firstMeter;
    std::vector<TempoMapPoint> points;
};

const MapCase steady { "120 in 4/4", 120.0, { 4, 4 }, {} };
const MapCase slowerFromBar3 { "60 from bar 3", 120.0, { 4, 4 }, { { 8.0, 60.0, {} } } };
const MapCase fasterBetweenBarLines { "180 from beat 2.5 of bar 2", 120.0, { 4, 4 }, { { 5.5, 180.0, {} } } };
const MapCase pickupThenFourFour { "1/4 pickup, then 4/4", 120.0, { 1, 4 }, { { 1.0, {}, Meter { 4, 4 } } } };
const MapCase threeFourInsideABar { "3/4 from beat 3 of bar 2", 120.0, { 4, 4 }, { { 6.0, {}, Meter { 3, 4 } } } };
const MapCase sixEight { "6/8 at 90", 90.0, { 6, 8 }, {} };
// Given out of order, with two points at one place: the last one given there wins.
const MapCase unsortedPoints { "unsorted", 120.0, { 4, 4 }, { { 8.0, 60.0, {} }, { 4.0, 240.0, {} }, { 8.0, 30.0, Meter { 2, 4 } } } };

struct SampleCase
{
    const MapCase* map;
    double ppq;
    int64_t sample;
};

TEST (TempoMap, placesQuarterNotesOnTheirSamples)
{
    const SampleCase cases[] {
        { &steady, 1.0, 24000 },
        { &steady, 0.25, 6000 },
        { &slowerFromBar3, 8.0, 192000 },
        { &slowerFromBar3, 9.0, 240000 },
        { &fasterBetweenBarLines, 5.5, 132000 },
        { &fasterBetweenBarLines, 8.5, 180000 },        // 3 quarters at 180 take one second
        { &sixEight, 3.0, 96000 },                      // a 6/8 bar is three quarters
        { &unsortedPoints, 4.0, 96000 },
        { &unsortedPoints, 8.0, 144000 },               // four quarters at 240
        { &unsortedPoints, 9.0, 240000 },               // one quarter at 30
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.map->name) + " at ppq " + std::to_string (c.ppq));
        const TempoMap map (48000.0, c.map->firstBpm, c.map->firstMeter, c.map->points);
        EXPECT_EQ (map.getSampleAtPpq (c.ppq), c.sample);
        EXPECT_NEAR (map.getPpqAtSample (c.sample), c.ppq, 1.0e-9);
    }
}

struct BarCase
{
    const MapCase* map;
    int64_t barIndex;
    double barStartPpq;
};

TEST (TempoMap, countsBarsByTheMeterInForce)
{
    const BarCase cases[] {
        { &steady, 2, 8.0 },
        { &fasterBetweenBarLines, 2, 8.0 },             // a tempo change moves no bar line
        { &pickupThenFourFour, 0, 0.0 },
        { &pickupThenFourFour, 1, 1.0 },
        { &pickupThenFourFour, 3, 9.0 },
        { &threeFourInsideABar, 1, 4.0 },
        { &threeFourInsideABar, 2, 6.0 },               // bar 2 is cut short to two beats
        { &threeFourInsideABar, 4, 12.0 },
        { &sixEight, 2, 6.0 },
        { &unsortedPoints, 3, 10.0 },                   // 2/4 from quarter note 8
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.map->name) + ", bar index " + std::to_string (c.barIndex));
        const TempoMap map (48000.0, c.map->firstBpm, c.map->firstMeter, c.map->points);
        EXPECT_DOUBLE_EQ (map.getBarStartPpq (c.barIndex), c.barStartPpq);
        EXPECT_EQ (map.getBarIndexAtPpq (c.barStartPpq), c.barIndex);
        EXPECT_EQ (map.getBarIndexAtPpq (c.barStartPpq - 0.01), c.barIndex - 1);
        EXPECT_EQ (map.getFirstBarIndexFrom (c.barStartPpq), c.barIndex);
        EXPECT_EQ (map.getFirstBarIndexFrom (c.barStartPpq - 0.01), c.barIndex);
    }
}

TEST (TempoMap, putsEachChangeOnTheSampleOfItsExactTimeWithoutDrift)
{
    // At 97 and 131 BPM no quarter note lands on a whole sample of 44.1 kHz. Fifty changes
    // later the last one is still on the sample that its exact time falls in.
    std::vector<TempoMapPoint> points;
    double exactSeconds = 0.0;

    for (int i = 1; i <= 50; ++i)
    {
        exactSeconds += 3.0 * 60.0 / (i % 2 == 1 ? 97.0 : 131.0);
        points.push_back ({ 3.0 * i, i % 2 == 1 ? 131.0 : 97.0, {} });
    }

    const TempoMap map (44100.0, 97.0, { 4, 4 }, points);
    const auto& last = map.getSegments().back();

    EXPECT_EQ (last.startSample, (int64_t) std::floor (exactSeconds * 44100.0));
    EXPECT_EQ (map.getSampleAtPpq (last.startPpq + 3.0), (int64_t) std::floor ((exactSeconds + 3.0 * 60.0 / 97.0) * 44100.0));

    // The position is exactly the change on its sample, and a block that ends there, reckoned
    // the way a plug-in reckons it (start plus length at the block's tempo), stops short of it.
    for (size_t i = 1; i < map.getSegments().size(); ++i)
    {
        const auto& before = map.getSegments()[i - 1];
        const auto& segment = map.getSegments()[i];
        const auto blockStart = segment.startSample - 100;
        const auto blockEnd = map.getPpqAtSample (blockStart) + 100.0 / 44100.0 * before.bpm / 60.0;

        EXPECT_EQ (map.getPpqAtSample (segment.startSample), segment.startPpq);
        EXPECT_LT (blockEnd, segment.startPpq);
        EXPECT_GT (blockEnd, segment.startPpq - 1.0 / 44100.0 * before.bpm / 60.0);
    }
}

TEST (TempoMap, aBlockThatEndsOnAChangeOnAWholeSampleStopsShortOfIt)
{
    // Tempi whose quarter notes are whole samples at 48 kHz, changing every three quarters: every
    // change lands exactly on a sample. However long the block before it, the plug-in's reckoning
    // of where that block ends (start plus length at its tempo) must not reach the change, or it
    // would play the click on the change a second time, with the old meter and pattern.
    const double tempi[] { 120.0, 150.0, 96.0, 100.0, 80.0, 160.0, 60.0, 75.0 };
    std::vector<TempoMapPoint> points;

    for (int i = 1; i <= 400; ++i)
        points.push_back ({ 3.0 * i, tempi[(size_t) i % 8], {} });

    const TempoMap map (48000.0, tempi[0], { 4, 4 }, points);

    for (size_t i = 1; i < map.getSegments().size(); ++i)
    {
        const auto& before = map.getSegments()[i - 1];
        const auto& change = map.getSegments()[i];
        ASSERT_NEAR ((double) change.startSample, change.exactStartSample, 1.0e-6);

        for (int length : { 1, 7, 64, 333, 480, 512, 1000, 1024, 8192 })
        {
            const auto start = change.startSample - length;

            if (start < before.startSample)
                continue;

            const auto end = map.getPpqAtSample (start) + length / 48000.0 * before.bpm / 60.0;
            EXPECT_LT (end, change.startPpq) << "change " << i << ", block of " << length;
        }
    }
}

TEST (TempoMap, cutsBlocksAtEachChange)
{
    const TempoMap map (48000.0, 120.0, { 4, 4 }, { { 8.0, 60.0, {} }, { 6.0, {}, Meter { 3, 4 } } });

    // Each change gets a block of one sample of its own.
    EXPECT_EQ (map.getNextBlockBoundary (0), 144000);
    EXPECT_EQ (map.getNextBlockBoundary (144000), 144001);
    EXPECT_EQ (map.getNextBlockBoundary (144001), 192000);
    EXPECT_EQ (map.getNextBlockBoundary (192001), std::nullopt);
    EXPECT_EQ (map.getSegmentAtSample (150000).meter, (Meter { 3, 4 }));
    EXPECT_EQ (map.getSegmentAtSample (150000).bpm, 120.0);
    EXPECT_EQ (map.getSegmentAtSample (200000).bpm, 60.0);
}
} // namespace
