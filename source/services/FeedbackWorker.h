#pragma once

#include "services/RequestWorker.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>


namespace tandrel::feedback
{

//==============================================================================
/**
    The process-wide home of feedback requests: the thread their jobs run on and the canceller
    their streams attach to, shared by every plug-in instance.

    It goes with JUCE's shutdown (the Standalone quitting, a host unloading the last plug-in
    instance): the request in flight is cancelled and the thread joined, so that nothing is
    left for JUCE to kill by force on the way out and no job outlives the code it runs. Quitting
    during a send therefore takes only as long as the request takes to notice its cancellation.
*/
class FeedbackWorker : public juce::DeletedAtShutdown
{
public:
    FeedbackWorker();
    ~FeedbackWorker() override;

    /** The process-wide instance, created on first use. */
    static FeedbackWorker& shared();

    /** The thread feedback jobs run on. */
    services::RequestWorker& getWorker() noexcept               { return worker; }

    /** Every feedback stream attaches here while it connects; shutdown cancels them. */
    services::RequestCanceller& getCanceller() noexcept         { return worker.getCanceller(); }

    JUCE_DECLARE_SINGLETON (FeedbackWorker, false)

private:
    services::RequestWorker worker { "Tandrel feedback" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackWorker)
};

} // namespace tandrel::feedback
