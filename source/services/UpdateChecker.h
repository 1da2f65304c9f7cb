#pragma once

#include "engine/timing/Clock.h"
#include "services/CancellableWebRequest.h"
#include "services/RequestWorker.h"
#include "services/UpdateFeed.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace tandrel
{

//==============================================================================
/** Limits of one feed download. */
struct FeedDownloadLimits
{
    int connectionTimeoutMs = 2000;
    int readDeadlineMs = 6000;
    juce::int64 maxBodyBytes = maxFeedBytes;
};

/** Downloads the feed at the URL within the limits: the body, or empty on any failure
    (no response, a status other than 200, a redirect, a deadline, an oversized body, a
    cancellation). While it runs the request is attached to the shutdown canceller, when one is
    given, so that quitting cuts it short. */
juce::String fetchFeedFrom (const juce::URL& feedUrl,
                            const FeedDownloadLimits& limits = {},
                            const services::WebStreamFactory& openStream = services::makeDefaultWebStreamFactory(),
                            services::RequestCanceller* shutdown = nullptr);

/** Downloads the product's own update feed, cut short when the shutdown canceller fires. */
juce::String fetchFeed (services::RequestCanceller& shutdown);

//==============================================================================
/**
    Finds out whether a newer release exists, at most once a day per installed version.

    One process-wide object: editors call checkOnEditorOpen() when they open and read
    getSnapshot() on every refresh. The check runs on a thread of its own and shares its
    result with other processes through a small cache file; every failure ends quietly in
    "Couldn't check". Destroying the checker cancels a download in flight and joins the
    thread, so quitting during a check does not wait for the network.
*/
class UpdateChecker
{
public:
    /** The published state, copied in one locked read. */
    struct Snapshot
    {
        bool updateAvailable = false;
        juce::String updateNotes;
        UpdateStatus status = UpdateStatus::notChecked;
        juce::int64 lastCheckAttempt = 0;
    };

    /** Downloads the feed: its body, or empty on any failure. Runs on the checker's thread; its
        request attaches to the canceller it is given, which fires when the checker goes. */
    using FeedFetch = std::function<juce::String (services::RequestCanceller& shutdown)>;

    /** The check reads the clock's wall time (whole seconds since 1970); the clock outlives
        the checker. */
    UpdateChecker (juce::File cacheFile, juce::String installedVersion, juce::String osVersion,
                   FeedFetch fetch, const Clock& clock = Clock::system(), bool networkUseAllowed = true);

    /** Cancels a download in flight and waits for the check's thread to end. */
    ~UpdateChecker();

    /** The process-wide instance, with the product's cache file, version and feed. */
    static UpdateChecker& shared();

    /** Message thread: starts a check unless one is running, the last is less than a day old, or
        network use is turned off. */
    void checkOnEditorOpen();

    /** Any thread: the published state. */
    Snapshot getSnapshot() const;

    /** True while a check job is queued or running. */
    bool isCheckInFlight() const noexcept   { return checkInFlight.load(); }

    /** The operating system's version as digits and dots, for the feed's minimum. */
    static juce::String getOperatingSystemVersionText();

private:
    void runCheck();
    juce::int64 now() const;

    juce::File cacheFile;
    juce::String installedVersion;
    juce::String osVersion;
    FeedFetch fetch;
    const Clock& clock;
    const bool networkUseAllowed;
    std::atomic<bool> checkInFlight { false };
    std::atomic<juce::int64> lastCheckSeconds { 0 };

    mutable std::mutex lock;
    bool updateAvailable = false;
    juce::String updateNotes;
    UpdateStatus status = UpdateStatus::notChecked;
    juce::int64 lastCheckAttempt = 0;

    // Last: it goes first, so no check runs on the members above once they start to go.
    services::RequestWorker worker { "Tandrel update check" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

/** The footer label's tooltip for a snapshot: the status's tooltip and, after an attempt,
    "Last check attempt: " with its local time. */
juce::String getUpdateStatusTooltip (const UpdateChecker::Snapshot& snapshot);

} // namespace tandrel
