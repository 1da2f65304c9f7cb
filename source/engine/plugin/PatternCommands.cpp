/*
 * Provides the processor's pattern editing commands. Each one reads editablePattern through
 * atomic_load and fits it to positionTracker's time signature. It then applies one change and
 * hands the result to storeEditablePattern.
 */
#include "engine/plugin/ClickTrackProcessor.h"

// The pattern is immutable behind a shared pointer: every edit builds a new one and swaps it
// in, so the audio thread always reads one whole pattern, old or new.

tandrel::TimeSignature ClickTrackProcessor::getEffectiveTimeSignature() const noexcept
{
    return positionTracker.getEffectiveTimeSignature();
}

tandrel::BeatPattern ClickTrackProcessor::createInitialEditablePattern() const
{
    // createDefaultPattern for a TimeSignature of 4, plus one added slot on every beat.
    auto pattern = tandrel::createDefaultPattern (static_cast<tandrel::TimeSignature> (4));

    for (int beat = 0; beat < (int) pattern.size(); ++beat)
        pattern = tandrel::addSlotToBeat (pattern, beat);

    return pattern;
}

tandrel::BeatPattern ClickTrackProcessor::getStoredEditablePattern() const
{
    const auto stored = std::atomic_load (&editablePattern);
    // A null pointer gives the initial pattern, not an empty one.
    return stored != nullptr ? *stored : createInitialEditablePattern();
}

tandrel::BeatPattern ClickTrackProcessor::getEditablePattern() const
{
    const auto stored = std::atomic_load (&editablePattern);
    // Fits a copy; the stored pattern keeps any beats the meter in force would cut.
    return tandrel::resizePattern (stored != nullptr ? *stored : createInitialEditablePattern(),
                                   getEffectiveTimeSignature());
}

void ClickTrackProcessor::setEditablePattern (const tandrel::BeatPattern& pattern)
{
    // Every store is fitted, so an edit under a shorter bar drops the extra stored beats.
    storeEditablePattern (std::make_shared<const tandrel::BeatPattern> (tandrel::resizePattern (pattern, getEffectiveTimeSignature())));
}

void ClickTrackProcessor::cyclePatternSlotSound (int beat, int slot)
{
    // Read, change and store are separate steps, so two commands at once can lose one edit.
    setEditablePattern (tandrel::cycleSlotSound (getEditablePattern(), beat, slot));
}

void ClickTrackProcessor::addPatternSlotToBeat (int beat)
{
    setEditablePattern (tandrel::addSlotToBeat (getEditablePattern(), beat));
}

void ClickTrackProcessor::removePatternSlotFromBeat (int beat)
{
    setEditablePattern (tandrel::removeSlotFromBeat (getEditablePattern(), beat));
}

void ClickTrackProcessor::resetPatternBeat (int beat)
{
    auto pattern = getEditablePattern();

    // Checked against the fitted size, so a stored beat past the meter cannot be reset.
    if (beat < 0 || beat >= (int) pattern.size())
        return;

    pattern[(size_t) beat] = tandrel::createResetBeatPattern (beat);
    setEditablePattern (pattern);
}

void ClickTrackProcessor::replacePatternBeat (int beat, const std::vector<tandrel::SubdivisionSound>& slots)
{
    auto pattern = getEditablePattern();

    if (beat < 0 || beat >= (int) pattern.size() || slots.empty())
        return;

    // Slots past maxSlotsPerBeat are dropped; an empty list was already rejected above.
    const auto count = std::min (slots.size(), (size_t) tandrel::maxSlotsPerBeat);
    pattern[(size_t) beat].assign (slots.begin(), slots.begin() + (std::ptrdiff_t) count);
    setEditablePattern (pattern);
}
