#include "services/FeedbackSender.h"

#include "services/FeedbackWorker.h"
#include "services/ServiceEndpoints.h"

#include <exception>

namespace tandrel::feedback
{

namespace
{
    constexpr int connectionTimeoutMs = 8000;
}

int postFeedbackTo (const juce::String& baseUrl, const juce::String& body)
{
    const auto url = juce::URL (baseUrl.trimCharactersAtEnd ("/") + "/v1/feedback").withPOSTData (body);

    juce::WebInputStream stream (url, true);
    stream.withCustomRequestCommand ("POST")
          .withExtraHeaders ("Content-Type: application/json\r\nAccept: application/json\r\n")
          .withConnectionTimeout (connectionTimeoutMs)
          .withNumRedirectsToFollow (0);

    // Attached while it connects, so that shutdown can cut the request short.
    auto& canceller = FeedbackWorker::shared().getCanceller();

    if (! canceller.attach (stream))
        return 0;

    const auto answered = stream.connect (nullptr) && ! stream.isError();
    canceller.detach (stream);

    // The answer's body is of no interest: the status says it all.
    return answered ? stream.getStatusCode() : 0;
}

int postFeedback (const juce::String& body)
{
    return postFeedbackTo (services::serviceBaseUrl(), body);
}

juce::ThreadPool& feedbackWorker()
{
    return FeedbackWorker::shared().getPool();
}

FeedbackResultCell sendFeedbackInBackground (FeedbackSender sender, juce::String body, juce::ThreadPool& pool)
{
    auto cell = std::make_shared<std::atomic<int>> (pendingResult);

    pool.addJob ([cell, sender = std::move (sender), body = std::move (body)]
    {
        int result = 0;

        // Only the sender's own errors are caught: a thread being stopped by force unwinds
        // through here with an exception that must reach the thread's end.
        try
        {
            result = sender != nullptr ? sender (body) : 0;
        }
        catch (const std::exception&)
        {
            result = 0;
        }

        cell->store (result);
    });

    return cell;
}

} // namespace tandrel::feedback
