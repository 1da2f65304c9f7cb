/*
 * Lets one thread end web reads blocked in others: RequestCanceller keeps a mutex-guarded list of
 * attached streams and a cancelled flag, and RequestDeadline runs a watcher thread that calls the
 * canceller's cancel() once its deadline passes. A stream must be detached before it is destroyed,
 * since cancel() calls into each one still listed.
 */
#include "services/CancellableWebRequest.h"

#include <algorithm>

namespace tandrel::services
{

WebStreamFactory makeDefaultWebStreamFactory()
{
    return [] (const juce::URL& url, bool sendsPostData)
    {
        return std::make_unique<juce::WebInputStream> (url, sendsPostData);
    };
}

//==============================================================================
bool RequestCanceller::attach (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> guard (lock);

    // Checked under the lock cancel() takes, so a stream is either listed when cancel() runs or
    // refused here.
    if (cancelled)
        return false;

    activeStreams.push_back (&stream);
    return true;
}

void RequestCanceller::detach (juce::WebInputStream& stream)
{
    const std::lock_guard<std::mutex> guard (lock);
    activeStreams.erase (std::remove (activeStreams.begin(), activeStreams.end(), &stream), activeStreams.end());
}

void RequestCanceller::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    for (auto* stream : activeStreams)
        stream->cancel();
}

bool RequestCanceller::isCancelled() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return cancelled;
}

int RequestCanceller::getNumAttached() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int) activeStreams.size();
}

//==============================================================================
RequestDeadline::RequestDeadline (RequestCanceller& cancellerToUse, int milliseconds)
    : canceller (cancellerToUse),
      deadline (std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds))
{
    watcher = std::thread ([this] { waitForDeadline(); });
}

RequestDeadline::~RequestDeadline()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        finished = true;
    }

    wake.notify_all();
    watcher.join();
}

void RequestDeadline::restart (int milliseconds)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
    }

    wake.notify_all();
}

void RequestDeadline::waitForDeadline()
{
    std::unique_lock<std::mutex> guard (lock);

    while (! finished)
    {
        // Rechecked on every wake, since wait_until also returns when restart() moves the
        // deadline; a later deadline sends the loop back to wait.
        if (std::chrono::steady_clock::now() >= deadline)
        {
            expired = true;
            // Unlocked before cancel(), so this lock is not held while the canceller takes its
            // own.
            guard.unlock();
            canceller.cancel();
            return;
        }

        wake.wait_until (guard, deadline);
    }
}

} // namespace tandrel::services
