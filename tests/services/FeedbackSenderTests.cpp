#include "ReferenceService.h"
#include "services/FeedbackSender.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

namespace tandrel::feedback
{
namespace
{

using testing::ReferenceService;
using testing::runOffMessageThread;

// Builds the body with the four fields the tests send; the id is what lets the service tell a
// resend from a new submission, as the rate-limit test relies on. The object is released into a
// var, which owns it from then on.
juce::String feedbackBody (const juce::String& id, const juce::String& message = "The accent is too loud.")
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("source", "general");
    object->setProperty ("pluginVersion", "1.0.2");
    object->setProperty ("message", message);
    object->setProperty ("id", id);
    return juce::JSON::toString (juce::var (object.release()), false);
}

int postTo (const ReferenceService& service, const juce::String& body)
{
    // Blocks until the post, run on a thread of its own, returns its status.
    return runOffMessageThread ([&] { return postFeedbackTo (service.getBaseUrl(), body); });
}

/** Waits (bounded) for the job behind a result cell. */
int waitForResult (const FeedbackResultCell& cell)
{
    // The poll is bounded, so a job that never ends leaves pendingResult in the cell and the
    // caller's expectation fails instead of hanging.
    testing::pollUntil ([&] { return cell->load() != pendingResult; });
    return cell->load();
}

TEST (FeedbackSender, PostsTheBodyAsJsonAndReturnsTheStatus)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    // A non-ASCII letter, quotes and a newline make the logged body match the sent one only if the
    // JSON escaping and UTF-8 encoding came through intact.
    const auto body = feedbackBody (juce::Uuid().toDashedString(), juce::String::fromUTF8 ("Zählzeit \"eins\"\nbitte lauter"));

    EXPECT_EQ (postTo (service, body), 200);

    // Each entry is one logged request as {method, path, headers, body}.
    const auto requests = service.getRequests();
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0]["method"].toString(), "POST");
    EXPECT_EQ (requests[0]["path"].toString(), "/v1/feedback");
    EXPECT_EQ (requests[0]["headers"]["Content-Type"].toString(), "application/json");
    EXPECT_EQ (requests[0]["headers"]["Accept"].toString(), "application/json");
    EXPECT_EQ (requests[0]["body"].toString(), body);
}

TEST (FeedbackSender, TheServiceRecognisesARepeatAndLimitsTheRate)
{
    // With a limit of one the service accepts one new submission: the resend of the same id still
    // gets 200, a second id gets 429, and all three requests are logged.
    const ReferenceService service ({ "--feedback-limit", "1" });
    ASSERT_TRUE (service.isRunning());
    const auto first = feedbackBody (juce::Uuid().toDashedString());

    EXPECT_EQ (postTo (service, first), 200);
    EXPECT_EQ (postTo (service, first), 200) << "a resend of the same submission is not a new one";
    EXPECT_EQ (postTo (service, feedbackBody (juce::Uuid().toDashedString())), 429);
    EXPECT_EQ (service.getRequests().size(), 3);
}

TEST (FeedbackSender, OtherAnswersAreReturnedAsTheyCame)
{
    struct Case { const char* status; int expected; };

    // Each status the service is told to send comes back unchanged, so 201 and 204 are not folded
    // into 200 and 301 is not followed.
    for (const auto& c : { Case { "500", 500 }, Case { "301", 301 }, Case { "201", 201 }, Case { "204", 204 } })
    {
        const ReferenceService service ({ "--feedback-status", c.status });
        ASSERT_TRUE (service.isRunning());
        EXPECT_EQ (postTo (service, feedbackBody (juce::Uuid().toDashedString())), c.expected) << c.status;
        // One logged request per case shows the 301 was not followed to another address.
        EXPECT_EQ (service.getRequests().size(), 1) << "a redirect is never followed";
    }
}

TEST (FeedbackSender, NoServerGivesZero)
{
    // The service is started and destroyed inside the block only to learn a port that is closed
    // afterwards, so the post finds no listener and returns 0.
    int closedPort = 0;
    {
        const ReferenceService service;
        closedPort = service.getPort();
    }

    EXPECT_EQ (runOffMessageThread ([&] { return postFeedbackTo ("http://127.0.0.1:" + juce::String (closedPort), "{}"); }), 0);
}

TEST (FeedbackSender, TheJobRunsOnTheWorkerPoolAndFillsTheCellOnce)
{
    juce::WaitableEvent release;
    std::atomic<int> callsOnMessageThread { 0 };
    std::atomic<bool> started { false };
    juce::String received;

    // The sender notes whether it ran on the message thread, keeps the body and blocks on release,
    // so the cell can be read while the job is still running.
    const auto cell = sendFeedbackInBackground ([&] (const juce::String& body)
                                                {
                                                    if (juce::MessageManager::existsAndIsCurrentThread())
                                                        ++callsOnMessageThread;

                                                    received = body;
                                                    started = true;
                                                    // The 5000 ms bound keeps the job from blocking the
                                                    // run forever if the test fails before signalling.
                                                    release.wait (5000);
                                                    return 429;
                                                },
                                                "{\"id\": \"x\"}");

    ASSERT_TRUE (testing::pollUntil ([&] { return started.load(); }));
    // The cell still holds pendingResult while the sender is blocked: it is filled only with the
    // sender's return value.
    EXPECT_EQ (cell->load(), pendingResult);
    release.signal();

    EXPECT_EQ (waitForResult (cell), 429);
    EXPECT_EQ (received, "{\"id\": \"x\"}");
    EXPECT_EQ (callsOnMessageThread.load(), 0);
}

TEST (FeedbackSender, AThrowingSenderGivesZero)
{
    // The sender throws instead of returning; the cell ends at 0, the same value as no response.
    const auto cell = sendFeedbackInBackground ([] (const juce::String&) -> int { throw std::runtime_error ("no network"); }, "{}");
    EXPECT_EQ (waitForResult (cell), 0);
}

TEST (FeedbackSender, TheCellOutlivesTheForm)
{
    // The form may be gone before the job ends: the job's own reference keeps the cell alive.
    juce::WaitableEvent release;
    // A weak_ptr watches the cell without owning it, so expired() turns true only when the last
    // owner lets go.
    std::weak_ptr<std::atomic<int>> watched;
    {
        const auto cell = sendFeedbackInBackground ([&] (const juce::String&) { release.wait (5000); return 200; }, "{}");
        watched = cell;
    }

    // The test's own reference went with the block; the cell survives because the job, still
    // blocked on release, holds one.
    EXPECT_FALSE (watched.expired());
    release.signal();

    // Once released the job ends and drops its reference, which frees the cell.
    EXPECT_TRUE (testing::pollUntil ([&] { return watched.expired(); }));
}

TEST (FeedbackSender, EndToEndThroughTheSharedWorker)
{
    const ReferenceService service;
    ASSERT_TRUE (service.isRunning());
    const auto baseUrl = service.getBaseUrl();

    // The lambda holds its own copy of the address, so the job needs nothing from the test's stack
    // but the URL.
    const auto cell = sendFeedbackInBackground ([baseUrl] (const juce::String& body) { return postFeedbackTo (baseUrl, body); },
                                                feedbackBody (juce::Uuid().toDashedString()));

    // A real post through the shared worker: 200 in the cell and one logged request show it was
    // sent exactly once.
    EXPECT_EQ (waitForResult (cell), 200);
    EXPECT_EQ (service.getRequests().size(), 1);
}

} // namespace
} // namespace tandrel::feedback
