#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    Tells the host the current value of every parameter again, from the message loop.

    A host selects a program from inside its own parameter call, and JUCE's VST3 wrapper
    drops every parameter notification made during that call: the preset's volumes and
    un-mutes would reach the audio but never the host's view (which may then send the old
    values back). Announcing them once the call has returned keeps the two in step.
*/
class HostParameterAnnouncer : private juce::AsyncUpdater
{
public:
    explicit HostParameterAnnouncer (juce::AudioProcessor& processorToAnnounce) : processor (processorToAnnounce) {}
    ~HostParameterAnnouncer() override { cancelPendingUpdate(); }

    /** Announces every parameter at the next turn of the message loop. */
    void announceSoon() { triggerAsyncUpdate(); }

private:
    void handleAsyncUpdate() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());
    }

    juce::AudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (HostParameterAnnouncer)
};
