#pragma once

#include "services/CancellableWebRequest.h"

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tandrel::services
{

//==============================================================================
/**
    A background thread of its own for network jobs, run one after another in the order they
    were posted, and the canceller their requests attach to.

    Shutdown cancels the request in flight (and every later one), drops the jobs that have not
    started and joins the thread without a time limit. Nothing is ever killed by force: a job
    whose request is cancelled returns at once, so joining takes no longer than a job takes to
    notice. JUCE's ThreadPool, by contrast, gives each thread half a second to stop and then
    kills it, which can abort the whole process on a busy machine.

    The thread starts with the first job, so an object that never sends costs no thread.
*/
class RequestWorker
{
public:
    explicit RequestWorker (juce::String threadName);

    /** Shuts down (see shutdown()). */
    ~RequestWorker();

    /** Any thread: queues a job; false, and the job is dropped unrun, once shut down. A job
        attaches its request to getCanceller() so that shutdown can cut it short. */
    bool post (std::function<void()> job);

    /** Cancels the request in flight and every later attach, drops the queued jobs and waits
        for the running one to return. Any thread but the worker's own; calling it again does
        nothing more. */
    void shutdown();

    /** The canceller shutdown triggers; requests of the jobs attach their streams to it. */
    RequestCanceller& getCanceller() noexcept      { return canceller; }

private:
    void run();

    const juce::String threadName;
    RequestCanceller canceller;

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (RequestWorker)
};

} // namespace tandrel::services
