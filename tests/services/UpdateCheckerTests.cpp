/*
 * Tests UpdateChecker, which runs a feed download as a job off the message thread, caches the
 * outcome in a JSON file and reports a status snapshot. CheckerRig builds a checker on a temporary
 * cache file with a manual clock and counts its fetches; checkAndWait starts a check as an editor
 * would and waits for the job to end. Cases cover the once-a-day limit within and across
 * processes, caches to ignore, failed or malformed downloads, one job for many editors, the
 * network switch, cancelling on destruction and the tooltip text.
 */
#include "ReferenceService.h"
#include "services/UpdateChecker.h"
#include "SilentServer.h"
#include "support/ManualClock.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <iostream>

namespace tandrel
{
namespace
{

using testing::ManualClock;
using testing::ReferenceService;
using testing::TemporaryFolder;

// Seconds since the epoch; the manual clock takes milliseconds, so the rig multiplies by 1000, and
// one day further on is startOfTest + 86400.
constexpr juce::int64 startOfTest = 1'800'000'000;

/** A checker on a temporary cache file, fetching from a reference service (or a stand-in),
    with a clock the test moves. */
struct CheckerRig
{
    // This form takes a fetch that receives the checker's shutdown canceller, so a real download
    // can be cut short.
    explicit CheckerRig (UpdateChecker::FeedFetch fetchToUse, juce::String installed = "1.0.2")
        : installedVersion (std::move (installed)), fetch (std::move (fetchToUse))
    {
    }

    /** A stand-in download that knows nothing of shutdown. */
    explicit CheckerRig (std::function<juce::String()> fetchToUse, juce::String installed = "1.0.2")
        : CheckerRig ([f = std::move (fetchToUse)] (services::RequestCanceller&) { return f(); }, std::move (installed))
    {
    }

    std::unique_ptr<UpdateChecker> makeChecker()
    {
        // The checker's fetch wraps the rig's: it counts every call, and those made on the message
        // thread, before delegating, so tests can assert how many downloads happened and where.
        return std::make_unique<UpdateChecker> (cacheFile(), installedVersion, "6.1",
                                                [this] (services::RequestCanceller& shutdown)
                                                {
                                                    ++fetches;

                                                    if (juce::MessageManager::existsAndIsCurrentThread())
                                                        ++fetchesOnMessageThread;

                                                    return fetch (shutdown);
                                                },
                                                clock, networkUseAllowed);
    }

    // The Tandrel subfolder does not exist at first; tests that pre-fill the cache create it.
    juce::File cacheFile() const { return folder.get().getChildFile ("Tandrel/update-cache.json"); }
    juce::var readCache() const  { return juce::JSON::parse (cacheFile().loadFileAsString()); }

