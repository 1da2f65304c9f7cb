#pragma once

#include "engine/timing/Clock.h"
#include "services/CancellableWebRequest.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace tandrel::analytics
{

//==============================================================================
/**
    The daily anonymous usage ping, one per process, shared by every plug-in instance.

    The audio thread only stores true into the usage flag; this object's own thread wakes
    every 15 s, takes the flag and, at most once per UTC day, sends one small POST. A state
    file guarded by a file lock keeps several host processes to one ping a day between them.
    Every failure is silent.
*/
class UsageAnalytics : public juce::Thread,
                       public juce::DeletedAtShutdown
{
public:
    /** Everything the ping depends on from outside; tests replace what they need. */
    struct Settings
    {
        juce::String serviceBaseUrl;
        juce::File stateFolder;
        juce::String pluginVersion;
        juce::String hostApplicationPath;
        const Clock* clock = &Clock::system();   ///< the wall time decides the UTC day; outlives the object
        std::function<juce::String()> deviceHash;
        services::WebStreamFactory openStream;
        int wakeIntervalMs = 15000;
        int connectionTimeoutMs = 3000;
        bool networkUseAllowed = true;           ///< false: the thread ends at once and never pings

        /** The product's own service, folder, clock and network. */
        static Settings forThisProduct();
    };

    /** How one attempt ended. */
    enum class AttemptOutcome
    {
        alreadyTriedToday,
        insecureServiceUrl,
        folderUnavailable,
        lockUnavailable,
        stateRefused,
        stateNotWritten,
        shuttingDown,
        requestSent
    };

    /** The product instance; used by the process-wide singleton. */
    UsageAnalytics();
    explicit UsageAnalytics (Settings settings);
    ~UsageAnalytics() override;

    /** The process-wide instance: the first call creates it and starts its thread. */
    static UsageAnalytics& shared();

    /** The flag the audio thread sets for every block with at least one frame. */
    std::atomic<bool>& getUsageFlag() noexcept          { return usageSeen; }

    /** Marks use: a single store, safe on the audio thread. */
    void markUsed() noexcept                            { usageSeen.store (true, std::memory_order_relaxed); }

    /** Starts the thread at background priority. */
    void start();

    /** One attempt at today's ping. Runs on this object's thread (tests may call it directly
        on another background thread). */
    AttemptOutcome makeAttempt();

    /** The state file and its lock file. */
    juce::File getStateFile() const;
    juce::File getLockFile() const;

    JUCE_DECLARE_SINGLETON (UsageAnalytics, false)

private:
    void run() override;
    AttemptOutcome recordAttemptAndDecide (juce::String& installationId, const juce::String& today);
    void sendPing (const juce::String& installationId);

    Settings settings;
    std::atomic<bool> usageSeen { false };
    juce::WaitableEvent wakeEvent;
    juce::String lastAttemptDate;       // only touched by the thread that makes attempts
    services::RequestCanceller shutdownCanceller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UsageAnalytics)
};

} // namespace tandrel::analytics
