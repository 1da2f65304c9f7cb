#include "engine/sound/PlayableSounds.h"
#include "engine/sound/SoundResampler.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{

namespace
{
    /** The copies any instance of the process plays, found by sound, rate and pitch, held
        weakly: a copy lives only as long as some instance's set holds it. */
    class SharedCopies
    {
    public:
        static SharedCopies& get()
        {
            static SharedCopies copies;
            return copies;
        }

        SamplePointer find (const SamplePointer& source, double hostRate, float semitones)
        {
            const std::lock_guard<std::mutex> lock (entriesLock);

            entries.erase (std::remove_if (entries.begin(), entries.end(),
                                           [] (const Entry& e) { return e.copy.expired() || e.source.expired(); }),
                           entries.end());

            for (const auto& entry : entries)
                if (entry.hostRate == hostRate && entry.semitones == semitones && entry.source.lock() == source)
                    return entry.copy.lock();

            return {};
        }

        void add (const SamplePointer& source, double hostRate, float semitones, const SamplePointer& copy)
        {
            const std::lock_guard<std::mutex> lock (entriesLock);
            entries.push_back ({ source, hostRate, semitones, copy });
        }

    private:
        struct Entry
        {
            std::weak_ptr<const LoadedSample> source;
            double hostRate;
            float semitones;
            std::weak_ptr<const LoadedSample> copy;
        };

        std::mutex entriesLock;
        std::vector<Entry> entries;
    };

    SamplePointer findOrMakeCopy (const SamplePointer& source, double hostRate, float semitones)
    {
        if (source == nullptr)
            return {};

        auto& shared = SharedCopies::get();

        if (auto copy = shared.find (source, hostRate, semitones))
            return copy;

        auto copy = SoundResampler::makePlayableCopy (source, hostRate, SoundResampler::speedRatioForSemitones (semitones));

        // The sound itself needs no sharing: everyone holds it already.
        if (copy != nullptr && copy != source)
            shared.add (source, hostRate, semitones, copy);

        return copy;
    }

    bool isSameSound (const PlayableSound& a, const PlayableSound& b) noexcept
    {
        return a.source == b.source && a.semitones == b.semitones;
    }
} // namespace

PlayableSounds::PlayableSounds (const ClickSettings& settingsToRead, const SampleBank& samplesToPlay)
    : settings (settingsToRead), samples (samplesToPlay)
{
}

PlayableSounds::~PlayableSounds()
{
    stopTimer();

    // A host may destroy its plug-in on a thread other than the one timers call back on: a
    // callback already under way finishes before the copies and the lock go.
    const std::lock_guard<std::mutex> lock (updateLock);
}

PlayableSound PlayableSounds::describeRole (int role) const
{
    const auto pitch = settings.getPitchSemitones ((size_t) role);
    return { samples.getSampleForSound (soundForRole ((SoundRole) role)), std::isfinite (pitch) ? ranges::clampPitchSemitones (pitch) : 0.0f, {} };
}

void PlayableSounds::prepare (double newHostRate)
{
    {
        const std::lock_guard<std::mutex> lock (updateLock);
        hostRate = ranges::usableSampleRate (newHostRate);
    }

    update();

    if (! isTimerRunning())
        startTimer (followIntervalMs);
}

void PlayableSounds::timerCallback()
{
    update();
}

void PlayableSounds::update()
{
    const std::lock_guard<std::mutex> lock (updateLock);

    if (hostRate <= 0.0)
        return;

    std::array<PlayableSound, numRoles> wanted;
    auto changed = currentSet == nullptr || currentSet->hostRate != hostRate;

    for (int role = 0; role < numRoles; ++role)
    {
        wanted[(size_t) role] = describeRole (role);
        changed = changed || ! isSameSound (wanted[(size_t) role], currentSet->roles[(size_t) role]);
    }

    if (changed)
    {
        auto next = std::make_unique<PlayableSoundSet>();
        next->hostRate = hostRate;

        for (size_t role = 0; role < wanted.size(); ++role)
        {
            auto& entry = next->roles[role];
            entry = wanted[role];

            if (currentSet != nullptr && currentSet->hostRate == hostRate && isSameSound (entry, currentSet->roles[role]))
                entry.playable = currentSet->roles[role].playable;
            else
                entry.playable = findOrMakeCopy (entry.source, hostRate, entry.semitones);
        }

        if (currentSet != nullptr)
        {
            // A voice may still play one of the copies the new set leaves out: each waits until
            // nothing else holds it.
            for (auto& role : currentSet->roles)
            {
                const auto kept = std::any_of (next->roles.begin(), next->roles.end(),
                                               [&role] (const PlayableSound& r) { return r.playable == role.playable; });

                if (role.playable != nullptr && ! kept
                    && std::find (retiredCopies.begin(), retiredCopies.end(), role.playable) == retiredCopies.end())
                    retiredCopies.push_back (role.playable);
            }

            retiredSets.push_back (std::move (currentSet));
        }

        publishedSet.store (next.get());
        currentSet = std::move (next);
    }

    collectRetired();
}

void PlayableSounds::collectRetired()
{
    // The audio thread announces its set before it checks that the set is still the published
    // one, so a set it might read is never missed here.
    const auto* readByAudioThread = setReadByAudioThread.load();

    retiredSets.erase (std::remove_if (retiredSets.begin(), retiredSets.end(),
                                       [readByAudioThread] (const std::unique_ptr<PlayableSoundSet>& set)
                                       { return set.get() != readByAudioThread; }),
                       retiredSets.end());

    // A copy goes once this list alone holds it: no set (sets hold their copies) and no voice.
    retiredCopies.erase (std::remove_if (retiredCopies.begin(), retiredCopies.end(),
                                         [] (const SamplePointer& copy) { return copy.use_count() == 1; }),
                         retiredCopies.end());
}

bool PlayableSounds::isUpToDate() const
{
    const std::lock_guard<std::mutex> lock (updateLock);

    if (currentSet == nullptr || currentSet->hostRate != hostRate)
        return false;

    for (int role = 0; role < numRoles; ++role)
        if (! isSameSound (describeRole (role), currentSet->roles[(size_t) role]))
            return false;

    return true;
}

const PlayableSoundSet* PlayableSounds::announceNewestSet() noexcept
{
    auto* set = publishedSet.load();

    // Announce the set, then make sure it was not replaced meanwhile: a set replaced before the
    // announcement could already be gone, so take the newer one instead.
    for (;;)
    {
        setReadByAudioThread.store (set);
        auto* published = publishedSet.load();

        if (published == set)
            return set;

        set = published;
    }
}

size_t PlayableSounds::getNumRetired() const
{
    const std::lock_guard<std::mutex> lock (updateLock);
    return retiredSets.size() + retiredCopies.size();
}

} // namespace tandrel
