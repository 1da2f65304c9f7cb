/*
 * Keeps the audio thread's copy of the pattern fitted to the meter, and one bar plan per
 * double-time state, rebuilding each only when its inputs change. updatePattern refits the pattern
 * and bumps patternVersion. getPlan compares that version and its own arguments with what the
 * entry was last built from, and rebuilds only on a difference. Beat and offset rows move between
 * the patterns and the spare pools instead of being freed or made. So once reserve() has run on
 * the message thread, a meter change or a rebuild does not allocate.
 */
#include "engine/timing/BarPlanCache.h"

#include <algorithm>

namespace tandrel
{

namespace
{
    constexpr auto maxBeats = (std::size_t) maxBarBeats;
    /** The first maxPatternBeats beats may have four slots; the beats after them are default beats of one. */
    constexpr auto maxSlots = (std::size_t) (maxPatternBeats * maxSlotsPerBeat + (maxBarBeats - maxPatternBeats));
    /** The patterns that hold rows of each kind: the fitted pattern (or swing timing) and one per plan entry. */
    constexpr std::size_t patternsPerRowKind = 3;
    // Each kind of row lives in three patterns (the fitted or swing one and both entries), each of
    // up to maxBeats rows, so a pool of this many rows covers every meter at once.
    constexpr std::size_t rowsPerKind = patternsPerRowKind * maxBeats;

    /** Gives rows count rows, moving rows to and from spare rather than freeing or making them. */
    template <typename Row>
    void setRowCount (std::vector<Row>& rows, std::size_t count, std::vector<Row>& spare)
    {
        // Shrinking hands whole rows, with their capacity, to the spare pool.
        while (rows.size() > count)
        {
            spare.push_back (std::move (rows.back()));
            rows.pop_back();
        }

        while (rows.size() < count)
        {
            // Only this branch makes a new row. After reserve() the pool holds enough rows that it
            // is not taken for meters up to maxBarBeats.
            if (spare.empty())
            {
                rows.emplace_back();
            }
            else
            {
                rows.push_back (std::move (spare.back()));
                spare.pop_back();
            }
        }
    }

    /** Makes destination equal to source, reusing destination's rows and the spare ones. */
    template <typename Row>
    void copyRows (const std::vector<Row>& source, std::vector<Row>& destination, std::vector<Row>& spare)
    {
        setRowCount (destination, source.size(), spare);

        // assign keeps the destination row's capacity when the source fits into it, so a reserved
        // row does not reallocate.
        for (std::size_t row = 0; row < source.size(); ++row)
            destination[row].assign (source[row].begin(), source[row].end());
    }

    /** Fills spare with rows of room for four slots until the rows in use and the spare ones make total. */
    template <typename Row>
    void fillSpareRows (std::vector<Row>& spare, std::size_t rowsInUse, std::size_t total)
    {
        // Reserving the spare pool's own capacity lets setRowCount push rows back into it without
        // growing it.
        spare.reserve (total);

        // Counting the rows in use makes a second reserve() add nothing once the total is reached.
        while (spare.size() + rowsInUse < total)
        {
            spare.emplace_back();
            spare.back().reserve ((std::size_t) maxSlotsPerBeat);
        }
    }

