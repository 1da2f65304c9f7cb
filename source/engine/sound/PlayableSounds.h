#pragma once

#include "engine/settings/ClickSettings.h"
#include "engine/sound/SampleBank.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace tandrel
{

/** One role's sound made ready for the host's rate: which sound and pitch it was made from,
    and the copy a voice plays frame for frame (null when it could not be made). */
struct PlayableSound
{
    SamplePointer source;
    float semitones = 0.0f;
    SamplePointer playable;
};

/** The three roles' playable sounds at one host rate; never changed once published. */
struct PlayableSoundSet
{
    double hostRate = 0.0;
    std::array<PlayableSound, numRoles> roles;
};

//==============================================================================
/**
    Keeps a copy of each role's sound resampled to the host's rate and to the role's pitch,
    so that voices play frames one for one and a click sounds the same at every rate.

    The copies are made off the audio thread: at once when the host prepares, and afterwards
    whenever a role's sound or pitch changes, which a timer on the message thread notices. Each
    new set is published through an atomic pointer; the audio thread announces the set it
    reads in a second atomic (a hazard pointer), so a replaced set is freed only once the audio
    thread has moved on, and a replaced copy only once no voice plays it: neither is ever freed
    on the audio thread. Until a new copy is ready the voices go on reading the current one.

    Copies are shared between the instances of a process that play the same sound at the same
    rate and pitch, and kept only while some instance uses them.
*/
class PlayableSounds : private juce::Timer
{
public:
    PlayableSounds (const ClickSettings& settings, const SampleBank& samples);
    ~PlayableSounds() override;

    /** Makes every role's copy for the rate before returning. Not the audio thread. */
    void prepare (double hostRate);

    /** Remakes the copies whose role's sound or pitch changed, then frees what the audio thread
        and the voices no longer hold. Not the audio thread; the timer calls it. */
    void update();

    /** True when every role's copy is made from its current sound and pitch at the prepared rate. */
    bool isUpToDate() const;

    /** The set to read for this block, or null before the first preparation. Audio thread only:
        the set stays valid until the next call. Passing the set the last call returned makes a
        block in which nothing changed cost one load. */
    const PlayableSoundSet* acquireForAudioThread (const PlayableSoundSet* setReadSoFar = nullptr) noexcept
    {
        // Still the set last acquired: it was announced then, and stays announced (only this thread announces).
        if (auto* set = publishedSet.load(); set == setReadSoFar && set != nullptr)
            return set;

        return announceNewestSet();
    }

    /** Replaced sets and copies kept until nothing reads them. */
    size_t getNumRetired() const;

    /** How often the message thread looks for changed sounds and pitches. */
    static constexpr int followIntervalMs = 40;

private:
    void timerCallback() override;
    const PlayableSoundSet* announceNewestSet() noexcept;
    PlayableSound describeRole (int role) const;
    void collectRetired();

    const ClickSettings& settings;
    const SampleBank& samples;

    mutable std::mutex updateLock;
    double hostRate = 0.0;
    std::unique_ptr<PlayableSoundSet> currentSet;
    std::vector<std::unique_ptr<PlayableSoundSet>> retiredSets;
    std::vector<SamplePointer> retiredCopies;

    std::atomic<const PlayableSoundSet*> publishedSet { nullptr };
    std::atomic<const PlayableSoundSet*> setReadByAudioThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (PlayableSounds)
};

} // namespace tandrel
