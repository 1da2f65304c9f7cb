#pragma once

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

/** The process-wide pool that runs feedback requests, shared by every plug-in instance. */
juce::ThreadPool& feedbackWorker();

/** Queues one send on the pool. The job holds its own copies of the sender, the body and the
    cell and never touches the caller; a sender that throws a std::exception gives 0. */
FeedbackResultCell sendFeedbackInBackground (FeedbackSender sender, juce::String body,
                                             juce::ThreadPool& pool = feedbackWorker());

} // namespace tandrel::feedback
