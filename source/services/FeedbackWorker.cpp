#include "services/FeedbackWorker.h"

namespace tandrel::feedback
{

JUCE_IMPLEMENT_SINGLETON (FeedbackWorker)

FeedbackWorker::FeedbackWorker() = default;

FeedbackWorker::~FeedbackWorker()
{
    // Cancel and join: a job blocked in its request returns at once, and a job that has not
    // started is dropped. The instance stays registered until then, so a running job still
    // reaches this worker's canceller.
    worker.shutdown();
    clearSingletonInstance();
}

FeedbackWorker& FeedbackWorker::shared()
{
    return *getInstance();
}

} // namespace tandrel::feedback
