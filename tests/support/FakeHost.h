#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "support/ManualClock.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tandrel::testing
{

//==============================================================================
/** What the fake play head reports for the next block; an empty optional is a field the host leaves out. */
struct HostPosition
{
    bool returnsPosition = true;
    bool isPlaying = true;
    bool isRecording = false;
    std::optional<double> bpm = 120.0;
    std::optional<double> ppq = 0.0;
    std::optional<int64_t> timeInSamples = 0;
    std::optional<std::pair<int, int>> timeSignature = std::make_pair (4, 4);
    std::optional<double> lastBarStartPpq;
    std::optional<int64_t> barCount;
};

/** A play head whose answer the test sets before each block. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    HostPosition position;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! position.returnsPosition)
            return juce::nullopt;

        PositionInfo info;
        info.setIsPlaying (position.isPlaying);
        info.setIsRecording (position.isRecording);

        if (position.bpm)            info.setBpm (*position.bpm);
        if (position.ppq)            info.setPpqPosition (*position.ppq);
        if (position.timeInSamples)  info.setTimeInSamples (*position.timeInSamples);
        if (position.lastBarStartPpq) info.setPpqPositionOfLastBarStart (*position.lastBarStartPpq);
        if (position.barCount)       info.setBarCount (*position.barCount);
        if (position.timeSignature)  info.setTimeSignature (TimeSignature { position.timeSignature->first, position.timeSignature->second });

        return info;
    }
};

//==============================================================================
/** The clock every engine test runs on, stepped by the test instead of by time passing. */
inline ManualClock& engineClock()
{
    static ManualClock clock;
    [[maybe_unused]] static const bool startsAtOneSecond = []
    {
        clock.counterMs = 1000;
        clock.hiResMs = 1000.0;
        return true;
    }();

    return clock;
}

/** One block as the diagnostics recorder saw it. */
struct RecordedBlock
{
    PlaybackGate gate = PlaybackGate::notPrepared;
    ResetReason reason = ResetReason::none;
    ClickTrackProcessor::AudioRenderStats stats;
    ClickTrackProcessor::HostCaptureResult capture;
    ClickTrackProcessor::HostTransportState transport;
};

/** Keeps what the processor reports per block (the test reserves room first, so nothing allocates). */
class RecordingObserver final : public ClickTrackProcessor::Observer
{
public:
    explicit RecordingObserver (std::vector<RecordedBlock>& destination) : blocks (destination) {}

    void recordDiagnosticBlock (const ClickTrackProcessor::HostCaptureResult& capture,
                                const ClickTrackProcessor::HostTransportState& transport,
                                PlaybackGate gate, ResetReason reason,
                                const ClickTrackProcessor::AudioRenderStats& stats, int, uint32_t) noexcept override
    {
        if (blocks.size() < blocks.capacity())
            blocks.push_back ({ gate, reason, stats, capture, transport });
    }

    void countPreparation (double, int) noexcept override {}
    void countRelease() noexcept override {}
    void countStateRestore() noexcept override {}
    void countParameterChange (int) noexcept override {}
    void countParameterGesture (int, bool) noexcept override {}

private:
    std::vector<RecordedBlock>& blocks;
};

//==============================================================================
/** A mono sample of the given frames (1.0 on the first, then the given tail value), at the given rate. */
inline ClickTrackProcessor::SamplePointer makeSample (int numFrames, double sampleRate, float tailValue = 0.0f,
                                                           int numChannels = 1)
{
    auto sample = std::make_shared<ClickTrackProcessor::LoadedSample>();
    sample->buffer.setSize (numChannels, numFrames);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        sample->buffer.clear (channel, 0, numFrames);
        for (int i = 0; i < numFrames; ++i)
            sample->buffer.setSample (channel, i, i == 0 ? 1.0f : tailValue);
    }

    sample->sampleRate = sampleRate;
    sample->id = "custom:test.wav";
    return sample;
}

/** A processor on a fake host, with the test clock and a recording observer. */
struct EngineHarness
{
    std::vector<RecordedBlock> blocks;
    FakePlayHead playHead;
    std::unique_ptr<ClickTrackProcessor> processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double sampleRate = 48000.0;

    explicit EngineHarness (double rate = 48000.0, int maximumBlockSize = 4096, size_t blocksToRecord = 1 << 16)
        : sampleRate (rate)
    {
        blocks.reserve (blocksToRecord);
        ClickTrackProcessor::Services services;
        services.createObserver = [this] (ClickTrackProcessor&) { return std::make_unique<RecordingObserver> (blocks); };
        processor = std::make_unique<ClickTrackProcessor> (std::move (services));
        processor->setClock (engineClock());
        processor->setPlayHead (&playHead);
        processor->prepareToPlay (rate, maximumBlockSize);
        buffer.setSize (2, maximumBlockSize);
    }

    ~EngineHarness()
    {
        processor->setPlayHead (nullptr);
    }

    /** Every role plays the same one-frame impulse, so each click shows up as one onset in the output. */
    void useImpulseForEveryRole (double sampleRateOfSample)
    {
        auto impulse = makeSample (1, sampleRateOfSample);

        for (int role = 0; role < ClickTrackProcessor::numRoles; ++role)
        {
            processor->setCustomSample (static_cast<ClickTrackProcessor::SoundRole> (role), impulse);
            processor->getSettings().setUseCustomSample ((size_t) role, true);
        }
    }

    /** Processes one block of silence (or of the buffer's current content when keepInput is set). */
    void process (int numSamples, bool keepInput = false)
    {
        buffer.setSize (2, numSamples, keepInput, true, true);

        if (! keepInput)
            buffer.clear();

        processor->processBlock (buffer, midi);
    }

    const RecordedBlock& lastBlock() const { return blocks.back(); }
};

} // namespace tandrel::testing
