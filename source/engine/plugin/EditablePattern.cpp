/*
 * Holds the beat pattern that editing commands change and the audio thread plays. Each command
 * reads the stored pattern fitted to the meter from the snapshot channel, changes a copy, fits it
 * again and passes it to store. store swaps the shared pointer and bumps a version count.
 * readForAudio compares that count with the one it last saw, so it reloads the pointer only after
 * a store.
 */
#include "engine/plugin/EditablePattern.h"

#include <algorithm>

namespace tandrel
{

EditablePattern::EditablePattern (const EngineSnapshotChannel& snapshotsToRead)
    : snapshots (snapshotsToRead)
{
    // storedVersion goes from 0 to 1 here while audioThreadVersion stays 0, so the first
    // readForAudio call loads this pattern.
    store (std::make_shared<const BeatPattern> (createInitial()));
}

//==============================================================================
BeatPattern EditablePattern::createInitial()
{
    // Starts from createDefaultPattern for a TimeSignature of 4, then adds one slot to every beat
    // through the free function.
    auto pattern = createDefaultPattern (static_cast<TimeSignature> (4));

    for (int beat = 0; beat < (int) pattern.size(); ++beat)
        pattern = tandrel::addSlotToBeat (pattern, beat);

    return pattern;
}

BeatPattern EditablePattern::getStored() const
{
    const auto pattern = std::atomic_load (&stored);
    // A null pointer yields the initial pattern, never an empty one.
    return pattern != nullptr ? *pattern : createInitial();
}

TimeSignature EditablePattern::getSignature() const
{
    const auto state = snapshots.read().transport;
    // Reads the latest snapshot on every call, so the result follows the meter as blocks report
    // it.
    return getPatternSignature (getBarSignature (state.hasTimeSignature, state.numerator));
}

BeatPattern EditablePattern::getFitted() const
{
    return resizePattern (getStored(), getSignature());
}

void EditablePattern::setFitted (const BeatPattern& pattern)
{
    // Unlike setUnfitted, this cuts the beats past the meter in force, so the first edit under a
    // shorter bar drops them for good.
    store (std::make_shared<const BeatPattern> (resizePattern (pattern, getSignature())));
}

void EditablePattern::setUnfitted (BeatPattern pattern)
{
    store (std::make_shared<const BeatPattern> (std::move (pattern)));
}

//==============================================================================
void EditablePattern::cycleSlotSound (int beat, int slot)
{
    // Each command is a read, then a change, then a store, not one atomic step; two commands
    // running at once would lose one edit, hence the message-thread rule.
    setFitted (tandrel::cycleSlotSound (getFitted(), beat, slot));
}

void EditablePattern::addSlotToBeat (int beat)
{
    setFitted (tandrel::addSlotToBeat (getFitted(), beat));
}

void EditablePattern::removeSlotFromBeat (int beat)
{
    setFitted (tandrel::removeSlotFromBeat (getFitted(), beat));
}

void EditablePattern::resetBeat (int beat)
{
    auto pattern = getFitted();

    // Checked against the fitted size: under a four-beat meter, beat 4 is ignored even if the
    // stored pattern has it.
    if (beat < 0 || beat >= (int) pattern.size())
        return;

    pattern[(size_t) beat] = createResetBeatPattern (beat);
    setFitted (pattern);
}

void EditablePattern::replaceBeat (int beat, const std::vector<SubdivisionSound>& slots)
{
    auto pattern = getFitted();

    if (beat < 0 || beat >= (int) pattern.size() || slots.empty())
        return;

    // Slots beyond maxSlotsPerBeat are dropped; the list is not rejected.
    const auto count = std::min (slots.size(), (size_t) maxSlotsPerBeat);
    pattern[(size_t) beat].assign (slots.begin(), slots.begin() + (std::ptrdiff_t) count);
    setFitted (pattern);
}

//==============================================================================
void EditablePattern::store (std::shared_ptr<const BeatPattern> pattern)
{
    std::atomic_store (&stored, std::move (pattern));
    // Bumped after the pointer is stored, so a reader that sees the new count loads this pattern
    // or a later one.
    storedVersion.fetch_add (1, std::memory_order_release);
}

const std::shared_ptr<const BeatPattern>& EditablePattern::readForAudio()
{
    // A store between the two reads only makes the next block load again.
    if (const auto version = storedVersion.load (std::memory_order_acquire); version != audioThreadVersion)
    {
        audioThreadPattern = std::atomic_load (&stored);
        audioThreadVersion = version;
    }

    // The reference stays valid because the member keeps the pattern alive until a changed count
    // is seen.
    return audioThreadPattern;
}

} // namespace tandrel
