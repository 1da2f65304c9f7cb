#include "ui/standalone/AudioOutputWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

// The Standalone follows its audio output through the device manager: a device that stops on its
// own, from a thread of its own as a JACK client does when its server goes away, is reported.

using tandrel::ui::AudioOutputState;

namespace
{
    /** A device that plays until told to fail, and then stops as a device does: from another thread,
        telling its callback that it stopped. */
    class FailingDevice : public juce::AudioIODevice
    {
    public:
        FailingDevice() : juce::AudioIODevice ("Test output", "Failing") {}
        ~FailingDevice() override { close(); }

        juce::StringArray getOutputChannelNames() override        { return { "L", "R" }; }
        juce::StringArray getInputChannelNames() override         { return {}; }
        juce::Array<double> getAvailableSampleRates() override    { return { 48000.0 }; }
        juce::Array<int> getAvailableBufferSizes() override       { return { 256 }; }
        int getDefaultBufferSize() override                       { return 256; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
        {
            opened = true;
            return {};
        }

        void close() override                                     { stop(); opened = false; }
        bool isOpen() override                                    { return opened; }

        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
        }

        void stop() override
        {
            if (auto* old = callback.exchange (nullptr))
                old->audioDeviceStopped();
        }

        bool isPlaying() override                                 { return callback != nullptr; }
        juce::String getLastError() override                      { return {}; }
        int getCurrentBufferSizeSamples() override                { return 256; }
        double getCurrentSampleRate() override                    { return 48000.0; }
        int getCurrentBitDepth() override                         { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return 3; }
        juce::BigInteger getActiveInputChannels() const override  { return {}; }
        int getOutputLatencyInSamples() override                  { return 0; }
        int getInputLatencyInSamples() override                   { return 0; }

        /** One block asked of the callback, as the device's audio thread asks it. */
        void deliverBlock()
        {
            float left[256] {}, right[256] {};
            float* outputs[] { left, right };

            if (auto* current = callback.load())
                current->audioDeviceIOCallbackWithContext (nullptr, 0, outputs, 2, 256, {});
        }

        /** Stops from a thread of its own, and closes, as a JACK client does on its server's shutdown. */
        void failFromAnotherThread()
        {
            std::thread ([this] { close(); }).join();
        }

    private:
        std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
        bool opened = false;
    };

    class FailingDeviceType : public juce::AudioIODeviceType
    {
    public:
        FailingDeviceType() : juce::AudioIODeviceType ("Failing") {}

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool wantInputNames) const override
        {
            return wantInputNames ? juce::StringArray() : juce::StringArray ("Test output");
        }
        int getDefaultDeviceIndex (bool) const override             { return 0; }
        int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
        bool hasSeparateInputsAndOutputs() const override           { return true; }

        juce::AudioIODevice* createDevice (const juce::String& output, const juce::String&) override
        {
            if (output != "Test output")
                return nullptr;

            lastMade = new FailingDevice();
            return lastMade;
        }

        FailingDevice* lastMade = nullptr;
    };

    bool dispatchUntil (std::function<bool()> condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }
}

namespace
{
    /** A device manager on the test's device, its output opened. */
    struct OpenTestOutput
    {
        OpenTestOutput()
        {
            devices.addAudioDeviceType (std::unique_ptr<juce::AudioIODeviceType> (type));
        }

        void open()
        {
            devices.addAudioCallback (&player);
            devices.setCurrentAudioDeviceType ("Failing", false);
            juce::AudioDeviceManager::AudioDeviceSetup setup;
            setup.outputDeviceName = "Test output";
            setup.outputChannels = 3;
            setup.useDefaultOutputChannels = false;
            ASSERT_EQ (devices.setAudioDeviceSetup (setup, false), juce::String());
            ASSERT_NE (type->lastMade, nullptr);
        }

        ~OpenTestOutput()
        {
            devices.removeAudioCallback (&player);
            devices.closeAudioDevice();
        }

        juce::AudioDeviceManager devices;
        FailingDeviceType* type = new FailingDeviceType();
        /** A callback must be there for the device to play, as the Standalone's player is. */
        juce::AudioSourcePlayer player;
    };
}

TEST (AudioOutputWatch, saysWhenThereIsNoDeviceWhenOneOpensAndWhenItStopsOnItsOwn)
{
    OpenTestOutput output;
    auto& devices = output.devices;
    auto* type = output.type;

    tandrel::ui::AudioOutputWatch watch (devices);
    juce::Array<AudioOutputState::Kind> reported;
    watch.onChange = [&] (const AudioOutputState& state) { reported.add (state.kind); };
    EXPECT_EQ (watch.getState().kind, AudioOutputState::Kind::none);

    output.open();

    ASSERT_TRUE (dispatchUntil ([&] { return watch.getState().isPlaying(); }));
    EXPECT_EQ (watch.getState().describe(), "Audio output: Failing, Test output, 48 kHz");

    type->lastMade->failFromAnotherThread();
    ASSERT_TRUE (dispatchUntil ([&] { return watch.getState().kind == AudioOutputState::Kind::stopped; }));
    EXPECT_EQ (watch.getState().describe(), "The audio output Failing, Test output has stopped: choose a device to hear the click");
    EXPECT_EQ (reported, juce::Array<AudioOutputState::Kind> (AudioOutputState::Kind::playing, AudioOutputState::Kind::stopped));
}

TEST (AudioOutputWatch, aDeviceThatFallsSilentWithoutAWordCountsAsStoppedUntilItPlaysAgain)
{
    OpenTestOutput output;
    output.open();
    tandrel::ui::AudioOutputWatch watch (output.devices);
    uint32_t nowMs = 1000;
    watch.readMilliseconds = [&] { return nowMs; };
    auto& device = *output.type->lastMade;

    // Blocks come: playing.
    device.deliverBlock();
    watch.checkForSilence();
    ASSERT_TRUE (watch.getState().isPlaying());

    // No block for just under the limit: still playing; at the limit: stopped, though the device
    // still calls itself playing.
    nowMs += tandrel::ui::AudioOutputWatch::silenceLimitMs - 1;
    watch.checkForSilence();
    EXPECT_TRUE (watch.getState().isPlaying());
    nowMs += 1;
    watch.checkForSilence();
    EXPECT_EQ (watch.getState().kind, AudioOutputState::Kind::stopped);
    EXPECT_TRUE (device.isPlaying());

    // It asks again: playing again.
    device.deliverBlock();
    nowMs += 10;
    watch.checkForSilence();
    EXPECT_TRUE (watch.getState().isPlaying());
}
