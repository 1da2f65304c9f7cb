/*
 * Sends every parameter's current value to its listeners, either now on the message thread or
 * through an async update whose completion a VST3 caller waits for.
 */
#include "engine/plugin/HostParameterAnnouncer.h"

HostParameterAnnouncer::HostParameterAnnouncer (juce::AudioProcessor& processorToAnnounce) : processor (processorToAnnounce) {}

HostParameterAnnouncer::~HostParameterAnnouncer()
{
    // Cancels a queued callback so handleAsyncUpdate cannot run on a destroyed object.
    cancelPendingUpdate();
}

void HostParameterAnnouncer::announceNow()
{
    // With no message thread in the process there is nobody to race with.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        announce();
        return;
    }

    // Cleared before triggering, so the wait below is only released by this announcement's signal.
    announced.reset();
    triggerAsyncUpdate();

    if (processor.wrapperType == juce::AudioProcessor::wrapperType_VST3)
        announced.wait (maximumWaitMilliseconds);
}

void HostParameterAnnouncer::handleAsyncUpdate()
{
    announce();
    announced.signal();
}

void HostParameterAnnouncer::announceAgainIfAnnouncedBefore()
{
    // exchange tests and clears the flag in one step.
    if (announcedSinceLastCheck.exchange (false))
    {
        announceNow();
        announcedSinceLastCheck = false;
    }
}

void HostParameterAnnouncer::announce()
{
    // Set before sending, so a later announceAgainIfAnnouncedBefore repeats this announcement.
    announcedSinceLastCheck = true;

    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
