#pragma once

#include "services/CancellableWebRequest.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

namespace tandrel::feedback
{

//==============================================================================
/**
    The process-wide home of feedback requests: the pool their jobs run on and the canceller
    their streams attach to.

    It goes with JUCE's shutdown (the Standalone quitting, a host unloading the last plug-in
    instance): every request in flight is cancelled and the jobs are waited for, so that
    nothing is left for JUCE to kill by force on the way out, and no job outlives the code it
    runs. A request never blocks shutdown for longer than its stream takes to notice.
*/
class FeedbackWorker : public juce::DeletedAtShutdown
{
public:
    FeedbackWorker();
    ~FeedbackWorker() override;

    /** The process-wide instance, created on first use. */
    static FeedbackWorker& shared();

    juce::ThreadPool& getPool() noexcept                        { return pool; }

    /** Every feedback stream attaches here while it connects; shutdown cancels them. */
    services::RequestCanceller& getCanceller() noexcept         { return canceller; }

    JUCE_DECLARE_SINGLETON (FeedbackWorker, false)

private:
    services::RequestCanceller canceller;

    // One thread: feedback is sent rarely, and JUCE's pool gives each idle thread only half a
    // second to stop when it is destroyed before killing it by force (which JUCE's own thread
    // entry turns into an abort); fewer threads, fewer chances on a loaded machine.
    juce::ThreadPool pool { 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackWorker)
};

} // namespace tandrel::feedback
