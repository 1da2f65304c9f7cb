#pragma once

#include "model/BarPlaybackPlan.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tandrel
{

//==============================================================================
/**
    The audio thread's copy of the pattern and of its bar plan, rebuilt only when something they depend
    on changes, so that a block in steady state allocates nothing.

    Every bar of the grid has the same plan (bar muting is never on, so the bar number changes nothing
    but the number copied into the plan); one plan per double-time state is kept, because a block that
    crosses the switch plays both.

    The host's meter can change at any bar line, from one beat to a long bar: the patterns here keep
    every beat's storage in a spare pool when they lose beats and take it back when they gain them, so
    after reserve() no meter up to maxBarBeats makes the audio thread allocate.
*/
class BarPlanCache
{
public:
    /** Reserves room for the longest bar (maxBarBeats beats, the first maxPatternBeats of four slots), so that
        neither a meter change nor an edit allocates. Message thread, before processing; calling it again is cheap. */
    void reserve();

    /** Takes the stored pattern fitted to the signature, refitting only when the stored pattern or the beats per
        bar changed since the last call. A null pattern counts as empty (every beat then takes its default). */
    void updatePattern (const std::shared_ptr<const BeatPattern>& stored, TimeSignature signature);

    /** The beats of the pattern fitted by the last updatePattern call. */
    int getNumBeats() const noexcept { return (int) pattern.size(); }

    /** The plan of one bar of the current pattern at the given tempo (already doubled for double time), beat
        length, pocket and swing; rebuilt only when one of them, or the pattern, changed. */
    const BarPlaybackPlan& getPlan (bool doubleTime, double tempoBpm, double quarterNotesPerBeat,
                                    int pocketOffsetMs, int swingAmount);

    /** Which build of the double-time state's plan getPlan last returned: a plan rebuilt for any
        reason gets a number no plan of this cache had before, so equal numbers mean equal clicks. */
    uint64_t getPlanRevision (bool doubleTime) const noexcept { return entries[doubleTime ? 1 : 0].revision; }

    /** Copies the plan of the given build aside, where no later getPlan rebuilds it, and returns the copy (null
        when that build is neither double-time state's plan nor the one its last rebuild replaced). The slots a
        block placed before a tempo change keep their plan after the change rebuilt it; reserve() made room,
        so no allocation. */
    const BarPlaybackPlan* keepPlan (uint64_t revision);

    /** The pocket the plan keepPlan last copied was built with. */
    int getKeptPocketOffsetMs() const noexcept { return keptPocketOffsetMs; }

    /** Releases the pattern reference, so the next update refits whatever it is given. */
    void clear();

private:
    struct Entry
    {
        bool valid = false;
        uint64_t patternVersion = 0;
        uint64_t revision = 0;
        int swingAmount = 0;
        CreateBarPlaybackPlanOptions options;
        BarPlaybackPlan plan;

        // The plan this one replaced, and its build and pocket.
        BarPlaybackPlan previousPlan;
        uint64_t previousRevision = 0;
        int previousPocketOffsetMs = 0;
    };

    std::shared_ptr<const BeatPattern> source;
    bool hasSource = false;
    TimeSignature fittedSignature = TimeSignature::fourBeats;
    BeatPattern pattern;
    uint64_t patternVersion = 0;

    TimingPattern swingTiming;
    uint64_t swingTimingPatternVersion = 0;
    int swingTimingAmount = -1;

    std::array<Entry, 2> entries;
    uint64_t lastRevision = 0;

    BarPlaybackPlan keptPlan;
    int keptPocketOffsetMs = 0;

    // Beat and offset rows (with their storage) that no pattern here uses at the moment.
    BeatPattern spareBeats;
    TimingPattern spareOffsets;
};

} // namespace tandrel
