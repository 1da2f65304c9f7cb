/*
 * Tests UsageAnalytics end to end against a loopback ReferenceService that records every request
 * it receives. A UsageRig supplies the settings, a temporary state folder and a ManualClock, so
 * each test controls both the day and the files on disk. Some tests start the background thread
 * and set the usage flag, then wait for the service to record a request. Others call makeAttempt
 * directly and check the AttemptOutcome it returns. Afterwards the state file is read back to
 * check the installation id and the last attempt date, and the later groups cover shutdown timing
 * and two processes racing for one daily ping.
 */
#include "ReferenceService.h"
#include "support/ManualClock.h"
#include "support/PollUntil.h"
#include "services/DeviceHash.h"
#include "services/UsageAnalytics.h"
#include "services/UsageState.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>

namespace tandrel::analytics
{
namespace
{

using testing::ManualClock;
using testing::ReferenceService;
using testing::TemporaryFolder;
using Outcome = UsageAnalytics::AttemptOutcome;

const juce::Time noonOfTheTestDay (1'797'076'800'000);   // 2026-12-12 12:00 UTC
constexpr auto testDay = "2026-12-12";
// Advancing the ManualClock by this amount moves formatUtcDate to the next calendar day, for
// example from testDay to "2026-12-13".
constexpr juce::int64 oneDayMs = 86'400'000;

/** Settings that reach a loopback reference service, with a temporary state folder and a
    clock the test moves. */
struct UsageRig
{
    // Builds fresh settings for each analytics instance; the stream factory receives the rig's two
    // counters, which the tests read to see whether and where streams were opened.
    UsageAnalytics::Settings settingsFor (const ReferenceService& service)
    {
        UsageAnalytics::Settings s;
        // The base URL must be https: with a plain http URL, makeAttempt returns
        // insecureServiceUrl before opening anything, as OnlyAnHttpsServiceIsEverContacted shows.
        s.serviceBaseUrl = "https://127.0.0.1:" + juce::String (service.getPort());
        s.stateFolder = folder.get().getChildFile ("Oribel/Tandrel");
        s.pluginVersion = "1.0.2";
        s.hostApplicationPath = "/usr/bin/ardour8";
        s.clock = &clock;
        // A fixed identifier gives a fixed hash, so the first test can rebuild the exact request
        // body.
        s.deviceHash = [] { return hashDeviceIdentifier ("machine of the test"); };
        s.openStream = testing::makeLoopbackStreamFactory (opensOnMessageThread, opens);
        // At 20 ms the thread notices the usage flag almost at once, whereas
        // ShutdownWithNothingToDoIsImmediate uses 15000.
        s.wakeIntervalMs = 20;
        return s;
    }

    // This path must match where UsageAnalytics keeps its state: the stateFolder plus
    // analytics-v1.json.
    juce::File stateFile() const { return folder.get().getChildFile ("Oribel/Tandrel/analytics-v1.json"); }
    juce::var readState() const  { return juce::JSON::parse (stateFile().loadFileAsString()); }

    // Uses ASSERT_TRUE, which gtest allows only in functions returning void; create() comes first
    // so the file exists before its text is replaced.
    void writeState (const juce::String& id, const juce::String& date) const
    {
        ASSERT_TRUE (stateFile().create().wasOk());
        ASSERT_TRUE (stateFile().replaceWithText (createStateFileText (id, date)));
    }

    TemporaryFolder folder;
    // The clock starts on the test day, so each first attempt records testDay as its date.
    ManualClock clock { noonOfTheTestDay.toMilliseconds() };
    // The counters are atomic because the analytics thread or the stream factory increments them
    // while the test thread reads them.
    std::atomic<int> opensOnMessageThread { 0 };
    std::atomic<int> opens { 0 };
};

/** One attempt on a background thread, as the analytics thread makes it. */
Outcome attemptOffMessageThread (UsageAnalytics& analytics)
{
    // Runs makeAttempt through testing::runOffMessageThread and passes its outcome back to the
    // test.
    return testing::runOffMessageThread ([&] { return analytics.makeAttempt(); });
}

//==============================================================================
TEST (UsageAnalytics, AfterAudioOnePingWithTheExactRequestReachesTheServer)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    UsageAnalytics analytics (rig.settingsFor (service));
    analytics.start();

    analytics.getUsageFlag().store (true);   // what the processor does for a block with frames
    // ASSERT stops the test if the service records no request.
    ASSERT_TRUE (service.waitForRequests (1));

