#pragma once

#include "engine/timing/ClickScheduling.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include "model/BarPlaybackPlan.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace tandrel::testing
{

/** One click of the expected grid, at its quarter-note position. */
struct ExpectedClick
{
    double ppq = 0.0;
    int beat = 0;
    int slot = 0;
    SubdivisionSound sound = SubdivisionSound::off;
};

/** A click as a block reported it or as the test expects it: where it sounds and what it is. */
struct PlacedClick
{
    int64_t sample = 0;
    int beat = 0;
    int slot = 0;
    SubdivisionSound sound = SubdivisionSound::off;

    bool operator== (const PlacedClick& other) const
    {
        return std::tie (sample, beat, slot, sound) == std::tie (other.sample, other.beat, other.slot, other.sound);
    }

    bool operator< (const PlacedClick& other) const
    {
        return std::tie (sample, beat, slot, sound) < std::tie (other.sample, other.beat, other.slot, other.sound);
    }
};

inline std::ostream& operator<< (std::ostream& stream, const PlacedClick& click)
{
    return stream << "{sample " << click.sample << ", beat " << click.beat << ", slot " << click.slot
                  << ", sound " << static_cast<int> (click.sound) << "}";
}

/**
    The bar grid a host position should click on, worked out from the musical facts alone: bars of the pattern
    laid end to end from the anchor, each slot where the beat's subdivision (with swing) and the pocket put it.
*/
struct ClickGrid
{
    BeatPattern pattern;
    double tempo = 120.0;
    double quarterNotesPerBeat = 1.0;
    double anchorPpq = 0.0;
    int pocketMs = 0;
    int swing = 0;
    bool doubleTime = false;

    double getBarLength() const { return quarterNotesPerBeat * (double) pattern.size() / (doubleTime ? 2.0 : 1.0); }

    /** Every click whose position lies in [fromPpq, toPpq). */
    std::vector<ExpectedClick> clicksBetween (double fromPpq, double toPpq) const
    {
        std::vector<ExpectedClick> clicks;
        const auto barLength = getBarLength();
        const auto secondsPerBeat = 60.0 / (doubleTime ? tempo * 2.0 : tempo) * quarterNotesPerBeat;
        const auto timing = createSwingTimingPattern (pattern, swing);
        const auto pocketSeconds = clampGlobalTimingOffsetMs (pocketMs) / 1000.0;

        for (auto bar = std::floor ((fromPpq - anchorPpq) / barLength) - 3.0;
             bar <= std::floor ((toPpq - anchorPpq) / barLength) + 3.0; bar += 1.0)
        {
            const auto barStart = bar * barLength + anchorPpq;

            for (size_t beat = 0; beat < pattern.size(); ++beat)
            {
                const auto starts = getSlotOffsetsWithinBeat ((int) pattern[beat].size(), timing[beat], secondsPerBeat);

                for (size_t slot = 0; slot < pattern[beat].size(); ++slot)
                {
                    const auto seconds = (double) beat * secondsPerBeat + starts[slot] + pocketSeconds;
                    const auto ppq = seconds * tempo / 60.0 + barStart;

                    if (ppq >= fromPpq && ppq < toPpq)
                        clicks.push_back ({ ppq, (int) beat, (int) slot, pattern[beat][slot] });
                }
            }
        }

        return clicks;
    }

    /** The sample (from the block start) a click sounds on: the nearest to its distance in samples, the later of
        two equally near. */
    double sampleOf (double clickPpq, double blockStartPpq, double sampleRate) const
    {
        return std::floor ((clickPpq - blockStartPpq) * (60.0 / tempo) * sampleRate + 0.5);
    }

    /** The clicks a block of numSamples starting at blockStartPpq should schedule, in sample order. */
    std::vector<PlacedClick> expectedBlock (double blockStartPpq, int numSamples, double sampleRate) const
    {
        const auto blockLength = numSamples / sampleRate * tempo / 60.0;
        std::vector<PlacedClick> result;

        for (const auto& click : clicksBetween (blockStartPpq - blockLength - 1.0, blockStartPpq + 2.0 * blockLength + 1.0))
        {
            const auto sample = sampleOf (click.ppq, blockStartPpq, sampleRate);

            if (sample >= 0.0 && sample < numSamples)
                result.push_back ({ (int64_t) sample, click.beat, click.slot, click.sound });
        }

        std::sort (result.begin(), result.end());
        return result;
    }
};

/** The events the processor scheduled in its last block, shifted by the block's first sample, in sample order. */
inline std::vector<PlacedClick> scheduledClicks (const ClickTrackProcessor& processor, int64_t blockFirstSample = 0)
{
    std::vector<PlacedClick> result;
    const auto& events = processor.getLastBlockEvents();

    for (int i = 0; i < processor.getNumLastBlockEvents(); ++i)
    {
        const auto& event = events[(size_t) i];
        result.push_back ({ blockFirstSample + event.sampleOffset, event.beatIndex, event.slotIndex, event.sound });
    }

    std::sort (result.begin(), result.end());
    return result;
}

} // namespace tandrel::testing
