#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The cheapest processor a host can load: the buffer passes through untouched. What any
    plug-in costs at the least, measured beside ours in the same run; when asked, it reads the
    host's position every block, as a plug-in that follows the tempo must. */
class PassThroughProcessor final : public juce::AudioProcessor
{
public:
    explicit PassThroughProcessor (bool readsHostPosition = false)
        : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                           .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          readsPosition (readsHostPosition) {}

    const juce::String getName() const override { return "Pass-through"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        if (auto* host = getPlayHead(); readsPosition && host != nullptr)
            lastPosition = host->getPosition();
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    const bool readsPosition;
    juce::Optional<juce::AudioPlayHead::PositionInfo> lastPosition;
};