    const auto request = service.getRequests()[0];
    EXPECT_EQ (request["method"].toString(), "POST");
    EXPECT_EQ (request["path"].toString(), "/api/analytics/usage");
    EXPECT_EQ (request["headers"]["Content-Type"].toString(), "application/json");

    const auto state = rig.readState();
    const auto id = state["analyticsInstallationId"].toString();
    // The id written to the state file must be a valid installation id and stored in lower case.
    EXPECT_TRUE (isInstallationId (id));
    EXPECT_EQ (id, id.toLowerCase());
    EXPECT_EQ (state["lastAnalyticsAttemptDate"].toString(), testDay);

    const auto deviceHash = hashDeviceIdentifier ("machine of the test");
    // Compares the whole body as a string, so the key order, the spacing and the presence of
    // deviceHash all count.
    EXPECT_EQ (request["body"].toString(),
               R"({"installationId": ")" + id + R"(", "pluginVersion": "1.0.2", "deviceHash": ")" + deviceHash + "\"}");

    // The lock file stays, readable and writable by its owner only.
    struct stat info {};
    // st_mode also holds the file-type bits, so the next line masks them off and keeps only the
    // permission bits.
    ASSERT_EQ (::stat (analytics.getLockFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // Zero means no stream was ever opened on the message thread.
    EXPECT_EQ (rig.opensOnMessageThread.load(), 0);
}

TEST (UsageAnalytics, OnePingPerUtcDayPerProcess)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    UsageAnalytics analytics (rig.settingsFor (service));
    analytics.start();

    analytics.markUsed();
    ASSERT_TRUE (service.waitForRequests (1));
    const auto firstId = rig.readState()["analyticsInstallationId"].toString();

    // More audio the same day: the flag is taken, but no second attempt.
    analytics.markUsed();
    // Seeing the flag back at false shows the thread took this use; the 100 ms sleep then gives it
    // about five wake-ups in which it could wrongly send again.
    ASSERT_TRUE (testing::pollUntil ([&] { return ! analytics.getUsageFlag().load(); }));
    juce::Thread::sleep (100);
    EXPECT_EQ (service.getRequests().size(), 1);

    // The next UTC day: one more ping, with the same installation id.
    rig.clock.advance (oneDayMs);
    analytics.markUsed();
    ASSERT_TRUE (service.waitForRequests (2));
    // The second day's ping reuses the id that the first one stored.
    EXPECT_TRUE (service.getRequests()[1]["body"].toString().contains (firstId));
    EXPECT_EQ (rig.readState()["lastAnalyticsAttemptDate"].toString(), "2026-12-13");
    EXPECT_EQ (rig.opensOnMessageThread.load(), 0);
}

TEST (UsageAnalytics, AHostThatNeverProcessesAudioNeverPings)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    UsageAnalytics analytics (rig.settingsFor (service));
    analytics.start();

    juce::Thread::sleep (300);   // fifteen wake-ups

    EXPECT_EQ (service.getRequests().size(), 0);
    // Without any use, not even the state file is created.
    EXPECT_FALSE (rig.stateFile().exists());
}

