#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tandrel::services
{

/** Creates the unconnected stream for one request. The product uses JUCE's own web stream;
    tests put their own in to reach a plain-http server on the loopback interface. */
using WebStreamFactory = std::function<std::unique_ptr<juce::WebInputStream> (const juce::URL&, bool sendsPostData)>;

/** JUCE's WebInputStream for the URL: the product's way onto the network. */
WebStreamFactory makeDefaultWebStreamFactory();

//==============================================================================
/**
    Lets one thread cut short requests that other threads are blocked in.

    JUCE's web reads only return once their buffer is full or the transfer has ended, so a
    slow server can hold a reader far beyond any deadline; cancelling the stream from outside
    is the one way to end such a read. Several requests may be attached at once (feedback
    from several editors). Once cancelled, every later attach fails, so a request that has
    not started yet never starts.
*/
class RequestCanceller
{
public:
    RequestCanceller() = default;

    /** Registers a stream the calling thread is about to use; false once cancelled. */
    bool attach (juce::WebInputStream& stream);

    /** Forgets the stream; call before destroying it. */
    void detach (juce::WebInputStream& stream);

    /** Any thread: cancels every attached stream and every later attach. */
    void cancel();

    bool isCancelled() const;

    /** The number of streams attached now. */
    int getNumAttached() const;

private:
    mutable std::mutex lock;
    std::vector<juce::WebInputStream*> activeStreams;
    bool cancelled = false;

    JUCE_DECLARE_NON_COPYABLE (RequestCanceller)
};

//==============================================================================
/** Cancels a request when its deadline passes; the deadline can be moved while it waits. */
class RequestDeadline
{
public:
    RequestDeadline (RequestCanceller& canceller, int milliseconds);
    ~RequestDeadline();

    /** Sets the deadline to the given time from now. */
    void restart (int milliseconds);

private:
    void waitForDeadline();

    RequestCanceller& canceller;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::chrono::steady_clock::time_point deadline;
    bool finished = false;
    bool expired = false;
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (RequestDeadline)
};

} // namespace tandrel::services
