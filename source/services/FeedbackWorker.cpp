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
    legacyPool.reset();
    clearSingletonInstance();
}

FeedbackWorker& FeedbackWorker::shared()
{
    return *getInstance();
}

juce::ThreadPool& FeedbackWorker::getUnusedLegacyPool()
{
    const std::lock_guard<std::mutex> guard (legacyPoolLock);

    if (legacyPool == nullptr)
        legacyPool = std::make_unique<juce::ThreadPool> (1);

    return *legacyPool;
}

} // namespace tandrel::feedback
