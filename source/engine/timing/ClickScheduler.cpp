#include "engine/timing/ClickScheduler.h"
#include "engine/timing/ClickScheduling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tandrel
{

namespace
{
    constexpr double secondsPerMinute = 60.0;
    /** The tempo a segment assumes when the host gave none (the gate lets no such block sound). */
    constexpr double fallbackBpm = 120.0;
} // namespace

ClickScheduler::ClickScheduler (const ClickSettings& settingsToRead)
    : settings (settingsToRead)
{
}

void ClickScheduler::reset()
{
    doubleTimeActive = settings.getDoubleTimeEnabled();
    doubleTimeSwitchPending = false;
    pendingDoubleTime = false;
    doubleTimeBoundaryPpq = 0.0;
    doubleTimeSwitchPpq = 0.0;
    eventCount = 0;
    previousBlock = {};
    continuesPreviousBlock = false;

    planCache.reserve();
}

void ClickScheduler::snapDoubleTime() noexcept
{
    doubleTimeActive = settings.getDoubleTimeEnabled();
    doubleTimeSwitchPending = false;
}

void ClickScheduler::updatePattern (const std::shared_ptr<const BeatPattern>& stored, TimeSignature signature)
{
    planCache.updatePattern (stored, signature);
}

double ClickScheduler::getBarLength (const HostTransportState& state) const noexcept
{
    return scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator) * planCache.getNumBeats();
}

bool ClickScheduler::canSchedule (const HostTransportState& state, double sampleRate) const noexcept
{
    return state.bpm > 0.0 && sampleRate > 0.0 && getBarLength (state) > 0.0;
}

bool ClickScheduler::wasPlayedInPreviousBlock (double eventPpq, double sampleRate) const noexcept
{
    // The very placement the previous block made, so a slot on the boundary belongs to exactly one block.
    const auto sample = scheduling::getSamplePositionInBlock (eventPpq, previousBlock.startPpq,
                                                              previousBlock.secondsPerQuarter, sampleRate);
    return sample < (double) previousBlock.numSamples;
}

//==============================================================================
void ClickScheduler::scheduleBlock (const HostTransportState& state, const HostPositionTracker::ReferenceGrid& grid,
                                    int numSamples, double sampleRate)
{
    eventCount = 0;
    const auto barLength = getBarLength (state);

    if (canSchedule (state, sampleRate))
    {
        const auto blockStart = state.ppqPosition;
        const auto blockEnd = blockStart + numSamples / sampleRate * state.bpm / secondsPerMinute;

        // Slots the previous block did not play and that lie before this block's start fell into a gap; when
        // the gap is no wider than a host's reports may be rounded they still sound, on the first sample.
        continuesPreviousBlock = previousBlock.valid;
        const auto previousEnd = previousBlock.startPpq + previousBlock.numSamples / sampleRate / previousBlock.secondsPerQuarter;
        catchUpMissedSlots = continuesPreviousBlock && blockStart - previousEnd <= scheduling::coarsestReportStepPpq;

        // Double time changes at the first (pocket-shifted) bar line at or after the block that asked for it.
        const auto requested = settings.getDoubleTimeEnabled();
        auto active = doubleTimeActive;

        if (requested == active)
        {
            doubleTimeSwitchPending = false;
        }
        else
        {
            const auto pocketPpq = tandrel::clampGlobalTimingOffsetMs (settings.getPocketOffsetMs()) / 1000.0
                                 * state.bpm / secondsPerMinute;

            if (doubleTimeSwitchPending && pendingDoubleTime == requested)
            {
                doubleTimeSwitchPpq = doubleTimeBoundaryPpq + pocketPpq;
            }
            else
            {
                // The grid the clicks are placed on, which after a meter change may differ from the host's bar start.
                const auto reference = grid.valid ? grid.barStartPpq
                                                  : HostPositionTracker::computeReferenceBarStart (state, planCache.getNumBeats());
                doubleTimeBoundaryPpq = tandrel::nextMeasureBoundaryPpq (blockStart, reference, barLength, pocketPpq);
                pendingDoubleTime = requested;
                doubleTimeSwitchPending = true;
                doubleTimeSwitchPpq = doubleTimeBoundaryPpq + pocketPpq;
            }

            if (blockStart >= doubleTimeSwitchPpq)
            {
                active = pendingDoubleTime;
                doubleTimeActive = active;
                doubleTimeSwitchPending = false;
            }
        }

        SlotGrid slots;
        auto frontierHolds = false;

        if (doubleTimeSwitchPending && doubleTimeSwitchPpq < blockEnd)
        {
            appendSegmentEvents (makeSlotGrid (state, grid, active), blockStart, doubleTimeSwitchPpq, blockStart, numSamples, sampleRate);
            active = pendingDoubleTime;
            doubleTimeActive = active;
            doubleTimeSwitchPending = false;
            slots = makeSlotGrid (state, grid, active);
            appendSegmentEvents (slots, doubleTimeSwitchPpq, blockEnd, blockStart, numSamples, sampleRate);
        }
        else
        {
            slots = makeSlotGrid (state, grid, active);
            frontierHolds = continuesBeforeNextSlot (slots, blockStart, numSamples, sampleRate);

            if (! frontierHolds)
                appendSegmentEvents (slots, blockStart, blockEnd, blockStart, numSamples, sampleRate);
        }

        std::sort (events.begin(), events.begin() + eventCount,
                   [] (const ScheduledSlotEvent& a, const ScheduledSlotEvent& b) { return a.sampleOffset < b.sampleOffset; });

        if (! frontierHolds)
            previousBlock.frontier = findSlotFrontier (slots, blockStart, numSamples, sampleRate);

        previousBlock.valid = true;
        previousBlock.startPpq = blockStart;
        previousBlock.secondsPerQuarter = secondsPerMinute / (state.hasTempo ? state.bpm : fallbackBpm);
        previousBlock.numSamples = numSamples;
    }
    else
    {
        previousBlock.valid = false;
    }
}