TEST (UsageAnalytics, TheStateFileDecidesTheIdAndWhetherToPing)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    const juce::String knownId = "0f8fad5b-d9cb-469f-a165-70867728950e";

    struct Case
    {
        const char* name;
        std::function<void (UsageRig&)> prepare;
        Outcome expected;
        bool keepsKnownId;
    };

    // Each case prepares the rig's state file, then gives the expected outcome and whether the id
    // sent should equal knownId; keepsKnownId is checked only when a request is sent. For the
    // upper-case case it is false because the id is kept as written, so it differs from the
    // lower-case knownId.
    const Case cases[] = {
        { "no state file: a new id", [] (UsageRig&) {}, Outcome::requestSent, false },
        { "yesterday: the id stays", [&] (UsageRig& r) { r.writeState (knownId, "2026-12-11"); }, Outcome::requestSent, true },
        { "upper-case id passes", [&] (UsageRig& r) { r.writeState (knownId.toUpperCase(), "2026-12-11"); }, Outcome::requestSent, false },
        { "today: another process pinged", [&] (UsageRig& r) { r.writeState (knownId, testDay); }, Outcome::stateRefused, true },
        { "version digit 3", [] (UsageRig& r) { r.writeState ("0f8fad5b-d9cb-369f-a165-70867728950e", "2026-12-11"); },
          Outcome::stateRefused, false },
        { "variant c", [] (UsageRig& r) { r.writeState ("0f8fad5b-d9cb-469f-c165-70867728950e", "2026-12-11"); },
          Outcome::stateRefused, false },
        { "damaged", [] (UsageRig& r) { ASSERT_TRUE (r.stateFile().create().wasOk()); r.stateFile().replaceWithText ("{\"analytics"); },
          Outcome::stateRefused, false },
        { "oversized", [&] (UsageRig& r) { r.writeState (knownId, "2026-12-11");
                                           // Appending 1024 spaces pushes the file over the
                                           // 1024-byte limit that
                                           // ReadsFilesFoldersAndOversizedFilesFromDisk pins down,
                                           // so the contents are refused by size alone.
                                           r.stateFile().appendText (juce::String::repeatedString (" ", 1024)); },
          Outcome::stateRefused, true },
        { "a folder", [] (UsageRig& r) { ASSERT_TRUE (r.stateFile().createDirectory().wasOk()); }, Outcome::stateRefused, false },
    };

    for (const auto& c : cases)
    {
        // A new rig for each case gives it its own folder and clock; the service is shared, so
        // request counts are measured from the count taken before the attempt.
        UsageRig rig;
        c.prepare (rig);
        const auto before = service.getRequests().size();
        UsageAnalytics analytics (rig.settingsFor (service));

        EXPECT_EQ (attemptOffMessageThread (analytics), c.expected) << c.name;

        const auto sent = c.expected == Outcome::requestSent;
        ASSERT_TRUE (service.waitForRequests (before + (sent ? 1 : 0))) << c.name;
        // A refused case has nothing to wait for, so it sleeps 50 ms to let any stray request
        // arrive before the count is checked.
        juce::Thread::sleep (sent ? 0 : 50);
        EXPECT_EQ (service.getRequests().size(), before + (sent ? 1 : 0)) << c.name;

        if (sent)
        {
            const auto id = rig.readState()["analyticsInstallationId"].toString();
            EXPECT_EQ (id == knownId, c.keepsKnownId) << c.name;
            EXPECT_TRUE (service.getRequests().getLast()["body"].toString().contains (id)) << c.name;
            EXPECT_EQ (rig.readState()["lastAnalyticsAttemptDate"].toString(), testDay) << c.name;
        }
    }
}

TEST (UsageAnalytics, DeletingTheStateFileMakesANewId)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    const UsageAnalytics::Settings settings = rig.settingsFor (service);

    UsageAnalytics first (settings);
    ASSERT_EQ (attemptOffMessageThread (first), Outcome::requestSent);
    const auto firstId = rig.readState()["analyticsInstallationId"].toString();

    ASSERT_TRUE (rig.stateFile().deleteFile());
    // Moves to the next day so the second instance's attempt falls on a new UTC date.
    rig.clock.advance (oneDayMs);
    UsageAnalytics second (settings);
    ASSERT_EQ (attemptOffMessageThread (second), Outcome::requestSent);

    const auto secondId = rig.readState()["analyticsInstallationId"].toString();
    EXPECT_TRUE (isInstallationId (secondId));
    // With the file gone, nothing remembers the first id, so a new one is made.
    EXPECT_NE (firstId, secondId);
}

TEST (UsageAnalytics, AFailedAttemptIsNotRetriedTheSameDay)
{
    // A damaged state file stops today's attempt; repairing it does not bring a retry today.
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    ASSERT_TRUE (rig.stateFile().create().wasOk());
    ASSERT_TRUE (rig.stateFile().replaceWithText ("not json"));
    UsageAnalytics analytics (rig.settingsFor (service));

    EXPECT_EQ (attemptOffMessageThread (analytics), Outcome::stateRefused);
    ASSERT_TRUE (rig.stateFile().deleteFile());
    // The same instance remembers today's refused attempt even after the damaged file is deleted,
    // so it does not try again.
    EXPECT_EQ (attemptOffMessageThread (analytics), Outcome::alreadyTriedToday);
    EXPECT_EQ (service.getRequests().size(), 0);
}