    TemporaryFolder folder;
    juce::String installedVersion;
    UpdateChecker::FeedFetch fetch;
    ManualClock clock { startOfTest * 1000 };
    // Read when makeChecker runs, so it must be set before that call.
    bool networkUseAllowed = true;
    std::atomic<int> fetches { 0 };
    std::atomic<int> fetchesOnMessageThread { 0 };
};

/** Starts a check as an editor would and waits (bounded) for its job. */
UpdateChecker::Snapshot checkAndWait (UpdateChecker& checker)
{
    checker.checkOnEditorOpen();

    // The poll is bounded: if the job never ends the expectation fails and the snapshot is
    // returned anyway.
    EXPECT_TRUE (testing::pollUntil ([&] { return ! checker.isCheckInFlight(); }));
    return checker.getSnapshot();
}

UpdateChecker::FeedFetch fetchFrom (const juce::String& baseUrl)
{
    const auto url = juce::URL (baseUrl + "/downloads/tandrel-latest.json");
    return [url] (services::RequestCanceller& shutdown)
    {
        // The empty braces give default limits; the checker's canceller is passed so destroying
        // the checker can abort the request.
        return fetchFeedFrom (url, {}, services::makeDefaultWebStreamFactory(), &shutdown);
    };
}

UpdateChecker::FeedFetch fetchFromService (const ReferenceService& service)
{
    return fetchFrom (service.getBaseUrl());
}

juce::String feedText (const char* version, const char* extra = "")
{
    // For example feedText ("1.1.0") gives {"schemaVersion":1,"version":"1.1.0","available":true};
    // extra is spliced in before the closing brace.
    return juce::String (R"({"schemaVersion":1,"version":")") + version + R"(","available":true)" + extra + "}";
}

//==============================================================================
TEST (UpdateChecker, FirstCheckDownloadsShowsLatestVersionAndCachesTheFeed)
{
    const juce::TemporaryFile feed (".json");
    ASSERT_TRUE (feed.getFile().replaceWithText (feedText ("1.0.2")));
    const ReferenceService service ({ "--feed", feed.getFile().getFullPathName() });
    ASSERT_TRUE (service.isRunning());

    // The job waits for this event, so "Checking..." can be seen while it runs.
    juce::WaitableEvent release;
    // The download waits on release, so the checking status can be seen before it finishes.
    CheckerRig rig ([&, download = fetchFromService (service)] (services::RequestCanceller& shutdown)
                    {
                        release.wait (5000);
                        return download (shutdown);
                    });
    auto checker = rig.makeChecker();

    EXPECT_EQ (checker->getSnapshot().status, UpdateStatus::notChecked);
    checker->checkOnEditorOpen();
    // checkOnEditorOpen has returned while the job is blocked, with the status already checking.
    EXPECT_EQ (checker->getSnapshot().status, UpdateStatus::checking);
    release.signal();

    const auto snapshot = checkAndWait (*checker);
    EXPECT_EQ (snapshot.status, UpdateStatus::upToDate);
    EXPECT_FALSE (snapshot.updateAvailable);
    // The clock holds startOfTest * 1000 ms, and lastCheckAttempt reads back in seconds as
    // startOfTest.
    EXPECT_EQ (snapshot.lastCheckAttempt, startOfTest);
    EXPECT_EQ (rig.fetchesOnMessageThread.load(), 0);
    EXPECT_EQ (service.getRequests().size(), 1);

    const auto cache = rig.readCache();
    EXPECT_EQ ((juce::int64) cache["checkedAt"], startOfTest);
    EXPECT_EQ (cache["feed"]["version"].toString(), "1.0.2");
    EXPECT_EQ (cache["installedVersion"].toString(), "1.0.2");
    EXPECT_TRUE (cache["fetchSucceeded"].isBool() && (bool) cache["fetchSucceeded"]);
    // The cache is written as a single line.
    EXPECT_FALSE (rig.cacheFile().loadFileAsString().containsChar ('\n'));
}

TEST (UpdateChecker, ChecksAtMostOnceADayInAProcessAndAcrossProcesses)
{
    const juce::TemporaryFile feed (".json");
    ASSERT_TRUE (feed.getFile().replaceWithText (feedText ("1.1.0")));
    const ReferenceService service ({ "--feed", feed.getFile().getFullPathName() });
    ASSERT_TRUE (service.isRunning());

    CheckerRig rig (fetchFromService (service));
    auto checker = rig.makeChecker();
    // Feed 1.1.0 against installed 1.0.2 gives updateFound.
    EXPECT_EQ (checkAndWait (*checker).status, UpdateStatus::updateFound);

    // A second editor a minute later: no job at all.
    rig.clock.setCurrentTimeSeconds (startOfTest + 60);
    // One minute after its own check, the same checker starts no job.
    checker->checkOnEditorOpen();
    EXPECT_FALSE (checker->isCheckInFlight());

    // Another process within the day reads the cache and downloads nothing.
    rig.clock.setCurrentTimeSeconds (startOfTest + 86399);
    // A new checker stands for another process and shares only the cache file; 86399 s is one
    // second short of a day.
    auto otherProcess = rig.makeChecker();
    const auto fromCache = checkAndWait (*otherProcess);
    EXPECT_EQ (fromCache.status, UpdateStatus::updateFound);
    EXPECT_TRUE (fromCache.updateNotes.startsWith ("Update available: 1.1.0"));
    // The attempt time comes from the cache's checkedAt, not from the clock.
    EXPECT_EQ (fromCache.lastCheckAttempt, startOfTest);

    // A day later the same process checks again.
    rig.clock.setCurrentTimeSeconds (startOfTest + 86400);
    // At exactly 86400 s the first checker downloads again.
    checkAndWait (*checker);

    // Two fetches in all: the second process read the cache and fetched nothing.
    EXPECT_EQ (rig.fetches.load(), 2);
    EXPECT_EQ (service.getRequests().size(), 2);
    EXPECT_EQ (rig.fetchesOnMessageThread.load(), 0);
}

TEST (UpdateChecker, ACacheFromAnotherVersionOrTheFutureIsIgnored)
{
    struct Case { const char* name; juce::int64 checkedAt; const char* writer; };

    // Each cache claims 1.5.0 is out, yet the result is upToDate after one fetch, so the cache was
    // ignored: one writer differs from installed 1.0.2, one is dated 60 s ahead of the clock, one
    // is exactly 86400 s old.
    const Case cases[] = {
        { "written by 1.0.1", startOfTest - 60, "1.0.1" },
        { "checked in the future", startOfTest + 60, "1.0.2" },
        { "a day old", startOfTest - 86400, "1.0.2" },
    };

    for (const auto& c : cases)
    {
        CheckerRig rig ([] { return feedText ("1.0.2"); });
        // create() makes the missing folder and an empty file before replaceWithText fills it.
        ASSERT_TRUE (rig.cacheFile().create().wasOk());
        ASSERT_TRUE (rig.cacheFile().replaceWithText (createUpdateCacheText (c.checkedAt, juce::JSON::parse (feedText ("1.5.0")),
                                                                             c.writer, true)));
        auto checker = rig.makeChecker();

        EXPECT_EQ (checkAndWait (*checker).status, UpdateStatus::upToDate) << c.name;
        EXPECT_EQ (rig.fetches.load(), 1) << c.name;
        // The cache is rewritten with the new check time.
        EXPECT_EQ ((juce::int64) rig.readCache()["checkedAt"], startOfTest) << c.name;
    }
}

TEST (UpdateChecker, AFailedDownloadWithoutCacheIsQuietAndWaitsADay)
{
    const ReferenceService service ({ "--feed-mode", "error" });
    ASSERT_TRUE (service.isRunning());

    CheckerRig rig (fetchFromService (service));
    auto checker = rig.makeChecker();

    const auto snapshot = checkAndWait (*checker);
    // A 500 from the service with no cache: checkFailed and no update.
    EXPECT_EQ (snapshot.status, UpdateStatus::checkFailed);
    EXPECT_FALSE (snapshot.updateAvailable);
    EXPECT_EQ (snapshot.lastCheckAttempt, startOfTest);

    const auto cache = rig.readCache();
    EXPECT_TRUE (cache["feed"].isVoid());
    // The failure is cached with a null feed, so it still counts toward the daily limit.
    EXPECT_TRUE (rig.cacheFile().loadFileAsString().contains (R"("feed": null)"));
    EXPECT_FALSE ((bool) cache["fetchSucceeded"]);

    // Another process within the day: "Couldn't check" again, from the cache, no request.
    rig.clock.setCurrentTimeSeconds (startOfTest + 3600);
    // A new checker 3600 s later reads the failure from the cache; the service still has one
    // request.
    EXPECT_EQ (checkAndWait (*rig.makeChecker()).status, UpdateStatus::checkFailed);
    EXPECT_EQ (service.getRequests().size(), 1);
}

TEST (UpdateChecker, DownloadFailuresKeepAKnownUpdate)
{
    struct Case { const char* name; std::function<juce::String()> fetch; };

    const Case cases[] = {
        { "no body", [] { return juce::String(); } },
        { "malformed JSON", [] { return juce::String (R"({"schemaVersion":1,"version":"1.2.0","available":)"); } },
        { "rejected document", [] { return juce::String (R"({"schemaVersion":2,"version":"1.2.0","available":true})"); } },
        { "a throwing download", []() -> juce::String { throw std::runtime_error ("network"); } },
    };

    for (const auto& c : cases)
    {
        CheckerRig rig (c.fetch);
        ASSERT_TRUE (rig.cacheFile().create().wasOk());
        // The cache is 90000 s old, over a day, so each case downloads; each download fails in its
        // own way, and the cached 1.1.0 still gives updateFound.
        ASSERT_TRUE (rig.cacheFile().replaceWithText (createUpdateCacheText (startOfTest - 90000, juce::JSON::parse (feedText ("1.1.0")),
                                                                             "1.0.2", true)));
        auto checker = rig.makeChecker();
        const auto snapshot = checkAndWait (*checker);

        EXPECT_TRUE (snapshot.updateAvailable) << c.name;
        EXPECT_EQ (snapshot.status, UpdateStatus::updateFound) << c.name;

        // The cache keeps the old feed, marks the failure and restarts the 24 hours.
        const auto cache = rig.readCache();
        EXPECT_EQ (cache["feed"]["version"].toString(), "1.1.0") << c.name;
        EXPECT_FALSE ((bool) cache["fetchSucceeded"]) << c.name;
        EXPECT_EQ ((juce::int64) cache["checkedAt"], startOfTest) << c.name;
    }
}

TEST (UpdateChecker, MalformedFeedFromTheServerReadsAsCouldNotCheck)
{
    struct Case { const char* name; juce::String body; };

    const Case cases[] = {
        { "cut short", R"({"schemaVersion": 1, "version": "1.0.2", "available": tr)" },
        // Deep enough to overflow the pool thread's stack in JUCE's recursive parser.
        { "200,000 brackets", juce::String::repeatedString ("[", 200000) },
    };

    for (const auto& c : cases)
    {
        const juce::TemporaryFile feed (".json");
        ASSERT_TRUE (feed.getFile().replaceWithText (c.body, false, false, nullptr));
        const ReferenceService service ({ "--feed", feed.getFile().getFullPathName() });
        ASSERT_TRUE (service.isRunning());

        CheckerRig rig (fetchFromService (service));
        // Both bodies end as checkFailed, with fetchSucceeded false in the cache, after exactly
        // one request.
        EXPECT_EQ (checkAndWait (*rig.makeChecker()).status, UpdateStatus::checkFailed) << c.name;
        EXPECT_FALSE ((bool) rig.readCache()["fetchSucceeded"]) << c.name;
        EXPECT_EQ (service.getRequests().size(), 1) << c.name;
    }
}

TEST (UpdateChecker, ADeeplyNestedCacheIsIgnoredAndTheFeedDownloaded)
{
    CheckerRig rig ([] { return feedText ("1.1.0"); });
    ASSERT_TRUE (rig.cacheFile().getParentDirectory().createDirectory().wasOk());
    // A cache of 200000 open brackets is ignored; the one fetch and fetchSucceeded true show it
    // was replaced by the fresh result.
    ASSERT_TRUE (rig.cacheFile().replaceWithText (juce::String::repeatedString ("[", 200000), false, false, nullptr));

    EXPECT_EQ (checkAndWait (*rig.makeChecker()).status, UpdateStatus::updateFound);
    EXPECT_EQ (rig.fetches.load(), 1);
    EXPECT_TRUE ((bool) rig.readCache()["fetchSucceeded"]);
}

TEST (UpdateChecker, AnUnwritableCacheIsIgnored)
{
    CheckerRig rig ([] { return feedText ("1.1.0"); });
    // A folder with something in it where the cache file should be: it can be neither read
    // nor replaced (the tests run as root, so permissions would not stop a write).
    ASSERT_TRUE (rig.cacheFile().getChildFile ("keep").create().wasOk());

    EXPECT_EQ (checkAndWait (*rig.makeChecker()).status, UpdateStatus::updateFound);
    // The folder is untouched after the check: the failed cache write did not change the status.
    EXPECT_TRUE (rig.cacheFile().isDirectory());
}

TEST (UpdateChecker, OnlyOneJobRunsHoweverManyEditorsOpen)
{
    juce::WaitableEvent release;
    CheckerRig rig ([&] { release.wait (5000); return feedText ("1.0.2"); });
    auto checker = rig.makeChecker();

    // Five opens while the first job is blocked on release still give one fetch.
    for (int i = 0; i < 5; ++i)
        checker->checkOnEditorOpen();

    release.signal();
    checkAndWait (*checker);
    EXPECT_EQ (rig.fetches.load(), 1);
}

TEST (UpdateChecker, WithNetworkUseTurnedOffNoCheckStarts)
{
    CheckerRig rig ([] { return feedText ("9.9.9"); });
    rig.networkUseAllowed = false;
    auto checker = rig.makeChecker();

    checker->checkOnEditorOpen();

    EXPECT_FALSE (checker->isCheckInFlight());
    EXPECT_EQ (rig.fetches.load(), 0);
    EXPECT_EQ (checker->getSnapshot().status, UpdateStatus::notChecked);
    EXPECT_FALSE (checker->getSnapshot().updateAvailable);
    // With network use off there is no job, no fetch and no cache file.
    EXPECT_FALSE (rig.cacheFile().exists());
}

// Far below the 8 s the download itself may take against a server that never answers, far
// above what a cancelled request takes: only a checker that waits for the network exceeds it.
constexpr double shutdownBoundSeconds = 4.0;

TEST (UpdateChecker, GoingAwayCancelsADownloadInFlightAndRecordsNoAttempt)
{
    const testing::SilentServer server;
    ASSERT_TRUE (server.isListening());

    // The download targets the silent server, so it stays in flight until cancelled.
    CheckerRig rig (fetchFrom (server.getBaseUrl()));
    auto checker = rig.makeChecker();
    checker->checkOnEditorOpen();
    // Waiting for the GET to arrive makes the reset happen mid-download.
    ASSERT_TRUE (testing::pollUntil ([&] { return server.getReceived().contains ("GET /downloads/"); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Measures how long destroying the checker blocks while its download is in flight.
    checker.reset();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    EXPECT_LT (seconds, shutdownBoundSeconds);
    std::cout << "    the checker went " << seconds << " s after a download started against a silent server\n";

    // The next process checks again instead of reading a failure into the cache.
    EXPECT_FALSE (rig.cacheFile().exists());
}

TEST (UpdateChecker, TooltipNamesTheLastAttemptInLocalTime)
{
    UpdateChecker::Snapshot snapshot;
    snapshot.status = UpdateStatus::checkFailed;
    // With no attempt time the tooltip is the message alone.
    EXPECT_EQ (getUpdateStatusTooltip (snapshot),
               "Could not confirm the latest version. You can check the downloads page.");

    snapshot.lastCheckAttempt = startOfTest;
    // With an attempt time, a second line gives it in local time as day, abbreviated month, year
    // and hours:minutes.
    EXPECT_EQ (getUpdateStatusTooltip (snapshot),
               "Could not confirm the latest version. You can check the downloads page.\nLast check attempt: "
                   + juce::Time (startOfTest * 1000).formatted ("%d %b %Y %H:%M"));
}

} // namespace
} // namespace tandrel
