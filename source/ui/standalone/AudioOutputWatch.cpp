#include "ui/standalone/AudioOutputWatch.h"

namespace
{
    /** "JACK, system" or "ALSA, default": the device as the audio settings list it. */
    juce::String nameDevice (const tandrel::ui::AudioOutputState& state)
    {
        if (state.deviceName.isEmpty())
            return state.typeName;

        return state.typeName.isEmpty() ? state.deviceName : state.typeName + ", " + state.deviceName;
    }

    juce::String nameRate (double sampleRate)
    {
        if (sampleRate <= 0.0)
            return {};

        const auto kHz = sampleRate / 1000.0;
        return juce::String (kHz, std::abs (kHz - std::round (kHz)) < 0.001 ? 0 : 1) + " kHz";
    }
}

namespace tandrel::ui
{

juce::String AudioOutputState::describe() const
{
    switch (kind)
    {
        case Kind::playing:
        {
            const auto rate = nameRate (sampleRate);
            return "Audio output: " + nameDevice (*this) + (rate.isEmpty() ? juce::String() : ", " + rate);
        }

        case Kind::stopped:
            return "The audio output " + nameDevice (*this) + " has stopped: choose a device to hear the click";

        case Kind::none:
            break;
    }

    return "No audio output device: choose one to hear the click";
}

bool AudioOutputState::operator== (const AudioOutputState& other) const noexcept
{
    return kind == other.kind && typeName == other.typeName && deviceName == other.deviceName
        && sampleRate == other.sampleRate;
}

AudioOutputState readAudioOutputState (juce::AudioDeviceManager& devices)
{
    AudioOutputState state;
    auto* device = devices.getCurrentAudioDevice();

    if (device == nullptr)
        return state;

    state.typeName = device->getTypeName();
    state.deviceName = device->getName();
    state.sampleRate = device->getCurrentSampleRate();
    state.kind = device->isOpen() && device->isPlaying() ? AudioOutputState::Kind::playing
                                                         : AudioOutputState::Kind::stopped;
    return state;
}

//==============================================================================
AudioOutputWatch::AudioOutputWatch (juce::AudioDeviceManager& devicesToWatch)
    : devices (devicesToWatch), state (readAudioOutputState (devicesToWatch))
{
    devices.addChangeListener (this);
}

AudioOutputWatch::~AudioOutputWatch()
{
    devices.removeChangeListener (this);
}

void AudioOutputWatch::refresh()
{
    const auto now = readAudioOutputState (devices);

    if (now == state)
        return;

    state = now;

    if (onChange != nullptr)
        onChange (state);
}

void AudioOutputWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

} // namespace tandrel::ui
