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
    /** Far below any distance between two slots, far above the rounding of a place computed in two ways. */
    constexpr double samePlacePpq = 1.0e-7;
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
    carried = {};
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
    const auto sample = scheduling::getSamplePositionOnCurve (eventPpq, previousBlock.startPpq,
                                                              previousBlock.secondsPerQuarter, sampleRate, previousBlock.curve);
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
        blockCurve = { state.curveRatePerSample, state.curveRatePerQuarter };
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

        // The blocks just after a tempo change place the slots from before it by the grid they belong to. Such a
        // block never continues before the next slot (the frontier's tempo or build differs), so a block
        // that does costs no more for it; the plan cache keeps the plan a new tempo replaced.
        const auto afterTempoChange = [&] (const SlotGrid& slots)
        {
            return continuesPreviousBlock && slots.plan != nullptr
                && (slots.secondsPerQuarter != previousBlock.secondsPerQuarter || carried.active);
        };

        SlotGrid slots;
        auto frontierHolds = false;

        if (doubleTimeSwitchPending && doubleTimeSwitchPpq < blockEnd)
        {
            const auto before = makeSlotGrid (state, grid, active);

            if (afterTempoChange (before))
                beginBlockAfterTempoChange (blockStart, previousEnd, before.secondsPerQuarter, numSamples, sampleRate);

            appendSegmentEvents (before, blockStart, doubleTimeSwitchPpq, blockStart, numSamples, sampleRate);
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
            {
                if (afterTempoChange (slots))
                    beginBlockAfterTempoChange (blockStart, previousEnd, slots.secondsPerQuarter, numSamples, sampleRate);

                appendSegmentEvents (slots, blockStart, blockEnd, blockStart, numSamples, sampleRate);
            }
        }

        std::sort (events.begin(), events.begin() + eventCount,
                   [] (const ScheduledSlotEvent& a, const ScheduledSlotEvent& b) { return a.sampleOffset < b.sampleOffset; });

        if (! frontierHolds)
        {
            previousBlock.frontier = findSlotFrontier (slots, blockStart, numSamples, sampleRate);

            // The frontier of one grid says nothing about slots placed by two: no plan has build 0, so the next
            // block goes through them.
            if (carried.active)
            {
                carryingBlockPlanRevision = previousBlock.frontier.planRevision;
                previousBlock.frontier.planRevision = 0;
            }
        }

        previousBlock.valid = true;
        previousBlock.startPpq = blockStart;
        previousBlock.secondsPerQuarter = secondsPerMinute / (state.hasTempo ? state.bpm : fallbackBpm);
        previousBlock.numSamples = numSamples;
        previousBlock.curve = blockCurve;
    }
    else
    {
        forgetPreviousBlock();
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

bool ClickScheduler::SlotGrid::findBarsAroundBlockEnd (double blockEndPpq, double& firstBar, double& lastBar) const noexcept
{
    if (plan == nullptr || plan->slotEvents.empty())
        return false;

    // How far from its bar's start a slot may lie (the pocket and swing move them).
    auto earliestOffset = std::numeric_limits<double>::max();
    auto latestOffset = std::numeric_limits<double>::lowest();

    for (const auto& slot : plan->slotEvents)
    {
        const auto offset = getSlotPpq (0.0, slot) - barStartPpq;
        earliestOffset = std::min (earliestOffset, offset);
        latestOffset = std::max (latestOffset, offset);
    }

    firstBar = std::floor ((blockEndPpq - barStartPpq - latestOffset) / barLength) - 3.0;
    lastBar = std::floor ((blockEndPpq - barStartPpq - earliestOffset) / barLength) + 3.0;
    return std::isfinite (firstBar) && std::isfinite (lastBar) && lastBar - firstBar <= scheduling::maxBarsPerSegment;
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
    { return scheduling::getSamplePositionOnCurve (ppq, blockStartPpq, slots.secondsPerQuarter, sampleRate, blockCurve); };

    return toSample (frontier.lastPassedPpq) < (double) numSamples && toSample (frontier.nextPpq) >= (double) numSamples;
}

ClickScheduler::SlotFrontier ClickScheduler::findSlotFrontier (const SlotGrid& slots, double blockStartPpq, int numSamples,
                                                               double sampleRate) const noexcept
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

    const auto blockEndPpq = blockStartPpq + numSamples / (slots.secondsPerQuarter * sampleRate);
    const auto curveEndPpq = scheduling::getCurveEndPpq (blockStartPpq, numSamples, blockCurve);
    double firstBar = 0.0, lastBar = 0.0;

    if (! slots.findBarsAroundBlockEnd (blockEndPpq, firstBar, lastBar))
        return frontier;

    auto foundNext = false, foundLastPassed = false;

    for (auto bar = firstBar; bar <= lastBar; bar += 1.0)
    {
        for (const auto& slot : planSlots)
        {
            const auto ppq = slots.getSlotPpq (bar, slot);

            if ((! foundNext || ppq < frontier.nextPpq)
                && scheduling::isPlacedAtOrAfterEnd (ppq, blockStartPpq, slots.secondsPerQuarter, sampleRate, numSamples, blockCurve,
                                                     curveEndPpq))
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
    if (carried.active)
    {
        appendSegmentEventsAfterChange (slots, segmentStartPpq, segmentEndPpq, blockStartPpq, numSamples, sampleRate);
        return;
    }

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
                             scheduling::getSamplePositionOnCurve (ppq, blockStartPpq, secondsPerQuarter, sampleRate, blockCurve));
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
            auto sample = scheduling::getSamplePositionOnCurve (eventPpq, blockStartPpq, secondsPerQuarter, sampleRate, blockCurve);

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

//==============================================================================
bool ClickScheduler::SlotIdentity::comesAtOrBefore (const SlotIdentity& other) const noexcept
{
    if (barStartPpq < other.barStartPpq - samePlacePpq)
        return true;

    if (barStartPpq > other.barStartPpq + samePlacePpq)
        return false;

    return beatIndex < other.beatIndex || (beatIndex == other.beatIndex && slotIndex <= other.slotIndex);
}

void ClickScheduler::beginBlockAfterTempoChange (double blockStartPpq, double previousEndPpq, double secondsPerQuarter,
                                                 int numSamples, double sampleRate)
{
    if (secondsPerQuarter != previousBlock.secondsPerQuarter)
    {
        // A host that changed tempo inside its last block starts this one where the new tempo took it.
        const auto tempoChangeGapPpq = std::abs (1.0 / secondsPerQuarter - 1.0 / previousBlock.secondsPerQuarter)
                                     * previousBlock.numSamples / sampleRate;
        catchUpMissedSlots = blockStartPpq - previousEndPpq <= scheduling::coarsestReportStepPpq + tempoChangeGapPpq;
        carryGridAcrossTempoChange (blockStartPpq, sampleRate);
    }
    else if (needsCarriedGrid (sampleRate))
    {
        playedUpTo = passedInBlock;
    }
    else
    {
        // Positions tell what the last block played again: the carried slots have all sounded, and every
        // slot counted as played lies before the last block's end by this grid too.
        carried.active = false;
    }

    if (! carried.active)
        return;

    passedInBlock = playedUpTo;
    playedSlotLiesAhead = false;
    appendCarriedEvents (blockStartPpq, secondsPerQuarter, numSamples, sampleRate);
}

bool ClickScheduler::needsCarriedGrid (double sampleRate) const noexcept
{
    // The latest carried slot sounds the pocket after the change; a slot that sounded early, before the change,
    // may lie ahead of the last block's end by the new grid.
    const auto anchorSample = (carried.anchorPpq - previousBlock.startPpq) * previousBlock.secondsPerQuarter * sampleRate;
    const auto latePocketSamples = std::max ({ 0.0, carried.slots.pocketPpq * carried.slots.secondsPerQuarter,
                                               currentPocketSeconds }) * sampleRate;

    return playedSlotLiesAhead || anchorSample + latePocketSamples + 1.0 >= (double) previousBlock.numSamples;
}

void ClickScheduler::carryGridAcrossTempoChange (double blockStartPpq, double sampleRate)
{
    // Without the previous grid nothing can be carried: the block places every slot by its own tempo.
    const auto previousBlockCarried = carried.active;
    carried.active = false;
    const auto& frontier = previousBlock.frontier;

    if (! frontier.valid || frontier.empty || ! (frontier.secondsPerQuarter > 0.0))
        return;

    // The previous block's grid is the frontier's: a block that skipped its slots kept the grid of the
    // block that found the frontier. Its plan is copied aside (the cache kept it when the new tempo rebuilt it).
    const auto planRevision = previousBlockCarried ? carryingBlockPlanRevision : frontier.planRevision;
    const auto* plan = planCache.keepPlan (planRevision);

    if (plan == nullptr)
        return;

    SlotGrid previous;
    previous.plan = plan;
    previous.planRevision = planRevision;
    previous.barStartPpq = frontier.barStartPpq;
    previous.barLength = frontier.barLength;
    previous.secondsPerQuarter = frontier.secondsPerQuarter;
    previous.tempo = secondsPerMinute / frontier.secondsPerQuarter;
    previous.pocketPpq = tandrel::clampGlobalTimingOffsetMs (planCache.getKeptPocketOffsetMs()) / 1000.0
                       * previous.tempo / secondsPerMinute;

    // A previous block that itself placed slots by two grids said what it played; any other placed them
    // all by its grid.
    if (previousBlockCarried)
        playedUpTo = passedInBlock;
    else if (! findLastPassedSlot (previous, previousBlock.startPpq, previousBlock.numSamples, sampleRate, previousBlock.curve,
                                   playedUpTo))
        return;

    carried.slots = previous;
    anchorCarriedGrid (previous, blockStartPpq);
    carried.active = true;
}

bool ClickScheduler::findLastPassedSlot (const SlotGrid& slots, double blockStartPpq, int numSamples, double sampleRate,
                                         const scheduling::TempoCurve& curve,
                                         SlotIdentity& lastPassed) const noexcept
{
    const auto& planSlots = slots.plan->slotEvents;

    if (planSlots.empty() || ! (slots.barLength > 0.0))
        return false;

    const auto blockEndPpq = blockStartPpq + numSamples / (slots.secondsPerQuarter * sampleRate);
    const auto curveEndPpq = scheduling::getCurveEndPpq (blockStartPpq, numSamples, curve);
    double firstBar = 0.0, lastBar = 0.0;

    if (! slots.findBarsAroundBlockEnd (blockEndPpq, firstBar, lastBar))
        return false;

    auto found = false;

    for (auto bar = firstBar; bar <= lastBar; bar += 1.0)
    {
        for (const auto& slot : planSlots)
        {
            const auto ppq = slots.getSlotPpq (bar, slot);

            if (scheduling::isPlacedAtOrAfterEnd (ppq, blockStartPpq, slots.secondsPerQuarter, sampleRate, numSamples, curve, curveEndPpq))
                continue;

            const SlotIdentity identity { bar * slots.barLength + slots.barStartPpq, slot.beatIndex, slot.slotIndex };

            if (! found || ! identity.comesAtOrBefore (lastPassed))
                lastPassed = identity;

            found = true;
        }
    }

    return found;
}

void ClickScheduler::anchorCarriedGrid (const SlotGrid& slots, double blockStartPpq) noexcept
{
    // Tempo changes at a bar line; a host that rounds its position may report the line a tick early or late.
    carried.anchorPpq = blockStartPpq;
    const auto barLine = slots.barStartPpq + std::round ((blockStartPpq - slots.barStartPpq) / slots.barLength) * slots.barLength;

    if (std::isfinite (barLine) && std::abs (barLine - blockStartPpq) <= scheduling::positionJitterPpq)
        carried.anchorPpq = barLine;
}

void ClickScheduler::noteSlotPassed (const SlotIdentity& slot) noexcept
{
    if (! slot.comesAtOrBefore (passedInBlock))
        passedInBlock = slot;
}

void ClickScheduler::appendCarriedEvents (double blockStartPpq, double secondsPerQuarter, int numSamples, double sampleRate)
{
    const auto& slots = carried.slots;
    const auto anchor = carried.anchorPpq;

    // Only slots placed before the change, in the bars the pocket can carry across it.
    const auto lastBar = std::floor ((anchor - slots.barStartPpq) / slots.barLength);
    const auto firstBar = lastBar - 1.0 - std::ceil (std::max (slots.pocketPpq, 0.0) / slots.barLength);

    if (! std::isfinite (firstBar) || ! std::isfinite (lastBar) || ! (lastBar - firstBar <= scheduling::maxBarsPerSegment))
        return;

    // The change sounds where this block's tempo puts it; a carried slot as far after the change as its own
    // grid puts it.
    const auto anchorSeconds = (anchor - blockStartPpq) * secondsPerQuarter;

    for (auto bar = firstBar; bar <= lastBar && eventCount < maxEventsPerBlock; bar += 1.0)
    {
        for (const auto& slot : slots.plan->slotEvents)
        {
            if (eventCount >= maxEventsPerBlock)
                break;

            const auto eventPpq = slots.getSlotPpq (bar, slot);

            if (! (eventPpq - slots.pocketPpq < anchor - samePlacePpq))
                continue;

            const SlotIdentity identity { bar * slots.barLength + slots.barStartPpq, slot.beatIndex, slot.slotIndex };

            if (identity.comesAtOrBefore (playedUpTo))
                continue;

            auto sample = std::floor ((anchorSeconds + (eventPpq - anchor) * slots.secondsPerQuarter) * sampleRate + 0.5);

            if (sample < 0.0 && catchUpMissedSlots)
                sample = 0.0;

            if (! (sample < (double) numSamples))
                continue;

            noteSlotPassed (identity);

            if (sample < 0.0)
                continue;

            auto& event = events[(size_t) eventCount++];
            event.sampleOffset = (int) sample;
            event.beatIndex = slot.beatIndex;
            event.slotIndex = slot.slotIndex;
            event.sound = slot.sound;
            event.audible = slot.sound != tandrel::SubdivisionSound::off && ! slots.plan->muted;
        }
    }
}

void ClickScheduler::appendSegmentEventsAfterChange (const SlotGrid& slots, double segmentStartPpq, double segmentEndPpq,
                                                     double blockStartPpq, int numSamples, double sampleRate)
{
    if (! (segmentStartPpq < segmentEndPpq) || slots.plan == nullptr)
        return;

    const auto barLength = slots.barLength;
    const auto pocketPpq = slots.pocketPpq;
    currentPocketSeconds = pocketPpq * slots.secondsPerQuarter;
    const auto firstBar = std::floor ((segmentStartPpq - slots.barStartPpq - std::max (pocketPpq, 0.0)) / barLength) - 1.0;
    auto lastBar = std::floor ((segmentEndPpq - slots.barStartPpq - std::min (pocketPpq, 0.0)) / barLength) + 1.0;

    if (! std::isfinite (firstBar) || ! std::isfinite (lastBar) || firstBar > lastBar || eventCount >= maxEventsPerBlock)
        return;

    lastBar = std::min (lastBar, firstBar + scheduling::maxBarsPerSegment);

    const auto toSample = [&] (double ppq)
    {
        return juce::jlimit (0.0, (double) numSamples,
                             scheduling::getSamplePositionOnCurve (ppq, blockStartPpq, slots.secondsPerQuarter, sampleRate, blockCurve));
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

            // The slots placed before the change are the carried grid's.
            if (eventPpq - pocketPpq < carried.anchorPpq - samePlacePpq)
                continue;

            const SlotIdentity identity { bar * barLength + slots.barStartPpq, slot.beatIndex, slot.slotIndex };
            auto sample = scheduling::getSamplePositionOnCurve (eventPpq, blockStartPpq, slots.secondsPerQuarter, sampleRate, blockCurve);

            if (identity.comesAtOrBefore (playedUpTo))
            {
                // Sounded before the change, early by the pocket, where the old tempo put it: this grid puts it
                // later, so blocks must go on telling slots apart by identity until it has passed here too.
                if (sample >= (double) numSamples)
                    playedSlotLiesAhead = true;

                continue;
            }

            if (sample < 0.0 && catchUpMissedSlots && segmentStartPpq <= blockStartPpq)
                sample = 0.0;

            if (! (sample < endSample))
                continue;

            noteSlotPassed (identity);

            if (! (sample >= firstSample))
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
