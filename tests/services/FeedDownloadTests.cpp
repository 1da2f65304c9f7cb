#include "ReferenceService.h"
#include "services/TandrelUpdateChecker.h"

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

    juce::Thread::sleep (100);
    EXPECT_TRUE (runOffMessageThread ([&] { return fetchFeedFrom (juce::URL ("http://127.0.0.1:" + juce::String (closedPort)
                                                                               + "/downloads/tandrel-latest.json")); }).isEmpty());
}

// The bounds are measured with the product's own limits: 2 s to connect, 6 s to read.
TEST (FeedDownload, AServerThatNeverAcceptsIsLeftAtTheConnectionTimeOut)
{
    const ReferenceService service ({ "--backlog-full" });
    ASSERT_TRUE (service.isRunning());

    juce::String body;
    const auto seconds = secondsTakenBy ([&] { body = fetchFrom (service); });

    EXPECT_TRUE (body.isEmpty());
    EXPECT_GE (seconds, 1.5);
    EXPECT_LT (seconds, 3.5) << "connection time-out is 2 s";
    std::cout << "    backlog-full server gave up after " << seconds << " s\n";
}

TEST (FeedDownload, AServerThatStallsAfterTheRequestIsLeftAtTheConnectionTimeOut)
{
    const ReferenceService service ({ "--feed-mode", "stall" });
    ASSERT_TRUE (service.isRunning());

    juce::String body;
    const auto seconds = secondsTakenBy ([&] { body = fetchFrom (service); });

    EXPECT_TRUE (body.isEmpty());
    EXPECT_LT (seconds, 3.5) << "no answer at all ends with the 2 s time-out";
    std::cout << "    stalled answer gave up after " << seconds << " s\n";
}

TEST (FeedDownload, AServerThatTricklesIsCutOffAtTheReadingDeadline)
{
    const ReferenceService service ({ "--feed-mode", "trickle" });
    ASSERT_TRUE (service.isRunning());

    juce::String body;
    const auto seconds = secondsTakenBy ([&] { body = fetchFrom (service); });

    EXPECT_TRUE (body.isEmpty());
    EXPECT_GE (seconds, 5.9);
    EXPECT_LT (seconds, 6.8) << "reading deadline is 6 s";
    std::cout << "    trickling answer cut off after " << seconds << " s\n";
}

} // namespace
} // namespace tandrel
