#pragma once

#include "engine/timing/BarPlanCache.h"
#include "engine/settings/ClickSettings.h"
#include "engine/timing/HostPositionTracker.h"
#include "engine/timing/ScheduledSlotEvent.h"

#include <atomic>
#include <memory>

namespace tandrel
{

//==============================================================================
/**
    Decides which slots of the pattern sound in a block, and on which sample: splits the block
    where double time switches (at the first pocket-shifted bar line after it was asked for),
    takes each segment's bar plan from the plan cache and lists the slots that land in it.

    A block that follows the previous one without a reset never plays a slot again that the
    previous block played: a host position that steps back by part of a rounding tick overlaps
    the two blocks. A slot that fell into a gap no wider than rounding (a position that stepped
    forward) sounds on the block's first sample instead of not at all.

    A tempo change (a block whose tempo differs from the last one's) moves no click that belongs before
    it: the slots whose place in the bar (before the pocket) lies before the change keep the grid they
    were planned on, its tempo, plan and pocket, anchored at the change, so a late pocket carries them
    across it exactly where their own bar's tempo puts them. Only the slots placed at or after the change
    follow the new tempo. Which slots have sounded is then told by the slots themselves (their bar and
    place in it), not by positions the new tempo would give them, so none plays twice or is lost. A slot
    placed after the change whose early pocket makes it sound before the change cannot be known in time:
    it sounds where the tempo before the change puts it, if that is still before the change; otherwise on
    the first sample of the block at the change. A host block that straddles the change is placed at its
    reported tempo throughout; the next block's start, wherever the host puts it, is taken as the change.

    Most blocks hold no slot at all, so each block remembers the last slot it played or passed
    and the first it did not: a block that continues it on the same grid and ends before that
    next slot is known to be empty after a few comparisons, without going through the bar's slots.

    Audio thread only, apart from the double-time state it publishes.
*/
class ClickScheduler
{
public:
    /** Reads swing, pocket and the requested double time from the settings. */
    explicit ClickScheduler (const ClickSettings& settings);

    /** The double time the scheduler plays (a requested switch waits for the bar line). */
    bool isDoubleTimeActive() const noexcept { return doubleTimeActive; }

    /** Forgets the events, any pending double-time switch and reserves the plan cache. */
    void reset();

    /** Plays the requested double time from now on, dropping a switch that waited for a bar line. */
    void snapDoubleTime() noexcept;

    /** Takes this block's pattern snapshot; the cache refits it only when it or the signature changed. */
    void updatePattern (const std::shared_ptr<const BeatPattern>& stored, TimeSignature signature);
    int getNumBeats() const noexcept { return planCache.getNumBeats(); }

    /** Whether the state describes a bar grid at all (a tempo, a rate, a bar of some length). */
    bool canSchedule (const HostTransportState& state, double sampleRate) const noexcept;

    /** Lists the slots of the block that starts at the state's position, in offset order. */
    void scheduleBlock (const HostTransportState& state, const HostPositionTracker::ReferenceGrid& grid,
                        int numSamples, double sampleRate);

    /** The host relocated, looped or stopped: the next block owes nothing to the last one. */
    void forgetPreviousBlock() noexcept
    {
        previousBlock.valid = false;
        carried.active = false;
    }

    void clearEvents() noexcept { eventCount = 0; }
    const ScheduledEvents& getEvents() const noexcept { return events; }
    int getNumEvents() const noexcept { return eventCount; }

private:
    /** Where the slots of one double-time state lie: every bar of the grid plays the same plan. */
    struct SlotGrid
    {
        /** Null when there is no bar grid to place slots on. */
        const BarPlaybackPlan* plan = nullptr;
        uint64_t planRevision = 0;
        double barStartPpq = 0.0;
        double barLength = 0.0;
        double tempo = 0.0;
        double secondsPerQuarter = 0.0;
        double pocketPpq = 0.0;

        double getSlotPpq (double bar, const SlotPlaybackEvent& slot) const noexcept;

        /** The bars (first and last, relative to barStartPpq) that hold the last slot placed before a block's end and
            the first at or after it, with room to spare: the pocket and swing move slots off their beats. False
            when the plan has no slots or the bars cannot be counted. */
        bool findBarsAroundBlockEnd (double blockEndPpq, double& firstBar, double& lastBar) const noexcept;
    };

