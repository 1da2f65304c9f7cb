#pragma once

#include "services/RequestWorker.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

namespace tandrel::feedback
{

/** Sends one JSON body and returns the HTTP status code, or 0 when no response came. */
using FeedbackSender = std::function<int (const juce::String& body)>;

/** The result cell of one request: -1 while pending, then the sender's result. Owned jointly
    by the form and the job, so either may go first. */
using FeedbackResultCell = std::shared_ptr<std::atomic<int>>;

constexpr int pendingResult = -1;

/** POSTs the body to the product's feedback service. Blocks: worker threads only. */
int postFeedback (const juce::String& body);

/** POSTs the body to "<baseUrl>/v1/feedback"; the status code, or 0 without a response or
    when the process-wide feedback worker cancels the request because JUCE is shutting down. */
int postFeedbackTo (const juce::String& baseUrl, const juce::String& body);

/** Queues one send on the process-wide feedback thread. The job holds its own copies of the
    sender, the body and the cell and never touches the caller; a sender that throws gives 0,
    and so does a send queued during shutdown, or dropped by it before it started. */
FeedbackResultCell sendFeedbackInBackground (FeedbackSender sender, juce::String body);

/** The same on the given worker. */
FeedbackResultCell sendFeedbackInBackground (FeedbackSender sender, juce::String body,
                                             services::RequestWorker& worker);

} // namespace tandrel::feedback
