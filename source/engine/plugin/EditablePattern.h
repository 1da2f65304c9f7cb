#pragma once

#include "engine/timing/EngineSnapshot.h"
#include "model/BeatPattern.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tandrel
{

//==============================================================================
/**
    The pattern the editor draws and the audio thread plays, and the commands that edit it.

    The pattern is immutable behind a shared pointer: every edit builds a new one and swaps it
    in, so the audio thread always reads one whole pattern, old or new. Edits and reads fit it to
    the beats of the host's meter in force, up to maxPatternBeats (4 when the host names no usable
    meter); the stored pattern keeps the beats a shorter bar would cut, so that a 12/8 project
    survives a 4/4 host until it is edited.

    Threads: edits on the message thread; getFitted and getStored on any thread; readForAudio on
    the audio thread only.
*/
class EditablePattern
{
public:
    /** Reads the time signature in force from the audio thread's snapshots, whose channel must
        outlive this. Starts with the initial pattern. */
    explicit EditablePattern (const EngineSnapshotChannel& snapshots);

    //==============================================================================
    /** The pattern of an instance that has not received one yet. */
    static BeatPattern createInitial();

    /** The pattern as stored, before fitting to the time signature. */
    BeatPattern getStored() const;
    /** The beats the pattern has under the host's meter in force: its beats up to maxPatternBeats. Any thread. */
    TimeSignature getSignature() const;
    /** The stored pattern fitted to the time signature in force. */
    BeatPattern getFitted() const;

    /** Stores the pattern fitted to the time signature in force. */
    void setFitted (const BeatPattern& pattern);
    /** Stores the pattern as it is: a restored project's, before the host has told its meter. */
    void setUnfitted (BeatPattern pattern);

    //==============================================================================
    void cycleSlotSound (int beat, int slot);
    void addSlotToBeat (int beat);
    void removeSlotFromBeat (int beat);
    /** The beat as a fresh instance has it; other indices are ignored. */
    void resetBeat (int beat);
    /** The beat's slots, at most the slots a beat holds; an empty list or another index is ignored. */
    void replaceBeat (int beat, const std::vector<SubdivisionSound>& slots);

    //==============================================================================
    /** Audio thread: the pattern as last stored, loaded again only after a store. */
    const std::shared_ptr<const BeatPattern>& readForAudio();

private:
    /** Message thread: publishes a new pattern to the audio thread. */
    void store (std::shared_ptr<const BeatPattern>);

    const EngineSnapshotChannel& snapshots;
    std::shared_ptr<const BeatPattern> stored;
    /** Counts the stores into `stored`, so that the audio thread reloads the pattern only when it
        changed: libstdc++'s atomic shared_ptr load takes a mutex, which a block must not wait on. */
    std::atomic<uint32_t> storedVersion { 0 };
    /** The audio thread's own copy of the pattern, and the version it was loaded at. */
    std::shared_ptr<const BeatPattern> audioThreadPattern;
    uint32_t audioThreadVersion = 0;
};

} // namespace tandrel
