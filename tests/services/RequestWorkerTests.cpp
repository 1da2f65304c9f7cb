/*
 * Tests RequestWorker: jobs posted to it run one at a time in posting order on a thread other than
 * the caller's, and shutdown cancels the running job through the worker's canceller, drops queued
 * ones and makes later posts return false.
 */
#include "services/RequestWorker.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tandrel::services
{
namespace
{

TEST (RequestWorker, RunsJobsOneAfterAnotherInTheirOrderOffTheCallersThread)
{
    RequestWorker worker ("test worker");
    std::vector<int> order;
    std::atomic<int> ran { 0 }, onCallersThread { 0 };
    const auto caller = std::this_thread::get_id();

    // Each job records its index in a plain vector, which only the worker's one thread writes.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (worker.post ([&, i]
        {
            if (std::this_thread::get_id() == caller)
                ++onCallersThread;

            order.push_back (i);   // one thread: no two jobs at once
            ++ran;
        }));

    // All five must have run before shutdown, since shutdown drops any job still queued.
    ASSERT_TRUE (testing::pollUntil ([&] { return ran.load() == 5; }));
    worker.shutdown();

    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (onCallersThread.load(), 0);
}

TEST (RequestWorker, ShutdownCancelsTheRunningJobDropsTheQueuedAndRefusesNewOnes)
{
    RequestWorker worker ("test worker");
    std::atomic<bool> started { false }, sawCancellation { false }, queuedRan { false };

    // A job that waits for the canceller, as a request blocked on a silent server does.
    worker.post ([&]
    {
        started = true;

        // The job spins until the canceller is set; sawCancellation being true once shutdown
        // returns shows shutdown set it and waited for the job.
        while (! worker.getCanceller().isCancelled())
            std::this_thread::yield();

        sawCancellation = true;
    });
    worker.post ([&] { queuedRan = true; });
    ASSERT_TRUE (testing::pollUntil ([&] { return started.load(); }));

    worker.shutdown();

    EXPECT_TRUE (sawCancellation.load());
    EXPECT_FALSE (queuedRan.load());
    // A post after shutdown returns false and its job never runs.
    EXPECT_FALSE (worker.post ([&] { queuedRan = true; }));
    EXPECT_FALSE (queuedRan.load());
}

} // namespace
} // namespace tandrel::services