ClickScheduler::SlotGrid ClickScheduler::makeSlotGrid (const HostTransportState& state, const HostPositionTracker::ReferenceGrid& grid,
                                                       bool doubleTime)
{
    SlotGrid slots;
    const auto quarterNotesPerBeat = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator);
    slots.barLength = quarterNotesPerBeat * planCache.getNumBeats() / (doubleTime ? 2.0 : 1.0);

    if (! grid.valid || ! (slots.barLength > 0.0))
        return slots;

    slots.barStartPpq = grid.barStartPpq;
    slots.tempo = state.hasTempo ? state.bpm : fallbackBpm;
    slots.secondsPerQuarter = secondsPerMinute / slots.tempo;
    const auto pocketMs = tandrel::clampGlobalTimingOffsetMs (settings.getPocketOffsetMs());
    slots.pocketPpq = pocketMs / 1000.0 * slots.tempo / secondsPerMinute;

    slots.plan = &planCache.getPlan (doubleTime, doubleTime ? slots.tempo * 2.0 : slots.tempo, quarterNotesPerBeat, pocketMs,
                                     tandrel::clampSwingAmount (settings.getSwingAmount()));
    slots.planRevision = planCache.getPlanRevision (doubleTime);
    return slots;
}

double ClickScheduler::SlotGrid::getSlotPpq (double bar, const SlotPlaybackEvent& slot) const noexcept
{
    // The undoubled tempo: in double time the pattern's beats are half as long in quarter notes.
    const auto barStart = bar * barLength + barStartPpq;
    return slot.timeSeconds * tempo / secondsPerMinute + barStart;
}

bool ClickScheduler::continuesBeforeNextSlot (const SlotGrid& slots, double blockStartPpq, int numSamples,
                                              double sampleRate) const noexcept
{
    const auto& frontier = previousBlock.frontier;

    if (! previousBlock.valid || ! frontier.valid || slots.plan == nullptr || frontier.planRevision != slots.planRevision
        || frontier.barStartPpq != slots.barStartPpq || frontier.barLength != slots.barLength
        || frontier.secondsPerQuarter != slots.secondsPerQuarter || frontier.sampleRate != sampleRate)
        return false;

    if (frontier.empty)
        return true;

    // Every slot before the next one lies in the previous block or before it, so it counts as played;
    // the next one and every later one land at or after this block's end. The last passed slot still
    // before this block's end means none of the earlier ones moved past it either (a position that
    // stepped back).
    const auto toSample = [&] (double ppq)
    { return scheduling::getSamplePositionInBlock (ppq, blockStartPpq, slots.secondsPerQuarter, sampleRate); };

    return toSample (frontier.lastPassedPpq) < (double) numSamples && toSample (frontier.nextPpq) >= (double) numSamples;
}

