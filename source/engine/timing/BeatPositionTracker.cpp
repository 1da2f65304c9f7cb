/*
 * Follows the processed blocks on the audio thread and keeps a BeatPosition for the start of the
 * latest one. followBlock advances the running sample count, takes the host's position and finds
 * its bar, reusing the last bar found while nothing the search depends on has changed. It forgets
 * recent slots on a stop or a new run, then appends the block's scheduled slots, each with the bar
 * findSlotBar assigns it. findBar and findSlotBar are static and read only their arguments.
 */
#include "engine/timing/BeatPositionTracker.h"

#include "engine/timing/ClickScheduling.h"

#include <cmath>

namespace tandrel
{

void BeatPositionTracker::findBar (const HostTransportState& state, double& barStartPpq, int64_t& barIndex) noexcept
{
    // A missing or non-positive numerator counts as four beats.
    const auto beatsPerBar = state.numerator > 0 ? state.numerator : 4;
    const auto barLength = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator) * beatsPerBar;
    barStartPpq = scheduling::getReferenceBarStart (state.ppqPosition, state.hasLastBarStart, state.lastBarStartPpq, barLength);

    if (! std::isfinite (barStartPpq))
        barStartPpq = 0.0;

    const auto barsFrom = [barLength] (double from, double to)
    {
        // Rounding absorbs small floating-point drift. For example, with a bar of 4 quarter notes,
        // a last bar start at 8 and a bar start at 12, the result is 1 bar. Non-finite or huge
        // results become 0, which keeps the cast in range.
        const auto bars = std::round ((to - from) / barLength);
        return std::isfinite (bars) && std::abs (bars) < 1.0e12 ? (int64_t) bars : int64_t { 0 };
    };

    // The host's own bar number wherever it gives one, moved by the bars its bar start lagged.
    if (state.hasBarCount && state.hasLastBarStart && std::isfinite (state.lastBarStartPpq))
        barIndex = state.barCount + barsFrom (state.lastBarStartPpq, barStartPpq);
    else if (state.hasBarCount)
        barIndex = state.barCount;
    else
        barIndex = barsFrom (0.0, barStartPpq);
}

int64_t BeatPositionTracker::findSlotBar (const BeatPosition& p, int beatIndex, int sampleOffset) noexcept
{
    // Without a usable position, tempo or rate, the slot keeps the block's bar.
    if (! p.hasPosition || p.bpm <= 0.0 || p.sampleRate <= 0.0)
        return p.barIndex;

    const auto quartersPerBeat = 4.0 / p.denominator;
    // The slot's time in beats since the block's bar start. For example, ppq 7.5 with the bar at 4
    // in 4/4 and an offset of 0 gives 3.5.
    const auto beatNow = (p.ppq - p.barStartPpq) / quartersPerBeat
                       + sampleOffset / p.sampleRate * p.bpm / 60.0 / quartersPerBeat;
    auto best = p.barIndex;
    auto bestDistance = -1.0;

    // With 4 beats, beat 0 and beatNow 3.9, the distances are 7.9, 3.9 and 0.1, so the next bar
    // wins. A tie keeps the earlier bar.
    for (int bars = -1; bars <= 1; ++bars)
    {
        const auto distance = std::abs (bars * p.numerator + beatIndex - beatNow);

        if (bestDistance < 0.0 || distance < bestDistance)
        {
            bestDistance = distance;
            best = p.barIndex + bars;
        }
    }

    return best;
}

const BeatPosition& BeatPositionTracker::followBlock (const Block& block) noexcept
{
    auto& p = writing;
    // The previous block's length is added only now, so p.sample is this block's first sample. A
    // negative count adds nothing.
    p.sample += pendingSamples;
    pendingSamples = block.numSamples > 0 ? block.numSamples : 0;
    const auto rendering = block.rendering && block.state != nullptr;

    p.playing = rendering;
    p.processedAtMs = block.nowMs;
    p.sampleRate = block.sampleRate > 0.0 ? block.sampleRate : 44100.0;

    if (block.state != nullptr)
    {
        const auto& state = *block.state;
        p.hasPosition = state.hasPpq && state.hasTempo && std::isfinite (state.ppqPosition) && std::isfinite (state.bpm);
        p.ppq = p.hasPosition ? state.ppqPosition : 0.0;
        p.bpm = p.hasPosition ? state.bpm : 120.0;

        if (p.hasPosition)
        {
            // Most blocks fall inside the bar the one before found, with the same bar facts from the host.
            const auto sameBar = cachedBarValid && p.ppq >= p.barStartPpq && p.ppq < cachedBarEndPpq
                              && state.numerator == p.numerator && state.denominator == p.denominator
                              && state.hasLastBarStart == cachedHasLastBarStart && state.lastBarStartPpq == cachedLastBarStartPpq
                              && state.hasBarCount == cachedHasBarCount && state.barCount == cachedBarCount;

            if (! sameBar)
            {
                findBar (state, p.barStartPpq, p.barIndex);
                cachedBarEndPpq = p.barStartPpq + scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator)
                                                  * (state.numerator > 0 ? state.numerator : 4);
                cachedLastBarStartPpq = state.lastBarStartPpq;
                cachedBarCount = state.barCount;
                cachedHasLastBarStart = state.hasLastBarStart;
                cachedHasBarCount = state.hasBarCount;
                cachedBarValid = true;
            }
        }

        // Stored after the sameBar check, so that check compares against the previous block's
        // meter.
        p.numerator = state.numerator > 0 ? state.numerator : 4;
        p.denominator = state.denominator > 0 ? state.denominator : 4;
    }
    else
    {
        p.hasPosition = false;
        cachedBarValid = false;
    }

    // A stop, a jump or a loop forgets what was heard before it; the slots of the new run follow.
    if (! rendering || block.restarted || ! wasRendering)
    {
        p.numRecentSlots = 0;
        p.runStartSample = p.sample;
    }

    wasRendering = rendering;

    if (rendering && block.events != nullptr)
    {
        for (int i = 0; i < block.numEvents && i < maxEventsPerBlock; ++i)
        {
            const auto& event = (*block.events)[(size_t) i];

            // A full list drops its oldest slot by shifting, so the slots stay oldest first.
            if (p.numRecentSlots == BeatPosition::maxRecentSlots)
            {
                for (int k = 1; k < BeatPosition::maxRecentSlots; ++k)
                    p.recentSlots[(size_t) k - 1] = p.recentSlots[(size_t) k];

                --p.numRecentSlots;
            }

            // The slot's sample is on the running count, and its bar is judged from this block's
            // start.
            p.recentSlots[(size_t) p.numRecentSlots++] = { p.sample + event.sampleOffset,
                                                           (int32_t) findSlotBar (p, event.beatIndex, event.sampleOffset),
                                                           (int8_t) event.beatIndex, (int8_t) event.slotIndex, event.audible, event.sound };
        }
    }

    return p;
}

} // namespace tandrel
