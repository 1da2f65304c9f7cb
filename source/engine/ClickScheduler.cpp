#include "engine/ClickScheduler.h"
#include "engine/ClickScheduling.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{

namespace
{
    constexpr double secondsPerMinute = 60.0;
    /** The tempo a segment assumes when the host gave none (the gate lets no such block sound). */
    constexpr double fallbackBpm = 120.0;
} // namespace

ClickScheduler::ClickScheduler (const ClickSettings& settingsToRead, std::atomic<bool>& doubleTimeActiveToPublish)
    : settings (settingsToRead), doubleTimeActive (doubleTimeActiveToPublish)
{
}

void ClickScheduler::reset()
{
    doubleTimeActive.store (settings.getDoubleTimeEnabled());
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
    doubleTimeActive.store (settings.getDoubleTimeEnabled());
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
        // the gap is no wider than rounding they still sound, on the first sample.
        continuesPreviousBlock = previousBlock.valid;
        const auto previousEnd = previousBlock.startPpq + previousBlock.numSamples / sampleRate / previousBlock.secondsPerQuarter;
        catchUpMissedSlots = continuesPreviousBlock && blockStart - previousEnd <= scheduling::positionJitterPpq;

        // Double time changes at the first (pocket-shifted) bar line at or after the block that asked for it.
        const auto requested = settings.getDoubleTimeEnabled();
        auto active = doubleTimeActive.load();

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
                doubleTimeActive.store (active);
                doubleTimeSwitchPending = false;
            }
        }

        if (doubleTimeSwitchPending && doubleTimeSwitchPpq < blockEnd)
        {
            appendSegmentEvents (state, grid, blockStart, doubleTimeSwitchPpq, blockStart, active, numSamples, sampleRate);
            active = pendingDoubleTime;
            doubleTimeActive.store (active);
            doubleTimeSwitchPending = false;
            appendSegmentEvents (state, grid, doubleTimeSwitchPpq, blockEnd, blockStart, active, numSamples, sampleRate);
        }
        else
        {
            appendSegmentEvents (state, grid, blockStart, blockEnd, blockStart, active, numSamples, sampleRate);
        }

        std::sort (events.begin(), events.begin() + eventCount,
                   [] (const ScheduledSlotEvent& a, const ScheduledSlotEvent& b) { return a.sampleOffset < b.sampleOffset; });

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

void ClickScheduler::appendSegmentEvents (const HostTransportState& state, const HostPositionTracker::ReferenceGrid& grid,
                                          double segmentStartPpq, double segmentEndPpq, double blockStartPpq,
                                          bool doubleTime, int numSamples, double sampleRate)
{
    if (! (segmentStartPpq < segmentEndPpq) || ! grid.valid)
        return;

    const auto quarterNotesPerBeat = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator);
    const auto barLength = quarterNotesPerBeat * planCache.getNumBeats() / (doubleTime ? 2.0 : 1.0);

    if (! (barLength > 0.0))
        return;

    const auto tempo = state.hasTempo ? state.bpm : fallbackBpm;
    const auto secondsPerQuarter = secondsPerMinute / tempo;
    const auto pocketMs = tandrel::clampGlobalTimingOffsetMs (settings.getPocketOffsetMs());
    const auto pocketPpq = pocketMs / 1000.0 * tempo / secondsPerMinute;

    // One bar either side of the segment, widened by the pocket: at a fast tempo with short bars the pocket
    // can carry clicks further than one bar.
    const auto firstBar = std::floor ((segmentStartPpq - grid.barStartPpq - std::max (pocketPpq, 0.0)) / barLength) - 1.0;
    auto lastBar = std::floor ((segmentEndPpq - grid.barStartPpq - std::min (pocketPpq, 0.0)) / barLength) + 1.0;

    if (! std::isfinite (firstBar) || ! std::isfinite (lastBar) || firstBar > lastBar || eventCount >= maxEventsPerBlock)
        return;

    lastBar = std::min (lastBar, firstBar + scheduling::maxBarsPerSegment);

    // Membership is decided on the sample grid: a click belongs to the sample floor ((ppq - block start) * rate),
    // and to this segment when that sample lies in the segment's samples.
    const auto toSample = [&] (double ppq)
    {
        return juce::jlimit (0.0, (double) numSamples,
                             scheduling::getSamplePositionInBlock (ppq, blockStartPpq, secondsPerQuarter, sampleRate));
    };

    const auto firstSample = toSample (segmentStartPpq);
    const auto endSample = toSample (segmentEndPpq);

    const auto& plan = planCache.getPlan (doubleTime, doubleTime ? tempo * 2.0 : tempo, quarterNotesPerBeat, pocketMs,
                                          tandrel::clampSwingAmount (settings.getSwingAmount()));

    for (auto bar = firstBar; bar <= lastBar && eventCount < maxEventsPerBlock; bar += 1.0)
    {
        const auto barStart = bar * barLength + grid.barStartPpq;

        for (const auto& slot : plan.slotEvents)
        {
            if (eventCount >= maxEventsPerBlock)
                break;

            // The undoubled tempo: in double time the pattern's beats are half as long in quarter notes.
            const auto eventPpq = slot.timeSeconds * tempo / secondsPerMinute + barStart;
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
