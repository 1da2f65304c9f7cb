#include "services/FeedbackSender.h"

#include "services/ServiceEndpoints.h"

namespace tandrel::feedback
{

namespace
{
    constexpr int connectionTimeoutMs = 8000;
}

int postFeedbackTo (const juce::String& baseUrl, const juce::String& body)
{
    const auto url = juce::URL (baseUrl.trimCharactersAtEnd ("/") + "/v1/feedback").withPOSTData (body);

    int statusCode = 0;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                             .withHttpRequestCmd ("POST")
                             .withExtraHeaders ("Content-Type: application/json\r\nAccept: application/json\r\n")
                             .withConnectionTimeoutMs (connectionTimeoutMs)
                             .withNumRedirectsToFollow (0)
                             .withStatusCode (&statusCode);

    // The answer's body is of no interest: the status says it all.
    const auto stream = url.createInputStream (options);
    return stream != nullptr ? statusCode : 0;
}

int postFeedback (const juce::String& body)
{
    return postFeedbackTo (services::serviceBaseUrl(), body);
}

juce::ThreadPool& feedbackWorker()
{
    static juce::ThreadPool pool;
    return pool;
}

FeedbackResultCell sendFeedbackInBackground (FeedbackSender sender, juce::String body, juce::ThreadPool& pool)
{
    auto cell = std::make_shared<std::atomic<int>> (pendingResult);

    pool.addJob ([cell, sender = std::move (sender), body = std::move (body)]
    {
        int result = 0;

        try
        {
            result = sender != nullptr ? sender (body) : 0;
        }
        catch (...)
        {
            result = 0;
        }

        cell->store (result);
    });

    return cell;
}

} // namespace tandrel::feedback
