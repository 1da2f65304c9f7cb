/*
 * Saves processor state, restores it into a fresh harness, then drives a fake host transport block
 * by block and tallies which pattern slots sound. It checks that restored or preset patterns keep
 * the beat count of their meter. playFromTheStart is the shared driver, and each test compares its
 * tally with the pattern it expects.
 */
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <map>

// Saved projects and presets, then played: what a musician hears after reopening a project.

using namespace tandrel::testing;
using S = tandrel::SubdivisionSound;

namespace
{
    // Map key for one heard slot. Ordering uses only beat and slot, so the map keeps the first
    // sound seen at each position, and the tests check that sound separately.
    struct HeardSlot
    {
        int beat;
        int slot;
        S sound;
        bool operator< (const HeardSlot& other) const
        {
            return std::tie (beat, slot) < std::tie (other.beat, other.slot);
        }
    };

    /** Plays the harness's host from ppq 0 for the given quarter notes and collects every slot scheduled. */
    std::map<HeardSlot, int> playFromTheStart (EngineHarness& host, int numerator, int denominator, double quarterNotes)
    {
        // Each quarter spans sampleRate * 0.5 samples at 120 bpm; at 48000 Hz, for example, 3
        // quarters give 72000 samples, or 150 blocks of 480.
        constexpr int blockSize = 480;
        const auto bpm = 120.0;
        const auto samplesPerQuarter = host.sampleRate * 60.0 / bpm;
        const auto totalSamples = (int64_t) (quarterNotes * samplesPerQuarter);

        std::map<HeardSlot, int> heard;

        for (int64_t start = 0; start < totalSamples; start += blockSize)
        {
            host.playHead.position.bpm = bpm;
            host.playHead.position.timeSignature = std::make_pair (numerator, denominator);
            // The ppq is derived from the block start, so positions advance with no gaps or
            // overlaps between blocks.
            host.playHead.position.ppq = (double) start / samplesPerQuarter;
            host.playHead.position.timeInSamples = start;
            host.process (blockSize);
            engineClock().counterMs += 10;

            const auto& events = host.processor->getLastBlockEvents();

            // Only audible events count, and the count per key shows how often that slot fired, so
            // a repeated slot shows as more than 1.
            for (int i = 0; i < host.processor->getNumLastBlockEvents(); ++i)
                if (events[(size_t) i].audible)
                    ++heard[{ events[(size_t) i].beatIndex, events[(size_t) i].slotIndex, events[(size_t) i].sound }];
        }

        return heard;
    }
} // namespace

TEST (RestoredProjectPlayback, aSixEightProjectPlaysAllSixSavedBeatsAfterReopening)
{
    // Six beats with varied slot counts and off slots, so a restore that dropped beats or reshaped
    // them would change the tally.
    const tandrel::BeatPattern sixBeats { { S::accent, S::ghost }, { S::normal }, { S::normal, S::off, S::ghost },
                                          { S::ghost, S::ghost, S::ghost, S::ghost }, { S::off, S::normal },
                                          { S::normal, S::accent, S::normal } };

    juce::MemoryBlock saved;
    {
        EngineHarness session;
        session.playHead.position.timeSignature = std::make_pair (6, 8);
        // One block at 6/8 lets the engine see the meter before the pattern is set and saved.
        session.process (480);
        session.processor->setEditablePattern (sixBeats);
        session.processor->getStateInformation (saved);
    }

    // The host restores before its first block, while nothing has said the meter is 6/8.
    EngineHarness reopened;
    reopened.processor->setStateInformation (saved.getData(), (int) saved.getSize());

    // The length is given in quarter notes: 3 quarters equal six eighths.
    const auto heard = playFromTheStart (reopened, 6, 8, 3.0); // one bar of 6/8

    std::map<HeardSlot, int> expected;
    // The expected tally is every non-off slot heard exactly once.
    for (int beat = 0; beat < (int) sixBeats.size(); ++beat)
        for (int slot = 0; slot < (int) sixBeats[(size_t) beat].size(); ++slot)
            if (sixBeats[(size_t) beat][(size_t) slot] != S::off)
                expected[{ beat, slot, sixBeats[(size_t) beat][(size_t) slot] }] = 1;

    // Equal sizes plus a successful lookup for every expected slot mean no extra slot was heard.
    ASSERT_EQ (heard.size(), expected.size());

    for (const auto& [slot, count] : expected)
    {
        SCOPED_TRACE (juce::String (slot.beat) + "/" + juce::String (slot.slot));
        const auto found = heard.find (slot);
        ASSERT_NE (found, heard.end());
        EXPECT_EQ (found->first.sound, slot.sound);
        EXPECT_EQ (found->second, count);
    }
}

TEST (RestoredProjectPlayback, aPresetChosenIn34KeepsThreeBeats)
{
    EngineHarness host;
    // The 3/4 meter is delivered in one block before the preset is chosen.
    host.playHead.position.timeSignature = std::make_pair (3, 4);
    host.process (480);

    host.processor->setCurrentProgram (1); // "Cowbell Fun Swing": four beats in its table
    // The stored pattern is cut to the meter's three beats, and each kept beat retains its own
    // slots.
    EXPECT_EQ (host.processor->getStoredEditablePattern().size(), (size_t) 3);
    EXPECT_EQ (host.processor->getEditablePattern(),
               (tandrel::BeatPattern { { S::accent, S::ghost }, { S::normal, S::ghost, S::off }, { S::normal, S::ghost } }));
}
