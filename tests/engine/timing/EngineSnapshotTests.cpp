#include "engine/timing/EngineSnapshot.h"
#include "support/FakeHost.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The one channel from the audio thread to the editor: a reader gets one block's snapshot whole.

using tandrel::EngineSnapshot;
using tandrel::EngineSnapshotChannel;

namespace
{
    /** A snapshot that carries the block's number in its first, middle and last words. */
    EngineSnapshot numbered (int64_t block)
    {
        EngineSnapshot snapshot;
        snapshot.transport.updateCount = (uint64_t) block;
        snapshot.transport.ppqPosition = (double) block * 0.5;
        snapshot.beat.barIndex = block;
        snapshot.beat.numRecentSlots = tandrel::BeatPosition::maxRecentSlots;
        snapshot.beat.recentSlots.back().sample = block;
        snapshot.lastTriggeredSlot = (uint32_t) block;
        snapshot.doubleTimeActive = (block & 1) != 0;
        snapshot.countingIn = (block & 2) != 0;
        return snapshot;
    }

    bool isWhole (const EngineSnapshot& s)
    {
        const auto block = (int64_t) s.transport.updateCount;
        return s.transport.ppqPosition == (double) block * 0.5 && s.beat.barIndex == block
            && s.beat.recentSlots.back().sample == block && s.lastTriggeredSlot == (uint32_t) block
            && s.doubleTimeActive == ((block & 1) != 0) && s.countingIn == ((block & 2) != 0);
    }
}

TEST (EngineSnapshotChannel, beforeTheFirstBlockAReaderGetsTheDefaults)
{
    EngineSnapshotChannel channel;
    EXPECT_FALSE (channel.hasPublished());

    const auto read = channel.read();
    EXPECT_EQ (read.transport.updateCount, 0u);
    EXPECT_DOUBLE_EQ (read.transport.bpm, 120.0);
    EXPECT_EQ (read.transport.numerator, 4);
    EXPECT_FALSE (read.beat.hasPosition);
    EXPECT_DOUBLE_EQ (read.beat.sampleRate, 44100.0);

    channel.publish (numbered (7));
    EXPECT_TRUE (channel.hasPublished());
    EXPECT_TRUE (isWhole (channel.read()));
    EXPECT_EQ (channel.read().beat.barIndex, 7);
}

TEST (EngineSnapshotChannel, aReaderNeverSeesHalfOfOneBlockAndHalfOfAnother)
{
    EngineSnapshotChannel channel;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> reads { 0 };
    std::atomic<int> readsWhileWriting { 0 };
    std::atomic<bool> writing { false };

    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto snapshot = channel.read();

            if (! isWhole (snapshot))
                ++torn;

            if (writing.load())
                ++readsWhileWriting;

            ++reads;
        }
    });

    // The reader must have raced the writer for the test to mean anything: keep writing until it has.
    writing = true;
    int64_t block = 1;

    for (; block <= 200000 || readsWhileWriting.load() < 1000; ++block)
        channel.publish (numbered (block));

    writing = false;

    // The reader has read at least once more after the last block.
    const auto readsAtEnd = reads.load();
    EXPECT_TRUE (tandrel::testing::pollUntil ([&] { return reads.load() > readsAtEnd; }));
    done = true;
    reader.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (channel.read().beat.barIndex, block - 1);
}

TEST (EngineSnapshot, oneBlockTellsTheTransportTheBeatAndTheSlotTogether)
{
    // 120 BPM in 4/4 at 48 kHz: beat 2 of bar 1 is 240 samples into a block a hundredth of a quarter before it.
    tandrel::testing::EngineHarness host;
    host.playHead.position.ppq = 0.99;
    host.playHead.position.lastBarStartPpq = 0.0;
    host.process (512);

    const auto snapshot = host.processor->readEngineSnapshot();
    EXPECT_TRUE (snapshot.transport.isPlaying);
    EXPECT_FALSE (snapshot.transport.isStale);
    EXPECT_DOUBLE_EQ (snapshot.transport.ppqPosition, snapshot.beat.ppq);
    ASSERT_GE (snapshot.beat.numRecentSlots, 1);
    EXPECT_EQ (snapshot.beat.recentSlots[0].beatIndex, 1);
    EXPECT_EQ (snapshot.lastTriggeredSlot, tandrel::packTriggeredSlot ({ 240, 1, 0, tandrel::SubdivisionSound::normal, true }));
    EXPECT_FALSE (snapshot.doubleTimeActive);
    EXPECT_FALSE (snapshot.countingIn);
}