ClickScheduler::SlotFrontier ClickScheduler::findSlotFrontier (const SlotGrid& slots, double blockStartPpq, int numSamples,
                                                               double sampleRate) noexcept
{
    SlotFrontier frontier;

    if (slots.plan == nullptr || ! (sampleRate > 0.0))
        return frontier;

    frontier.planRevision = slots.planRevision;
    frontier.barStartPpq = slots.barStartPpq;
    frontier.barLength = slots.barLength;
    frontier.secondsPerQuarter = slots.secondsPerQuarter;
    frontier.sampleRate = sampleRate;

    const auto& planSlots = slots.plan->slotEvents;

    if (planSlots.empty())
    {
        frontier.valid = frontier.empty = true;
        return frontier;
    }

    // How far from its bar's start a slot may lie (the pocket and swing move them), so that the bars
    // searched hold the last slot before the block's end and the first after it, with room to spare.
    auto earliestOffset = std::numeric_limits<double>::max();
    auto latestOffset = std::numeric_limits<double>::lowest();

    for (const auto& slot : planSlots)
    {
        const auto offset = slots.getSlotPpq (0.0, slot) - slots.barStartPpq;
        earliestOffset = std::min (earliestOffset, offset);
        latestOffset = std::max (latestOffset, offset);
    }

    const auto blockEndPpq = blockStartPpq + numSamples / (slots.secondsPerQuarter * sampleRate);
    const auto firstBar = std::floor ((blockEndPpq - slots.barStartPpq - latestOffset) / slots.barLength) - 3.0;
    const auto lastBar = std::floor ((blockEndPpq - slots.barStartPpq - earliestOffset) / slots.barLength) + 3.0;

    if (! std::isfinite (firstBar) || ! std::isfinite (lastBar) || ! (lastBar - firstBar <= scheduling::maxBarsPerSegment))
        return frontier;

    auto foundNext = false, foundLastPassed = false;

    for (auto bar = firstBar; bar <= lastBar; bar += 1.0)
    {
        for (const auto& slot : planSlots)
        {
            const auto ppq = slots.getSlotPpq (bar, slot);
            const auto sample = scheduling::getSamplePositionInBlock (ppq, blockStartPpq, slots.secondsPerQuarter, sampleRate);

            if (sample >= (double) numSamples && (! foundNext || ppq < frontier.nextPpq))
            {
                frontier.nextPpq = ppq;
                foundNext = true;
            }
        }
    }

    if (! foundNext)
        return frontier;

    for (auto bar = firstBar; bar <= lastBar; bar += 1.0)
    {
        for (const auto& slot : planSlots)
        {
            const auto ppq = slots.getSlotPpq (bar, slot);

            if (ppq < frontier.nextPpq && (! foundLastPassed || ppq > frontier.lastPassedPpq))
            {
                frontier.lastPassedPpq = ppq;
                foundLastPassed = true;
            }
        }
    }

    frontier.valid = foundLastPassed && std::isfinite (frontier.nextPpq) && std::isfinite (frontier.lastPassedPpq);
    return frontier;
}

void ClickScheduler::appendSegmentEvents (const SlotGrid& slots, double segmentStartPpq, double segmentEndPpq,
                                          double blockStartPpq, int numSamples, double sampleRate)
{
    if (! (segmentStartPpq < segmentEndPpq) || slots.plan == nullptr)
        return;

    const auto barLength = slots.barLength;
    const auto secondsPerQuarter = slots.secondsPerQuarter;
    const auto pocketPpq = slots.pocketPpq;

    // One bar either side of the segment, widened by the pocket: at a fast tempo with short bars the pocket
    // can carry clicks further than one bar.
    const auto firstBar = std::floor ((segmentStartPpq - slots.barStartPpq - std::max (pocketPpq, 0.0)) / barLength) - 1.0;
    auto lastBar = std::floor ((segmentEndPpq - slots.barStartPpq - std::min (pocketPpq, 0.0)) / barLength) + 1.0;

    if (! std::isfinite (firstBar) || ! std::isfinite (lastBar) || firstBar > lastBar || eventCount >= maxEventsPerBlock)
        return;

    lastBar = std::min (lastBar, firstBar + scheduling::maxBarsPerSegment);

    // Membership is decided on the sample grid: a click belongs to the sample nearest (ppq - block start) * rate,
    // and to this segment when that sample lies in the segment's samples.
    const auto toSample = [&] (double ppq)
    {
        return juce::jlimit (0.0, (double) numSamples,
                             scheduling::getSamplePositionInBlock (ppq, blockStartPpq, secondsPerQuarter, sampleRate));
    };

    const auto firstSample = toSample (segmentStartPpq);
    const auto endSample = toSample (segmentEndPpq);
    const auto& plan = *slots.plan;

    for (auto bar = firstBar; bar <= lastBar && eventCount < maxEventsPerBlock; bar += 1.0)
    {
        for (const auto& slot : plan.slotEvents)
        {
            if (eventCount >= maxEventsPerBlock)
                break;

            const auto eventPpq = slots.getSlotPpq (bar, slot);
            auto sample = scheduling::getSamplePositionInBlock (eventPpq, blockStartPpq, secondsPerQuarter, sampleRate);

            if (continuesPreviousBlock)
            {
                if (wasPlayedInPreviousBlock (eventPpq, sampleRate))
                    continue;

                if (sample < 0.0 && catchUpMissedSlots && segmentStartPpq <= blockStartPpq)
                    sample = 0.0;
            }

            if (! (sample >= firstSample && sample < endSample))
                continue;

            auto& event = events[(size_t) eventCount++];
            event.sampleOffset = (int) sample;
            event.beatIndex = slot.beatIndex;
            event.slotIndex = slot.slotIndex;
            event.sound = slot.sound;
            event.audible = slot.sound != tandrel::SubdivisionSound::off && ! plan.muted;
        }
    }
}

} // namespace tandrel
