#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/** Where the Standalone's sound goes: the device it plays on, or why it plays nowhere. */
struct AudioOutputState
{
    enum class Kind
    {
        /** No output device is open: none was found, or the one chosen could not be opened. */
        none,
        /** The device is open and its callbacks run. */
        playing,
        /** The device was open and has stopped (a JACK server that went away, an unplugged card). */
        stopped
    };

    Kind kind = Kind::none;
    juce::String typeName;
    juce::String deviceName;
    double sampleRate = 0.0;

    bool isPlaying() const noexcept { return kind == Kind::playing; }

    /** The window's one line: the device it plays on, or what is wrong and what to do. */
    juce::String describe() const;

    bool operator== (const AudioOutputState&) const noexcept;
    bool operator!= (const AudioOutputState& other) const noexcept { return ! operator== (other); }
};

/** What a device manager plays on now. */
AudioOutputState readAudioOutputState (juce::AudioDeviceManager&);

//==============================================================================
/**
    Follows a device manager's output and says when it changes. The manager reports every device
    opened, closed or stopped (a JACK server that shuts down stops the device from JACK's own
    thread; the manager's report of it arrives here on the message thread).

    A device can also fall silent without a word: an ALSA card that is unplugged ends its audio
    thread and still calls itself playing. So the watch also counts the blocks the device asks
    for (it plays silence into the mix), and a device that asked for none for a while counts as
    stopped until it asks again.
*/
class AudioOutputWatch : private juce::ChangeListener,
                         private juce::AudioIODeviceCallback,
                         private juce::Timer
{
public:
    /** Follows the manager, which must outlive the watch. */
    explicit AudioOutputWatch (juce::AudioDeviceManager&);
    ~AudioOutputWatch() override;

    const AudioOutputState& getState() const noexcept { return state; }

    /** Reads the output again, and reports it when it changed. */
    void refresh();

    /** Looks at whether the device still asks for blocks; the watch's timer calls it twice a second. */
    void checkForSilence();

    /** The millisecond counter it goes by; the system's unless a test hands in its own. */
    std::function<uint32_t()> readMilliseconds = [] { return juce::Time::getMillisecondCounter(); };

    /** How long a playing device may ask for no block before it counts as stopped: far longer than
        any block, and than a busy machine holds up the audio thread. */
    static constexpr uint32_t silenceLimitMs = 3000;

    /** Called on the message thread with every new state. */
    std::function<void (const AudioOutputState&)> onChange;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                           const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    juce::AudioDeviceManager& devices;
    AudioOutputState state;
    std::atomic<uint32_t> blocksAskedFor { 0 };
    uint32_t blocksSeen = 0;
    uint32_t lastBlockMs = 0;
    bool silent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputWatch)
};

} // namespace tandrel::ui
