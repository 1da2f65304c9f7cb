#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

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
*/
class AudioOutputWatch : private juce::ChangeListener
{
public:
    /** Follows the manager, which must outlive the watch. */
    explicit AudioOutputWatch (juce::AudioDeviceManager&);
    ~AudioOutputWatch() override;

    const AudioOutputState& getState() const noexcept { return state; }

    /** Reads the output again, and reports it when it changed. */
    void refresh();

    /** Called on the message thread with every new state. */
    std::function<void (const AudioOutputState&)> onChange;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager& devices;
    AudioOutputState state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputWatch)
};

} // namespace tandrel::ui
