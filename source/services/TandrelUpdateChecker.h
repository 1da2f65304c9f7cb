#pragma once

#include "services/CancellableWebRequest.h"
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
    (no response, a status other than 200, a redirect, a deadline, an oversized body). */
juce::String fetchFeedFrom (const juce::URL& feedUrl,
                            const FeedDownloadLimits& limits = {},
                            const services::WebStreamFactory& openStream = services::makeDefaultWebStreamFactory());

/** Downloads the product's own update feed. */
juce::String fetchFeed();

//==============================================================================
/**
    Finds out whether a newer release exists, at most once a day per installed version.

    One process-wide object: editors call checkOnEditorOpen() when they open and read
    getSnapshot() on every refresh. The check runs on its own pool thread and shares its
    result with other processes through a small cache file; every failure ends quietly in
    "Couldn't check".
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

    /** The clock in whole seconds since 1970; tests move it. */
    using Clock = std::function<juce::int64()>;

    UpdateChecker (juce::File cacheFile, juce::String installedVersion, juce::String osVersion,
                   std::function<juce::String()> fetch, Clock clock = {});
    ~UpdateChecker();

    /** The process-wide instance, with the product's cache file, version and feed. */
    static UpdateChecker& shared();

    /** Message thread: starts a check unless one is running or the last is less than a day old. */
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
    std::function<juce::String()> fetch;
    Clock clock;
    std::atomic<bool> checkInFlight { false };
    std::atomic<juce::int64> lastCheckSeconds { 0 };

    mutable std::mutex lock;
    bool updateAvailable = false;
    juce::String updateNotes;
    UpdateStatus status = UpdateStatus::notChecked;
    juce::int64 lastCheckAttempt = 0;

    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

/** The footer label's tooltip for a snapshot: the status's tooltip and, after an attempt,
    "Last check attempt: " with its local time. */
juce::String getUpdateStatusTooltip (const UpdateChecker::Snapshot& snapshot);

} // namespace tandrel