    template <typename Pattern>
    void reserveRows (Pattern& rows)
    {
        rows.reserve (maxBeats);

        // Rows added later come from the spare pool, whose rows already hold room for
        // maxSlotsPerBeat slots.
        for (auto& row : rows)
            row.reserve ((std::size_t) maxSlotsPerBeat);
    }
} // namespace

void BarPlanCache::reserve()
{
    reserveRows (pattern);
    reserveRows (swingTiming);

    for (auto& entry : entries)
    {
        reserveRows (entry.options.pattern);
        reserveRows (entry.options.timingPattern);
        entry.plan.slotEvents.reserve (maxSlots);
        entry.plan.audioEvents.reserve (maxSlots);
        entry.previousPlan.slotEvents.reserve (maxSlots);
        entry.previousPlan.audioEvents.reserve (maxSlots);
    }

    keptPlan.slotEvents.reserve (maxSlots);

    fillSpareRows (spareBeats, pattern.size() + entries[0].options.pattern.size() + entries[1].options.pattern.size(),
                   rowsPerKind);
    fillSpareRows (spareOffsets,
                   swingTiming.size() + entries[0].options.timingPattern.size() + entries[1].options.timingPattern.size(),
                   rowsPerKind);
}

void BarPlanCache::updatePattern (const std::shared_ptr<const BeatPattern>& stored, TimeSignature signature)
{
    // The pattern is compared by pointer, not by content. hasSource is needed because a null
    // pattern would otherwise match the null source left by construction or clear().
    if (hasSource && stored == source && signature == fittedSignature)
        return;

    static const BeatPattern noBeats;
    const auto& input = stored != nullptr ? *stored : noBeats;
    // A non-positive beat count yields zero rows instead of a negative size.
    const auto beatCount = std::max (0, toBeatsPerBar (signature));

    setRowCount (pattern, (std::size_t) beatCount, spareBeats);

    for (int beat = 0; beat < beatCount; ++beat)
        fitBeatInto (input, beat, pattern[(std::size_t) beat]);

    source = stored;
    hasSource = true;
    fittedSignature = signature;
    // Bumping the version makes getPlan recopy the pattern and rebuild the swing offsets lazily,
    // on its next call.
    ++patternVersion;
}

const BarPlaybackPlan& BarPlanCache::getPlan (bool doubleTime, double tempoBpm, double quarterNotesPerBeat,
                                              int pocketOffsetMs, int swingAmount)
{
    auto& entry = entries[doubleTime ? 1 : 0];
    auto& options = entry.options;

    // Steady state: same pattern version, swing, tempo, beat length and pocket return the cached
    // plan untouched. The doubles are compared exactly.
    if (entry.valid && entry.patternVersion == patternVersion && entry.swingAmount == swingAmount
        && options.tempoBpm == tempoBpm && options.quarterNotesPerBeat == quarterNotesPerBeat
        && options.globalTimingOffsetMs == pocketOffsetMs)
        return entry.plan;

    // The plan being replaced stays at hand (the buffers swap, nothing is copied or allocated).
    if (entry.valid)
    {
        // Swapping keeps the old plan's buffers as previousPlan, so keepPlan can still find the
        // old build after this rebuild.
        std::swap (entry.plan, entry.previousPlan);
        entry.previousRevision = entry.revision;
        entry.previousPocketOffsetMs = options.globalTimingOffsetMs;
    }

    // The swing offsets are shared by both entries and rebuilt once per pattern or swing change.
    // The initial amount of -1 forces the first build.
    if (swingTimingPatternVersion != patternVersion || swingTimingAmount != swingAmount)
    {
        setRowCount (swingTiming, pattern.size(), spareOffsets);

        for (std::size_t beat = 0; beat < pattern.size(); ++beat)
            createSwingOffsetsInto (pattern[beat], swingAmount, swingTiming[beat]);

        swingTimingPatternVersion = patternVersion;
        swingTimingAmount = swingAmount;
    }

    if (entry.patternVersion != patternVersion || ! entry.valid)
        copyRows (pattern, options.pattern, spareBeats);

    if (entry.swingAmount != swingAmount || entry.patternVersion != patternVersion || ! entry.valid)
        copyRows (swingTiming, options.timingPattern, spareOffsets);

    // A fixed bar number with muting off gives every bar the same plan.
    options.barNumber = 1;
    options.tempoBpm = tempoBpm;
    options.quarterNotesPerBeat = quarterNotesPerBeat;
    options.globalTimingOffsetMs = pocketOffsetMs;
    options.barMutingEnabled = false;
    options.playBars = 1;
    options.muteBars = 1;

    createBarPlaybackPlan (options, entry.plan);

    entry.valid = true;
    // Revisions come from one counter for both entries and start at 1. For example, two builds on
    // entry 0 and one on entry 1 give 1, 2 and 3, so no two builds share a number and 0 names
    // none.
    entry.revision = ++lastRevision;
    entry.patternVersion = patternVersion;
    entry.swingAmount = swingAmount;
    return entry.plan;
}

const BarPlaybackPlan* BarPlanCache::keepPlan (uint64_t revision)
{
    const auto keep = [this] (const BarPlaybackPlan& plan, int pocketOffsetMs)
    {
        // Only the slots are read from a kept plan; assign reuses the reserved capacity.
        keptPlan.barNumber = plan.barNumber;
        keptPlan.secondsPerBeat = plan.secondsPerBeat;
        keptPlan.muted = plan.muted;
        keptPlan.slotEvents.assign (plan.slotEvents.begin(), plan.slotEvents.end());
        keptPlan.audioEvents.clear();
        keptPocketOffsetMs = pocketOffsetMs;
        return &keptPlan;
    };

    for (const auto& entry : entries)
    {
        // Revision 0 is rejected because an entry rebuilt fewer than twice still holds
        // previousRevision 0.
        if (! entry.valid || revision == 0)
            continue;

        if (entry.revision == revision)
            return keep (entry.plan, entry.options.globalTimingOffsetMs);

        if (entry.previousRevision == revision)
            return keep (entry.previousPlan, entry.previousPocketOffsetMs);
    }

    // The build is gone: its entry has been rebuilt at least twice since.
    return nullptr;
}

void BarPlanCache::clear()
{
    // The entries keep their buffers. Marking them invalid makes the next getPlan recopy the
    // pattern rows.
    source.reset();
    hasSource = false;

    for (auto& entry : entries)
        entry.valid = false;
}

} // namespace tandrel
