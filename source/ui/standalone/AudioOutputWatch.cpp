/*
 * Turns a device manager's current device into a comparable AudioOutputState and watches it over
 * time. The watch registers as change listener and audio callback, counts callback blocks on the
 * audio thread in an atomic, and on a 500 ms timer compares that count with the last one seen to
 * judge silence. refresh merges silence into the freshly read state and calls onChange only when
 * the result differs. The destructor stops the timer first, then drops both registrations.
 */
#include "ui/standalone/AudioOutputWatch.h"

namespace
{
    /** "JACK, system" or "ALSA, default": the device as the audio settings list it. */
    juce::String nameDevice (const tandrel::ui::AudioOutputState& state)
    {
        if (state.deviceName.isEmpty())
            return state.typeName;

        // Type ALSA with device default gives "ALSA, default". With no type name the device name
        // stands alone, and with no device name the type name does.
        return state.typeName.isEmpty() ? state.deviceName : state.typeName + ", " + state.deviceName;
    }

    juce::String nameRate (double sampleRate)
    {
        if (sampleRate <= 0.0)
            return {};

        const auto kHz = sampleRate / 1000.0;
        // Whole kHz values show no decimals, others show one: 48000 gives "48 kHz" and 44100 gives
        // "44.1 kHz". A rate of 0 or below is left out.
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
    // Sample rates are compared exactly, so any rate change counts as a new state.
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
    // A device that exists but is not open or not playing counts as stopped; only a missing device
    // leaves kind as none.
    state.kind = device->isOpen() && device->isPlaying() ? AudioOutputState::Kind::playing
                                                         : AudioOutputState::Kind::stopped;
    return state;
}

//==============================================================================
AudioOutputWatch::AudioOutputWatch (juce::AudioDeviceManager& devicesToWatch)
    : devices (devicesToWatch), state (readAudioOutputState (devicesToWatch))
{
    // Starts the silence clock now, so a device gets the full silence limit before it can count as
    // stopped.
    lastBlockMs = readMilliseconds();
    devices.addChangeListener (this);
    devices.addAudioCallback (this);
    startTimer (500);
}

AudioOutputWatch::~AudioOutputWatch()
{
    stopTimer();
    devices.removeAudioCallback (this);
    devices.removeChangeListener (this);
}

void AudioOutputWatch::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                         int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    // The manager adds every callback's output into the mix: this one adds silence.
    for (int channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);

    // Only whether the count moved matters to the timer, so relaxed ordering is enough.
    blocksAskedFor.fetch_add (1, std::memory_order_relaxed);
}

void AudioOutputWatch::timerCallback()
{
    checkForSilence();
}

void AudioOutputWatch::checkForSilence()
{
    const auto nowMs = readMilliseconds();
    const auto blocks = blocksAskedFor.load (std::memory_order_relaxed);

    // Comparing with != counts new blocks even after the counter wraps. At a 500 ms tick, a device
    // marks silent after about six ticks with no new block (3000 ms); unsigned subtraction stays
    // correct across a wrap of the millisecond counter.
    if (blocks != blocksSeen)
    {
        blocksSeen = blocks;
        lastBlockMs = nowMs;
        silent = false;
    }
    else if (nowMs - lastBlockMs >= silenceLimitMs)
    {
        silent = true;
    }

    refresh();
}

void AudioOutputWatch::refresh()
{
    auto now = readAudioOutputState (devices);

    // Silence only turns playing into stopped; a state of none or stopped is left as read.
    if (silent && now.kind == AudioOutputState::Kind::playing)
        now.kind = AudioOutputState::Kind::stopped;

    if (now == state)
        return;

    state = now;

    if (onChange != nullptr)
        onChange (state);
}

void AudioOutputWatch::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Another device, or the same one opened again: it has its time to ask for blocks.
    silent = false;
    // Restarts the silence clock so a changed or reopened device gets its full 3000 ms.
    lastBlockMs = readMilliseconds();
    refresh();
}

} // namespace tandrel::ui
