#include "support/ClickOracle.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// A tempo change at a bar line, with a pocket that carries clicks across it. Each slot sounds where
// the tempo of the bar it is placed in and the pocket put it, worked out here from the tempo map alone,
// and exactly once, whether the host cuts its blocks at the change or plays one block across it.

using namespace tandrel::testing;
using tandrel::BeatPattern;
using S = tandrel::SubdivisionSound;

namespace
{
constexpr double sampleRate = 48000.0;
/** The change lies at the third bar line of 4/4 (two bars of the first tempo). */
constexpr double changePpq = 8.0;

struct TempoChangeCase
{
    const char* name;
    double tempoBefore, tempoAfter;
    int slotsPerBeat;
    int swing, pocketMs;
    bool doubleTime;
    int blockSize;
    bool cutAtChange;   // a host that straddles the change reports the first tempo for the whole block
};

void PrintTo (const TempoChangeCase& c, std::ostream* stream) { *stream << c.name; }

/** The host's tempo map: one tempo up to the change, the other after it. */
struct TempoMap
{
    double before, after;

    double changeSeconds() const { return changePpq * 60.0 / before; }
    double secondsAt (double ppq) const { return ppq < changePpq ? ppq * 60.0 / before : changeSeconds() + (ppq - changePpq) * 60.0 / after; }
    double ppqAt (double seconds) const
    {
        return seconds < changeSeconds() ? seconds * before / 60.0 : changePpq + (seconds - changeSeconds()) * after / 60.0;
    }
    double bpmAt (double seconds) const { return seconds < changeSeconds() ? before : after; }
};

int64_t nearestSample (double seconds) { return (int64_t) std::floor (seconds * sampleRate + 0.5); }

BeatPattern patternOf (int slotsPerBeat)
{
    BeatPattern pattern (4, std::vector<S> ((size_t) slotsPerBeat, S::ghost));

    for (auto& beat : pattern)
        beat.front() = S::normal;

    pattern.front().front() = S::accent;
    return pattern;
}

/** Every click that sounds within the first totalSeconds (a late pocket carries the last of the bar before
    playback into it), in sample order. A slot placed after
    the change that the early pocket moves before it by the tempo before the change sounds there, as the
    blocks before the change cannot know the new tempo; one that only the new tempo moves before the change
    sounds on the change's own sample. */
std::vector<PlacedClick> expectedClicks (const TempoChangeCase& c, double totalSeconds)
{
    const TempoMap map { c.tempoBefore, c.tempoAfter };
    const auto pattern = patternOf (c.slotsPerBeat);
    const auto beatLength = c.doubleTime ? 0.5 : 1.0;
    const auto barLength = 4.0 * beatLength;
    const auto changeSample = nearestSample (map.changeSeconds());
    std::vector<PlacedClick> clicks;

    for (auto bar = -1; bar * barLength < map.ppqAt (totalSeconds) + 1.0; ++bar)
        for (int beat = 0; beat < 4; ++beat)
            for (int slot = 0; slot < c.slotsPerBeat; ++slot)
            {
                const auto spacing = beatLength / c.slotsPerBeat;
                const auto swung = (c.slotsPerBeat == 2 || c.slotsPerBeat == 4) && slot % 2 == 1 ? c.swing / 100.0 * spacing : 0.0;
                const auto place = bar * barLength + beat * beatLength + slot * spacing + swung;
                auto sample = nearestSample (map.secondsAt (place) + c.pocketMs / 1000.0);

                if (place >= changePpq && c.pocketMs < 0)
                {
                    const auto guessed = nearestSample (map.changeSeconds() + (place - changePpq) * 60.0 / c.tempoBefore + c.pocketMs / 1000.0);
                    sample = guessed < changeSample ? guessed : std::max (sample, changeSample);
                }

                if (sample >= 0 && sample < nearestSample (totalSeconds))
                    clicks.push_back ({ sample, beat, slot, pattern[(size_t) beat][(size_t) slot] });
            }

    std::sort (clicks.begin(), clicks.end());
    return clicks;
}

class TempoChangeClicks : public testing::TestWithParam<TempoChangeCase>
{
protected:
    /** Plays from the first bar on until totalSeconds and returns every click the blocks scheduled, and the
        first samples of the block that holds the change (or starts at it) and of the block after it. */
    std::vector<PlacedClick> play (const TempoChangeCase& c, double totalSeconds, int64_t& changeBlockStart, int64_t& nextBlockStart)
    {
        harness.processor->setEditablePattern (patternOf (c.slotsPerBeat));
        harness.processor->getSettings().setSwingAmount (c.swing);
        harness.processor->getSettings().setPocketOffsetMs (c.pocketMs);
        harness.processor->getSettings().setDoubleTimeEnabled (c.doubleTime);
        engineClock().counterMs = 1000;

        const TempoMap map { c.tempoBefore, c.tempoAfter };
        const auto changeSample = nearestSample (map.changeSeconds());
        std::vector<PlacedClick> clicks;
        int64_t sample = 0;
        changeBlockStart = nextBlockStart = -1;

        while (sample < nearestSample (totalSeconds))
        {
            auto length = c.blockSize;

            if (c.cutAtChange && sample < changeSample && sample + length > changeSample)
                length = (int) (changeSample - sample);

            if (changeBlockStart >= 0 && nextBlockStart < 0)
                nextBlockStart = sample;

            if (changeBlockStart < 0 && sample + length > changeSample)
                changeBlockStart = sample;

            const auto seconds = (double) sample / sampleRate;
            HostPosition position;
            position.bpm = map.bpmAt (seconds);
            position.ppq = map.ppqAt (seconds);
            position.timeInSamples = sample;
            position.lastBarStartPpq = std::floor (*position.ppq / 4.0) * 4.0;
            position.barCount = (int64_t) (*position.lastBarStartPpq / 4.0);
            harness.playHead.position = position;
            harness.process (length);

            for (const auto& click : scheduledClicks (*harness.processor, sample))
                clicks.push_back (click);

            sample += length;
            engineClock().counterMs = 1000u + (uint32_t) std::llround ((double) sample / sampleRate * 1000.0);
        }

        return clicks;
    }