    /** The slots nearest the end of a block, in one slot grid: the last one placed before the end
        (played or passed) and the first one placed at or after it. */
    struct SlotFrontier
    {
        bool valid = false;
        /** The plan has no slots: no block of this grid holds one. */
        bool empty = false;
        uint64_t planRevision = 0;
        double barStartPpq = 0.0;
        double barLength = 0.0;
        double secondsPerQuarter = 0.0;
        double sampleRate = 0.0;
        double lastPassedPpq = 0.0;
        double nextPpq = 0.0;
    };

    /** A slot told apart from every other: the bar it belongs to and its beat and slot in that bar. Slots of one
        grid sound in this order; across a tempo change too, as long as the bar starts stay where they were. */
    struct SlotIdentity
    {
        double barStartPpq = 0.0;
        int beatIndex = 0;
        int slotIndex = 0;

        bool comesAtOrBefore (const SlotIdentity& other) const noexcept;
    };

    /** The grid of the blocks before a tempo change, kept for the slots placed before the change while the
        pocket may still carry one of them past it. */
    struct CarriedGrid
    {
        bool active = false;
        SlotGrid slots;
        double anchorPpq = 0.0;
    };

    /** Where the last block started and how its slots were placed, to tell which slots it played. */
    struct PlayedBlock
    {
        bool valid = false;
        double startPpq = 0.0;
        double secondsPerQuarter = 0.0;
        int numSamples = 0;
        scheduling::TempoCurve curve;
        SlotFrontier frontier;
    };

    double getBarLength (const HostTransportState& state) const noexcept;
    SlotGrid makeSlotGrid (const HostTransportState& state, const HostPositionTracker::ReferenceGrid& grid, bool doubleTime);
    bool wasPlayedInPreviousBlock (double eventPpq, double sampleRate) const noexcept;
    bool continuesBeforeNextSlot (const SlotGrid& slots, double blockStartPpq, int numSamples, double sampleRate) const noexcept;
    SlotFrontier findSlotFrontier (const SlotGrid& slots, double blockStartPpq, int numSamples, double sampleRate) const noexcept;
    void appendSegmentEvents (const SlotGrid& slots, double segmentStartPpq, double segmentEndPpq, double blockStartPpq,
                              int numSamples, double sampleRate);

    // Blocks just after a tempo change, while slots placed before it may still sound.
    void beginBlockAfterTempoChange (double blockStartPpq, double previousEndPpq, double secondsPerQuarter,
                                     int numSamples, double sampleRate);
    bool needsCarriedGrid (double sampleRate) const noexcept;
    void carryGridAcrossTempoChange (double blockStartPpq, double sampleRate);
    bool findLastPassedSlot (const SlotGrid& slots, double blockStartPpq, int numSamples, double sampleRate,
                             const scheduling::TempoCurve& curve, SlotIdentity& lastPassed) const noexcept;
    void anchorCarriedGrid (const SlotGrid& slots, double blockStartPpq) noexcept;
    void appendCarriedEvents (double blockStartPpq, double secondsPerQuarter, int numSamples, double sampleRate);
    void appendSegmentEventsAfterChange (const SlotGrid& slots, double segmentStartPpq, double segmentEndPpq,
                                         double blockStartPpq, int numSamples, double sampleRate);
    void noteSlotPassed (const SlotIdentity& slot) noexcept;

    const ClickSettings& settings;
    bool doubleTimeActive = false;

    bool doubleTimeSwitchPending = false;
    bool pendingDoubleTime = false;
    double doubleTimeBoundaryPpq = 0.0;
    double doubleTimeSwitchPpq = 0.0;

    // The pattern and bar plans the scheduler works from, rebuilt only on change; the block's events.
    PlayedBlock previousBlock;
    // How this block's position bends away from its tempo's line (through a tempo ramp): its clicks follow it.
    scheduling::TempoCurve blockCurve;
    bool continuesPreviousBlock = false;
    bool catchUpMissedSlots = false;

    CarriedGrid carried;
    /** In a block after a tempo change: the last slot sounded before it, and the last one this block played or
        passed (which the next block starts from). */
    SlotIdentity playedUpTo, passedInBlock;
    /** In such a block: a slot counted as played that this block's own grid places after its end. */
    bool playedSlotLiesAhead = false;
    /** In such a block: the pocket of the grid placing the slots after the change, in seconds, and the build of
        its plan (the frontier hides it from the next block). */
    double currentPocketSeconds = 0.0;
    uint64_t carryingBlockPlanRevision = 0;

    BarPlanCache planCache;
    ScheduledEvents events {};
    int eventCount = 0;
};

} // namespace tandrel
