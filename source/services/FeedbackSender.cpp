#include "services/FeedbackSender.h"

#include "services/FeedbackWorker.h"
#include "services/ServiceEndpoints.h"

namespace tandrel::feedback
{

namespace
{
    constexpr int connectionTimeoutMs = 8000;

    /** Travels with a job: a job that shutdown drops before it runs still answers "no
        response", so that nothing polls its cell forever. */
    struct AnswerWhenDropped
    {
        explicit AnswerWhenDropped (FeedbackResultCell c) : cell (std::move (c)) {}

        ~AnswerWhenDropped()
        {
            auto expected = pendingResult;
            cell->compare_exchange_strong (expected, 0);
        }

        FeedbackResultCell cell;
    };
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

FeedbackResultCell sendFeedbackInBackground (FeedbackSender sender, juce::String body)
{
    return sendFeedbackInBackground (std::move (sender), std::move (body), FeedbackWorker::shared().getWorker());
}

FeedbackResultCell sendFeedbackInBackground (FeedbackSender sender, juce::String body, services::RequestWorker& worker)
{
    auto cell = std::make_shared<std::atomic<int>> (pendingResult);

    // Refused after shutdown, or dropped by it, the job answers 0 as it goes.
    worker.post ([answer = std::make_shared<AnswerWhenDropped> (cell),
                  sender = std::move (sender), body = std::move (body)]
    {
        int result = 0;

        // The worker's own thread is never stopped by force, so every failure of the sender,
        // whatever it throws, can be caught here and read as "no response".
        try
        {
            result = sender != nullptr ? sender (body) : 0;
        }
        catch (...)
        {
            result = 0;
        }

        answer->cell->store (result);
    });

    return cell;
}

} // namespace tandrel::feedback