TEST (UsageAnalytics, OnlyAnHttpsServiceIsEverContacted)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    auto settings = rig.settingsFor (service);
    settings.serviceBaseUrl = service.getBaseUrl();   // plain http
    // A real WebInputStream with no loopback rewriting, so if the https check were skipped the
    // plain http service would record a request.
    settings.openStream = [] (const juce::URL& url, bool post) { return std::make_unique<juce::WebInputStream> (url, post); };
    UsageAnalytics analytics (settings);

    EXPECT_EQ (attemptOffMessageThread (analytics), Outcome::insecureServiceUrl);
    juce::Thread::sleep (50);
    EXPECT_EQ (service.getRequests().size(), 0);
    // The URL check comes before any file work, so not even the state folder is created.
    EXPECT_FALSE (rig.stateFile().getParentDirectory().exists());
}

TEST (UsageAnalytics, ProToolsDeveloperNeverPings)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    // The three paths spell "pro tools developer" in different letter cases, so the host check
    // must match without regard to case.
    for (auto path : { "/Applications/Pro Tools Developer.app/Contents/MacOS/Pro Tools",
                       "C:\\Program Files\\Avid\\PRO TOOLS developer\\ProTools.exe",
                       "/opt/pro tools DEVELOPER/bin/pt" })
    {
        UsageRig rig;
        auto settings = rig.settingsFor (service);
        settings.hostApplicationPath = path;
        UsageAnalytics analytics (settings);
        analytics.start();
        analytics.markUsed();

        // The thread ends on its own for this host.
        EXPECT_TRUE (testing::pollUntil ([&] { return ! analytics.isThreadRunning(); })) << path;
        // The flag stays true because nothing ever takes it.
        EXPECT_TRUE (analytics.getUsageFlag().load()) << path;
    }

    EXPECT_EQ (service.getRequests().size(), 0);
}

TEST (UsageAnalytics, WithNetworkUseTurnedOffTheThreadEndsWithoutAPing)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    auto settings = rig.settingsFor (service);
    settings.networkUseAllowed = false;
    UsageAnalytics analytics (settings);
    analytics.start();
    analytics.markUsed();

    EXPECT_TRUE (testing::pollUntil ([&] { return ! analytics.isThreadRunning(); }));
    // The thread exits before it takes the flag, which stays set.
    EXPECT_TRUE (analytics.getUsageFlag().load());
    EXPECT_EQ (service.getRequests().size(), 0);
    EXPECT_FALSE (rig.stateFile().exists());
}

//==============================================================================
// Shutdown

TEST (UsageAnalytics, ShutdownWithNothingToDoIsImmediate)
{
    const ReferenceService service;
    UsageRig rig;
    auto settings = rig.settingsFor (service);
    // At this interval, shutting down quickly requires the thread's wait to be cut short instead
    // of running out.
    settings.wakeIntervalMs = 15000;   // the product's interval
    auto analytics = std::make_unique<UsageAnalytics> (settings);
    analytics->start();
    juce::Thread::sleep (50);

    // Destroying the instance must stop its thread in under half a second.
    EXPECT_LT (testing::secondsTakenBy ([&] { analytics.reset(); }), 0.5);
}

TEST (UsageAnalytics, ShutdownCutsShortARequestTheServerNeverAnswers)
{
    const ReferenceService service ({ "--usage-mode", "stall" });
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    auto analytics = std::make_unique<UsageAnalytics> (rig.settingsFor (service));
    analytics->start();
    analytics->markUsed();

    // The request has reached the server, which holds it unanswered.
    ASSERT_TRUE (service.waitForRequests (1));

    const auto seconds = testing::secondsTakenBy ([&] { analytics.reset(); });
    EXPECT_LT (seconds, 10.0) << "far below the 20 s the server holds the request";
    std::cout << "    shutdown during an unanswered ping took " << seconds << " s\n";
}

TEST (UsageAnalytics, APingToAServerThatNeverAcceptsEndsAtTheConnectionTimeOut)
{
    const ReferenceService service ({ "--backlog-full" });
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    auto settings = rig.settingsFor (service);
    // The test sets one second so that it runs quickly.
    settings.connectionTimeoutMs = 1000;   // the product's is 3 s; JUCE gives curl whole seconds
    UsageAnalytics analytics (settings);

    Outcome outcome {};
    const auto seconds = testing::secondsTakenBy ([&] { outcome = attemptOffMessageThread (analytics); });

    // A connection that is never accepted still reports requestSent, since the outcome reflects
    // that the request was started, not that it was answered.
    EXPECT_EQ (outcome, Outcome::requestSent);
    // At least 0.9 s shows the attempt waited for the connection time-out instead of failing at
    // once.
    EXPECT_GE (seconds, 0.9);
    EXPECT_LT (seconds, 10.0) << "a connection that is never accepted only ends at the time-out";
    std::cout << "    ping to a server that never accepts gave up after " << seconds << " s\n";
}

