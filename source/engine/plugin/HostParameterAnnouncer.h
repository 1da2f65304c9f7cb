#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    Tells the host the current value of every parameter again, on the plug-in's message thread,
    before the call that changed them returns.

    A host selects a program from inside its own parameter call, and JUCE's VST3 wrapper only
    passes a parameter notification on to the host from the plug-in's message thread: made
    anywhere else, the preset's volumes and un-mutes reach the audio but never the host's view.
    Until a host registers its run loop, that message thread is a background thread of the
    wrapper's own, so the values have to be announced there. Announced late, they race with
    the host: it queues them for the processor and sends them with a later block, after the
    next program change, putting back the previous program's values. So in a VST3 host the
    caller waits for the announcement (bounded, so that a message thread that never turns
    cannot hang the host). Other formats may select a program from a thread that must not
    wait, and have no such echo: they are told at the message thread's next turn.
*/
class HostParameterAnnouncer : private juce::AsyncUpdater
{
public:
    /** How long a VST3 host's call waits for the announcement before going on. */
    static constexpr int maximumWaitMilliseconds = 2000;

    explicit HostParameterAnnouncer (juce::AudioProcessor& processorToAnnounce);
    ~HostParameterAnnouncer() override;

    /** Announces every parameter on the message thread; in a VST3 host, returns once it has
        been done (or once the wait runs out; the announcement then still follows). */
    void announceNow();

    /** Announces every parameter again (as announceNow) when an announcement was made since
        the last call, whose echo a host may still hold; else does nothing. */
    void announceAgainIfAnnouncedBefore();

private:
    void handleAsyncUpdate() override;
    void announce();

    std::atomic<bool> announcedSinceLastCheck { false };

    juce::AudioProcessor& processor;
    juce::WaitableEvent announced { true };

    JUCE_DECLARE_NON_COPYABLE (HostParameterAnnouncer)
};
