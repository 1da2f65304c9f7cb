#include "services/RequestWorker.h"

#include <exception>

namespace tandrel::services
{

RequestWorker::RequestWorker (juce::String name)
    : threadName (std::move (name))
{
}

RequestWorker::~RequestWorker()
{
    shutdown();
}

bool RequestWorker::post (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (stopping)
            return false;

        jobs.push_back (std::move (job));

        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
    }

    wake.notify_one();
    return true;
}

void RequestWorker::shutdown()
{
    std::deque<std::function<void()>> dropped;

    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
        dropped.swap (jobs);
    }

    // Cancelled before the wait: a job blocked in its request returns instead of being
    // waited for, and a job about to attach finds the canceller closed.
    canceller.cancel();
    wake.notify_all();

    if (thread.joinable())
    {
        // The worker cannot wait for itself; a job that shuts down its own worker only stops it.
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    }

    // The dropped jobs (and whatever they captured) go here, outside the lock.
    dropped.clear();
}

void RequestWorker::run()
{
    juce::Thread::setCurrentThreadName (threadName);

    std::unique_lock<std::mutex> guard (lock);

    for (;;)
    {
        wake.wait (guard, [this] { return stopping || ! jobs.empty(); });

        if (stopping)
            return;

        auto job = std::move (jobs.front());
        jobs.pop_front();
        guard.unlock();

        // Jobs deal with their own failures; one that escapes must not end the thread (and
        // with it the process). Nothing stops this thread by force, so no forced unwind passes.
        try
        {
            job();
        }
        catch (const std::exception&)
        {
        }

        job = nullptr;
        guard.lock();
    }
}

} // namespace tandrel::services