TEST (UsageAnalytics, NoRequestStartsOnceShutdownHasBegun)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    UsageRig rig;
    UsageAnalytics analytics (rig.settingsFor (service));

    // Signalling exit before any attempt shows that makeAttempt checks for shutdown before it
    // opens a stream.
    analytics.signalThreadShouldExit();

    EXPECT_EQ (attemptOffMessageThread (analytics), Outcome::shuttingDown);
    // No stream was opened at all, not merely no request delivered.
    EXPECT_EQ (rig.opens.load(), 0);
    juce::Thread::sleep (50);
    EXPECT_EQ (service.getRequests().size(), 0);
}

//==============================================================================
// Two host processes at once: tandrel-usage-race started twice, each making one attempt as
// soon as a shared "go" file appears.

TEST (UsageAnalytics, TwoProcessesSendOnePingBetweenThem)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());

    // Three rounds give the two children more chances to interleave in different orders.
    for (int round = 0; round < 3; ++round)
    {
        TemporaryFolder raceFolder;
        const auto before = service.getRequests().size();

        juce::ChildProcess children[2];
        juce::File readyFiles[2];

        for (int i = 0; i < 2; ++i)
        {
            readyFiles[i] = raceFolder.get().getChildFile ("ready-" + juce::String (i));
            // Each child receives the shared race folder, so both use the same state file, plus
            // the service port and its own ready file.
            ASSERT_TRUE (children[i].start (juce::StringArray { TANDREL_USAGE_RACE_EXECUTABLE,
                                                                raceFolder.get().getFullPathName(),
                                                                juce::String (service.getPort()),
                                                                readyFiles[i].getFullPathName() }));
        }

        // Both children wait at the start line before the race begins.
        ASSERT_TRUE (testing::pollUntil ([&] { return readyFiles[0].exists() && readyFiles[1].exists(); }));
        // The go file appears only once both ready files exist, so both children start at nearly
        // the same moment.
        ASSERT_TRUE (raceFolder.get().getChildFile ("go").create().wasOk());

        juce::StringArray outcomes;

        for (auto& child : children)
        {
            // Because this returns only when the child exits, each child has finished with the
            // service by the time its output is read.
            const auto output = child.readAllProcessOutput();   // returns when the child exits
            EXPECT_EQ (child.getExitCode(), 0u) << output;
            // Keeps the number after "OUTCOME " up to the end of that line.
            outcomes.add (output.fromFirstOccurrenceOf ("OUTCOME ", false, false).upToFirstOccurrenceOf ("\n", false, false));
        }

        // Each child waited for its answer, so everything they sent has arrived by now.
        std::cout << "    round " << round << " outcomes: " << outcomes.joinIntoString (", ") << "\n";
        // Exactly one request in total across both children.
        EXPECT_EQ (service.getRequests().size(), before + 1) << "round " << round;
        // One child must report requestSent and the other a different outcome, so the second
        // process was refused.
        EXPECT_EQ (outcomes.indexOf (juce::String ((int) Outcome::requestSent)) >= 0
                       && outcomes.size() == 2 && outcomes[0] != outcomes[1], true)
            << "round " << round << ": " << outcomes.joinIntoString (", ");
    }
}

} // namespace
} // namespace tandrel::analytics

namespace tandrel::analytics
{
namespace
{

// Calling shared() twice must return the same instance, and that instance must already be running
// its thread with the usage flag still clear.
TEST (UsageAnalyticsSingleton, TheFirstCallCreatesAndStartsOneSharedInstance)
{
    // No use is marked, so the product instance never reaches its folder or its service; JUCE's
    // shutdown at the end of the test program deletes it.
    auto& first = UsageAnalytics::shared();
    auto& second = UsageAnalytics::shared();

    EXPECT_EQ (&first, &second);
    // Once shared() has created the instance, getInstanceWithoutCreating returns it.
    EXPECT_EQ (UsageAnalytics::getInstanceWithoutCreating(), &first);
    EXPECT_TRUE (first.isThreadRunning());
    EXPECT_EQ (first.getThreadName(), "Tandrel usage");
    EXPECT_FALSE (first.getUsageFlag().load());
}

} // namespace
} // namespace tandrel::analytics
