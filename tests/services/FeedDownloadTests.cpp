#include "ReferenceService.h"
#include "services/UpdateChecker.h"

#include <gtest/gtest.h>

namespace tandrel
{
namespace
{

using testing::ReferenceService;
using testing::runOffMessageThread;
using testing::secondsTakenBy;

juce::URL feedUrlOf (const ReferenceService& service)
{
    return juce::URL (service.getBaseUrl() + "/downloads/tandrel-latest.json");
}

juce::String fetchFrom (const ReferenceService& service)
{
    return runOffMessageThread ([&] { return fetchFeedFrom (feedUrlOf (service)); });
}

/** A feed file of exactly the given size: an accepted document padded inside a string. */
juce::File writeFeedOfSize (const juce::TemporaryFile& file, int totalBytes)
{
    const juce::String head = R"({"schemaVersion":1,"version":"1.0.2","available":true,"pad":")";
    const auto text = head + juce::String::repeatedString ("x", totalBytes - head.length() - 2) + "\"}";
    EXPECT_TRUE (file.getFile().replaceWithText (text, false, false, nullptr));
    EXPECT_EQ (file.getFile().getSize(), totalBytes);
    return file.getFile();
}

TEST (FeedDownload, SendsOneGetWithTheAcceptHeaderAndReturnsTheBody)
{
    const juce::TemporaryFile feed (".json");
    const juce::String document = R"({"schemaVersion":1,"version":"1.1.0","available":true})";
    ASSERT_TRUE (feed.getFile().replaceWithText (document));

    const ReferenceService service ({ "--feed", feed.getFile().getFullPathName() });
    ASSERT_TRUE (service.isRunning());

    EXPECT_EQ (fetchFrom (service), document);

    const auto requests = service.getRequests();
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0]["method"].toString(), "GET");
    EXPECT_EQ (requests[0]["path"].toString(), "/downloads/tandrel-latest.json");
    EXPECT_EQ (requests[0]["headers"]["Accept"].toString(), "application/json");
}

TEST (FeedDownload, AnythingButAPlain200WithinTheSizeLimitIsAFailure)
{
    const juce::TemporaryFile atLimit (".json"), overLimit (".json");
    writeFeedOfSize (atLimit, 262144);
    writeFeedOfSize (overLimit, 262145);

    struct Case { const char* name; juce::StringArray options; bool expectBody; };

    const Case cases[] = {
        { "262,144 bytes", { "--feed", atLimit.getFile().getFullPathName() }, true },
        { "262,145 bytes", { "--feed", overLimit.getFile().getFullPathName() }, false },
        { "301 is not followed", { "--feed-mode", "redirect" }, false },
        { "500", { "--feed-mode", "error" }, false },
        { "404", { "--feed", "/nonexistent/feed.json" }, false },
    };

    for (const auto& c : cases)
    {
        const ReferenceService service (c.options);
        ASSERT_TRUE (service.isRunning()) << c.name;

        const auto body = fetchFrom (service);
        EXPECT_EQ (body.isNotEmpty(), c.expectBody) << c.name;

        if (c.expectBody)
        {
            EXPECT_EQ (body.getNumBytesAsUTF8(), 262144u) << c.name;
        }

        // Exactly one request: a redirect is never followed.
        EXPECT_EQ (service.getRequests().size(), 1) << c.name;
    }
}

TEST (FeedDownload, NoServerGivesAnEmptyBody)
{
    int closedPort = 0;
    {
        const ReferenceService service;
        closedPort = service.getPort();
    }

    EXPECT_TRUE (runOffMessageThread ([&] { return fetchFeedFrom (juce::URL ("http://127.0.0.1:" + juce::String (closedPort)
                                                                               + "/downloads/tandrel-latest.json")); }).isEmpty());
}

// The product waits 2 s to connect and 6 s to read; the tests below give small limits of their
// own and check that each kind of failure ends at its limit, not at what the server would do.
static_assert (FeedDownloadLimits {}.connectionTimeoutMs == 2000);
static_assert (FeedDownloadLimits {}.readDeadlineMs == 6000);

// JUCE hands libcurl its connection time-out in whole seconds, rounded up: one second is
// the smallest that means what it says.
constexpr FeedDownloadLimits smallLimits { 1000, 600, maxFeedBytes };

// Far above the small limits on any machine, far below the 20 s the stand-in server holds a
// stalled or trickling answer: only a fetch that ignores its limits gets here.
constexpr double ignoredTheLimits = 10.0;

juce::String fetchWithSmallLimits (const ReferenceService& service)
{
    return runOffMessageThread ([&] { return fetchFeedFrom (feedUrlOf (service), smallLimits); });
}

TEST (FeedDownload, EachKindOfSilenceEndsAtItsLimit)
{
    struct Case { const char* name; juce::StringArray options; double limitSeconds; };

    const Case cases[] = {
        { "a server that never accepts: the connection time-out", { "--backlog-full" }, 1.0 },
        { "a server that takes the request and never answers: the connection time-out", { "--feed-mode", "stall" }, 1.0 },
        { "a server that trickles forever: the reading deadline", { "--feed-mode", "trickle" }, 0.6 },
    };

    for (const auto& c : cases)
    {
        const ReferenceService service (c.options);
        ASSERT_TRUE (service.isRunning()) << c.name;

        juce::String body;
        const auto seconds = secondsTakenBy ([&] { body = fetchWithSmallLimits (service); });

        EXPECT_TRUE (body.isEmpty()) << c.name;
        EXPECT_GE (seconds, c.limitSeconds * 0.9) << c.name;
        EXPECT_LT (seconds, ignoredTheLimits) << c.name;
        std::cout << "    " << c.name << " (" << c.limitSeconds << " s): gave up after " << seconds << " s\n";
    }
}

} // namespace
} // namespace tandrel
