#include "SilentServer.h"
#include "services/FeedbackSender.h"
#include "services/FeedbackWorker.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <iostream>

namespace tandrel::feedback
{
namespace
{

using testing::pollUntil;
using testing::SilentServer;

// Far below the request's own 8-second connection time-out, far above what cancelling takes:
// only a shutdown that waits for the request can exceed it.
constexpr double shutdownBoundSeconds = 4.0;

bool requestArrived (const SilentServer& server)
{
    return pollUntil ([&] { return server.getReceived().contains ("\"id\":"); });
}

TEST (FeedbackShutdown, CancelsARequestInFlightAndSendsNothingAfterwards)
{
    const SilentServer server;
    ASSERT_TRUE (server.isListening());
    const auto baseUrl = server.getBaseUrl();
    const auto send = [baseUrl] (const juce::String& body) { return postFeedbackTo (baseUrl, body); };

    const auto cell = sendFeedbackInBackground (send, R"({"id":"in flight"})");
    ASSERT_TRUE (requestArrived (server));
    EXPECT_EQ (FeedbackWorker::shared().getCanceller().getNumAttached(), 1);
    const auto queued = sendFeedbackInBackground (send, R"({"id":"queued"})");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    FeedbackWorker::deleteInstance();
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;

    // Both answer "no response": the one in flight was cut short, the queued one never went.
    EXPECT_EQ (cell->load(), 0);
    EXPECT_EQ (queued->load(), 0);
    EXPECT_FALSE (server.getReceived().contains ("queued"));
    EXPECT_LT (seconds, shutdownBoundSeconds);
    std::cout << "    shutdown with a request in flight took " << seconds << " s\n";

    // A new worker takes requests again.
    EXPECT_FALSE (FeedbackWorker::shared().getCanceller().isCancelled());
}

// Through the shell, which reports how the program ended: "status 0" for a clean exit,
// 128 + the signal's number for a crash.
TEST (FeedbackShutdown, AProcessQuittingDuringASendEndsAtOnceAndCleanly)
{
    const SilentServer server;
    ASSERT_TRUE (server.isListening());

    const juce::TemporaryFile quitFile;
    const auto command = juce::String ("\"") + TANDREL_FEEDBACK_QUIT_EXECUTABLE + "\" " + server.getBaseUrl()
                       + " \"" + quitFile.getFile().getFullPathName() + "\" 2>&1; echo \"status $?\"";

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { "/bin/sh", "-c", command }));
    ASSERT_TRUE (requestArrived (server)) << process.readAllProcessOutput();

    ASSERT_TRUE (quitFile.getFile().create().wasOk());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto finished = pollUntil ([&] { return ! process.isRunning(); });
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    const auto output = process.readAllProcessOutput();

    ASSERT_TRUE (finished) << output;
    EXPECT_TRUE (output.contains ("result 0")) << output;
    EXPECT_TRUE (output.trimEnd().endsWith ("status 0")) << output;
    EXPECT_FALSE (output.contains ("killing thread by force")) << output;
    EXPECT_LT (seconds, shutdownBoundSeconds) << output;
    std::cout << "    quit with a request in flight: the process ended " << seconds << " s later, "
              << output.fromLastOccurrenceOf ("status", true, false).trim() << "\n";
}

} // namespace
} // namespace tandrel::feedback
