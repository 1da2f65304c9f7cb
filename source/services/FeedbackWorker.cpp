#include "services/FeedbackWorker.h"

namespace tandrel::feedback
{

namespace
{
    // A cancelled stream returns at once; this only bounds a sender that ignores the canceller.
    constexpr int jobRemovalTimeoutMs = 10000;
}

JUCE_IMPLEMENT_SINGLETON (FeedbackWorker)

FeedbackWorker::FeedbackWorker() = default;

FeedbackWorker::~FeedbackWorker()
{
    // Cancel first, so that a job blocked in its request returns instead of being waited for;
    // a job that starts from now on finds the canceller closed and sends nothing. The instance
    // stays registered until its jobs are gone, so a late job still reaches this canceller.
    canceller.cancel();
    pool.removeAllJobs (true, jobRemovalTimeoutMs);
    clearSingletonInstance();
}

FeedbackWorker& FeedbackWorker::shared()
{
    return *getInstance();
}

} // namespace tandrel::feedback
