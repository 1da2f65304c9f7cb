/*
 * Checks three things about long meters. Once reserved, BarPlanCache refits a pattern to a new
 * meter and builds its playback plan without allocating. Its planned slots match resizePattern.
 * processBlock allocates nothing while a simulated host moves through long meters. Each test
 * reserves or warms up first and counts only afterwards.
 */
#include "realtime/AllocationCounter.h"
#include "realtime/CountedHostBlock.h"

#include "engine/timing/BarPlanCache.h"
#include "support/HostTimeline.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace tandrel::testing;
using tandrel::BarPlanCache;
using tandrel::BeatPattern;
using tandrel::TimeSignature;
using S = tandrel::SubdivisionSound;

// A song's meter may change at any bar line, to a long bar and back: once the cache is reserved, the
// audio thread refits the pattern and rebuilds the plans of every meter without allocating.

namespace
{
    TimeSignature beats (int count) { return static_cast<TimeSignature> (count); }

    /** Sixteen beats of four slots, the most a pattern holds. */
    BeatPattern makeFullPattern()
    {
        BeatPattern pattern (16, { S::normal, S::ghost, S::off, S::ghost });
        // Every case checks that the first planned slot is an accent, so the full pattern must
        // start with one.
        pattern[0][0] = S::accent;
        return pattern;
    }
} // namespace

TEST (RealTime, aMeterChangeToALongBarAndBackAllocatesNothingOnceTheCacheIsReserved)
{
    const auto full = std::make_shared<const BeatPattern> (makeFullPattern());
    const auto small = std::make_shared<const BeatPattern> (BeatPattern { { S::accent }, { S::normal, S::ghost } });

    BarPlanCache cache;
    // Must come before the counted steps, or the counter would see the cache's storage grow.
    cache.reserve();

    // Points to one of the two shared patterns above, so a step names its pattern without holding
    // a shared_ptr of its own.
    struct Step { int beatsPerBar; const std::shared_ptr<const BeatPattern>* pattern; bool doubleTime; double quarterNotesPerBeat; int swing; };
    // The steps jump between short and long bars, including 17 beats, tandrel::maxBarBeats and a
    // single beat. They also stretch the two-beat pattern over bars of up to 15 beats.
    const std::vector<Step> song {
        { 4, &small, false, 1.0, 0 },    { 7, &small, false, 0.5, 20 },  { 12, &full, true, 0.5, 20 },
        { 16, &full, false, 0.25, 45 },  { 4, &full, false, 1.0, 45 },   { 17, &full, true, 0.5, 0 },
        { tandrel::maxBarBeats, &full, false, 0.25, 10 }, { 1, &small, true, 4.0, 10 },
        { 15, &small, false, 0.25, 30 }, { 16, &full, true, 0.25, 30 },  { 3, &small, false, 1.0, 0 },
    };

    // Twice through the song: the first pass may settle rows into place, the second must too.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& step : song)
        {
            SCOPED_TRACE (step.beatsPerBar);
            long allocations = 0;
            const tandrel::BarPlaybackPlan* plan = nullptr;

            {
                ScopedAllocationCounter counter;
                cache.updatePattern (*step.pattern, beats (step.beatsPerBar));
                plan = &cache.getPlan (step.doubleTime, 120.0, step.quarterNotesPerBeat, -30, step.swing);
                allocations = counter.getCount();
            }

            EXPECT_EQ (allocations, 0);
            ASSERT_EQ (cache.getNumBeats(), step.beatsPerBar);
            // The last slot event must sit on the last beat, so the fitted pattern reaches the end
            // of every bar, however long.
            ASSERT_FALSE (plan->slotEvents.empty());
            EXPECT_EQ (plan->slotEvents.back().beatIndex, step.beatsPerBar - 1);
            EXPECT_EQ (plan->slotEvents.front().sound, S::accent);
        }
    }
}

TEST (BarPlanCache, playsTheStoredPatternFittedToTheMeterAsTheModelFitsIt)
{
    const auto stored = std::make_shared<const BeatPattern> (makeFullPattern());
    BarPlanCache cache;
    cache.reserve();

    for (const auto beatsPerBar : { 7, 12, 16, 20, 4 })
    {
        SCOPED_TRACE (beatsPerBar);
        cache.updatePattern (stored, beats (beatsPerBar));
        const auto& plan = cache.getPlan (false, 120.0, 0.5, 0, 0);
        // The expected slots come from the model's own resizePattern, flattened beat by beat, so
        // the cache must fit patterns the same way.
        const auto expected = tandrel::resizePattern (*stored, beats (beatsPerBar));

        std::vector<S> expectedSlots, plannedSlots;
        for (const auto& beat : expected)
            expectedSlots.insert (expectedSlots.end(), beat.begin(), beat.end());
        for (const auto& slot : plan.slotEvents)
            plannedSlots.push_back (slot.sound);

        EXPECT_EQ (plannedSlots, expectedSlots);
        // An eighth at 120 BPM: the last beat starts a quarter second before the bar's end.
        EXPECT_EQ (plan.slotEvents.back().beatIndex, beatsPerBar - 1);
        // With half a quarter per beat, each beat lasts 0.25 s. A 20-beat bar therefore ends at
        // 5.0 s, and the last sound must run exactly to there.
        EXPECT_NEAR (plan.audioEvents.back().startSeconds + plan.audioEvents.back().durationSeconds, 0.25 * beatsPerBar, 1e-12);
    }
}

TEST (RealTime, aSongMovingThroughLongMetersAllocatesNothingInProcessBlock)
{
    EngineHarness harness (48000.0, 4096, 0);
    harness.processor->setEditablePattern (makeFullPattern());
    harness.processor->getSettings().setSwingAmount (25);
    harness.processor->getSettings().setPocketOffsetMs (-30);
    harness.useImpulseForEveryRole (48000.0);
    HostTimeline host (harness, 132.0);

    // Every meter starts at a block's first sample, where the host puts its bar line.
    const std::vector<std::pair<int, int>> meters { { 12, 8 }, { 16, 16 }, { 7, 4 }, { 20, 8 }, { 4, 4 }, { 15, 16 }, { 9, 8 } };
    std::mt19937 random (31);
    std::uniform_int_distribution<int> blockSizes (1, 4096);
    const int64_t warmUpSamples = 2 * 48000;
    long allocations = 0;
    size_t meterChanges = 0;
    int sounding = 0;

    while (meterChanges < 2 * meters.size())
    {
        // A meter changes only after the warm-up, and only once two bars of the current meter have
        // passed; each change moves barOrigin to the current position.
        if (host.processedSamples >= warmUpSamples && host.ppq() - host.barOrigin >= 2.0 * host.getBarLength())
        {
            const auto& meter = meters[meterChanges++ % meters.size()];
            host.barOrigin = host.ppq();
            host.numerator = meter.first;
            host.denominator = meter.second;
        }

        // Decided before the block, because playing it advances processedSamples.
        const auto counting = host.processedSamples >= warmUpSamples;
        const auto made = playBlockCountingAllocations (harness, host, host.position(), blockSizes (random));
        allocations += counting ? made : 0;
        // Sums the events sounded in each block, so the test fails if the meter changes leave the
        // engine silent.
        sounding += harness.processor->getNumLastBlockEvents();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_GT (sounding, 500);
}