    EngineHarness harness;
};

TEST_P (TempoChangeClicks, eachSlotSoundsOnceWhereItsOwnBarsTempoAndThePocketPutIt)
{
    const auto& c = GetParam();
    constexpr double totalSeconds = 9.0;
    int64_t changeBlockStart = 0, nextBlockStart = 0;
    const auto played = play (c, totalSeconds, changeBlockStart, nextBlockStart);
    const auto expected = expectedClicks (c, totalSeconds);

    if (c.cutAtChange)
    {
        const auto firstDifference = std::mismatch (played.begin(), played.end(), expected.begin(), expected.end());
        EXPECT_EQ (played, expected) << "first difference at click " << (firstDifference.first - played.begin()) << ": "
                                     << (firstDifference.first != played.end() ? *firstDifference.first : PlacedClick {}) << " played, "
                                     << (firstDifference.second != expected.end() ? *firstDifference.second : PlacedClick {}) << " expected";
        return;
    }

    // A block across the change is placed at the tempo the host reported for it, the first, and the slots
    // the pocket carries across the next block's start keep that tempo: those clicks are late or early by
    // what the host left untold. Every slot still sounds once, in order, and all others exactly.
    ASSERT_EQ (played.size(), expected.size());
    const auto untoldUntil = nextBlockStart + nearestSample (0.1) + c.blockSize;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("click " + std::to_string (i) + ", expected at " + std::to_string (expected[i].sample));
        EXPECT_EQ (played[i].beat, expected[i].beat);
        EXPECT_EQ (played[i].slot, expected[i].slot);

        if (expected[i].sample < changeBlockStart || expected[i].sample >= untoldUntil)
        {
            EXPECT_EQ (played[i].sample, expected[i].sample);
        }
    }
}

const TempoChangeCase tempoChangeCases[] {
    { "LatePocketSwingDoubleTimeSpeedingUp", 80, 100, 2, 45, 100, true, 480, true },
    { "LatePocketSwingDoubleTimeSlowingDown", 100, 80, 2, 40, 100, true, 512, true },
    { "LatePocketSixteenthsInShortBlocks", 80, 120, 4, 0, 100, true, 64, true },
    { "LatePocketTripletsSwingless", 110, 90, 3, 0, 100, true, 256, true },
    { "LatePocketOneSlotAtAFastTempo", 300, 200, 1, 0, 100, true, 480, true },
    { "EarlyPocketSixteenthsSpeedingUp", 80, 100, 4, 0, -100, true, 480, true },
    { "EarlyPocketSixteenthsSlowingDown", 120, 80, 4, 30, -100, true, 512, true },
    { "EarlyPocketEighthsSwingSingleTime", 160, 200, 2, 45, -100, false, 1024, true },
    { "HostBlockAcrossTheChangeLatePocket", 80, 100, 2, 45, 100, true, 1024, false },
    { "HostBlockAcrossTheChangeEarlyPocketSlowingDown", 120, 80, 4, 0, -100, true, 4096, false },
};

INSTANTIATE_TEST_SUITE_P (AtABarLine, TempoChangeClicks, testing::ValuesIn (tempoChangeCases),
                          [] (const testing::TestParamInfo<TempoChangeCase>& param) { return std::string (param.param.name); });
} // namespace
