#include "engine/timing/BarPlanCache.h"

namespace tandrel
{

namespace
{
    constexpr std::size_t maxBeats = 6;
    constexpr std::size_t maxSlots = maxBeats * (std::size_t) maxSlotsPerBeat;
} // namespace

void BarPlanCache::reserve()
{
    pattern.reserve (maxBeats);

    for (auto& entry : entries)
    {
        entry.options.pattern.reserve (maxBeats);
        entry.options.timingPattern.reserve (maxBeats);
        entry.plan.slotEvents.reserve (maxSlots);
        entry.plan.audioEvents.reserve (maxSlots);
    }
}

void BarPlanCache::updatePattern (const std::shared_ptr<const BeatPattern>& stored, TimeSignature signature)
{
    if (hasSource && stored == source && signature == fittedSignature)
        return;

    source = stored;
    hasSource = true;
    fittedSignature = signature;
    pattern = resizePattern (stored != nullptr ? *stored : BeatPattern {}, signature);
    ++patternVersion;
}

const BarPlaybackPlan& BarPlanCache::getPlan (bool doubleTime, double tempoBpm, double quarterNotesPerBeat,
                                              int pocketOffsetMs, int swingAmount)
{
    auto& entry = entries[doubleTime ? 1 : 0];
    auto& options = entry.options;

    if (entry.valid && entry.patternVersion == patternVersion && entry.swingAmount == swingAmount
        && options.tempoBpm == tempoBpm && options.quarterNotesPerBeat == quarterNotesPerBeat
        && options.globalTimingOffsetMs == pocketOffsetMs)
        return entry.plan;

    if (swingTimingPatternVersion != patternVersion || swingTimingAmount != swingAmount)
    {
        swingTiming = createSwingTimingPattern (pattern, swingAmount);
        swingTimingPatternVersion = patternVersion;
        swingTimingAmount = swingAmount;
    }

    if (entry.patternVersion != patternVersion || ! entry.valid)
        options.pattern = pattern;

    if (entry.swingAmount != swingAmount || entry.patternVersion != patternVersion || ! entry.valid)
        options.timingPattern = swingTiming;

    options.barNumber = 1;
    options.tempoBpm = tempoBpm;
    options.quarterNotesPerBeat = quarterNotesPerBeat;
    options.globalTimingOffsetMs = pocketOffsetMs;
    options.barMutingEnabled = false;
    options.playBars = 1;
    options.muteBars = 1;

    createBarPlaybackPlan (options, entry.plan);

    entry.valid = true;
    entry.revision = ++lastRevision;
    entry.patternVersion = patternVersion;
    entry.swingAmount = swingAmount;
    return entry.plan;
}

void BarPlanCache::clear()
{
    source.reset();
    hasSource = false;

    for (auto& entry : entries)
        entry.valid = false;
}

} // namespace tandrel
