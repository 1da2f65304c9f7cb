/*
 * Measures the audio thread's cost of ClickTrackProcessor at 64- and 512-frame blocks, against a
 * pass-through processor driven by the same kind of rolling host, and times the hi-cut filter
 * pair's inner loop on its own. runBlocks is the loop they share: it clears the buffer, processes
 * it, then advances the play head one block, so the host's position moves with the audio. The
 * click benchmark puts a two-second custom sample on every sound role and plays a dense 300 BPM
 * pattern so that clicks overlap. It warms up for a second first. A VoiceCounter observer then
 * reports how many voices rang at the end of the last timed block.
 */
#include "PassThroughProcessor.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/sound/HiCutFilter.h"
#include "support/RollingPlayHead.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;

    using tandrel::testing::RollingPlayHead;
    // Four sounding slots a beat at 300 BPM start 20 clicks a second, so about 40 clicks start
    // within any one sample's two seconds.
    constexpr double bpm = 300.0;

    /** Remembers how many voices rang at the end of the last block. */
    class VoiceCounter final : public ClickTrackProcessor::Observer
    {
    public:
        // Holds a reference to the caller's int, which must outlive this observer.
        explicit VoiceCounter (int& destination) : activeVoices (destination) {}

        // Overwritten every block, so after the run it holds the final block's count.
        void recordDiagnosticBlock (const ClickTrackProcessor::HostCaptureResult&,
                                    const ClickTrackProcessor::HostTransportState&, tandrel::PlaybackGate,
                                    tandrel::ResetReason, const ClickTrackProcessor::AudioRenderStats& stats,
                                    int, uint32_t) noexcept override { activeVoices = stats.activeVoices; }
        // The remaining hooks do nothing; only the per-block stats matter here.
        void countPreparation (double, int) noexcept override {}
        void countRelease() noexcept override {}
        void countStateRestore() noexcept override {}
        void countParameterChange (int) noexcept override {}
        void countParameterGesture (int, bool) noexcept override {}

    private:
        int& activeVoices;
    };

    /** Plays blocks of the benchmark's size through the processor while the host rolls. */
    void runBlocks (benchmark::State& state, juce::AudioProcessor& processor, RollingPlayHead& playHead)
    {
        // The benchmark's argument: 64 or 512 frames.
        const auto blockSize = (int) state.range (0);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            // Cleared every block, so the processor always starts from silence.
            buffer.clear();
            processor.processBlock (buffer, midi);
            playHead.advance (blockSize);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // Counts frames, so throughput reads as frames per second.
        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void tandrelWithSixteenVoicesRinging (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        RollingPlayHead playHead (sampleRate, bpm);
        int activeVoices = 0;
        ClickTrackProcessor::Services services;
        // Captured by reference. activeVoices is declared before the processor, so it outlives the
        // observer.
        services.createObserver = [&activeVoices] (ClickTrackProcessor&) { return std::make_unique<VoiceCounter> (activeVoices); };
        ClickTrackProcessor processor (std::move (services));
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, blockSize);

        // Sixteenth notes at 300 BPM (20 clicks a second) of a two-second stereo click keep every voice busy.
        auto longClick = std::make_shared<ClickTrackProcessor::LoadedSample>();
        // 96000 frames per channel.
        longClick->buffer.setSize (2, (int) (2.0 * sampleRate));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < longClick->buffer.getNumSamples(); ++i)
                longClick->buffer.setSample (channel, i, 0.5f * std::sin ((float) i * 0.05f));
        longClick->sampleRate = sampleRate;

        // Every role gets the same long sample, and the settings switch each role over to it.
        for (int role = 0; role < ClickTrackProcessor::numRoles; ++role)
        {
            processor.setCustomSample (static_cast<ClickTrackProcessor::SoundRole> (role), longClick);
            processor.getSettings().setUseCustomSample ((size_t) role, true);
        }

        processor.setEditablePattern (tandrel::BeatPattern (4, { tandrel::SubdivisionSound::accent, tandrel::SubdivisionSound::ghost,
                                                                 tandrel::SubdivisionSound::normal, tandrel::SubdivisionSound::ghost }));
        processor.getSettings().setSwingAmount (20);

        // One second of warm-up fills the pool.
        juce::AudioBuffer<float> warmUp (2, blockSize);
        juce::MidiBuffer midi;
        // 48000 frames: 750 blocks at 64 frames, 94 at 512 frames (the last starting at frame
        // 47616).
        for (int64_t done = 0; done < (int64_t) sampleRate; done += blockSize)
        {
            processor.processBlock (warmUp, midi);
            playHead.advance (blockSize);
        }

        runBlocks (state, processor, playHead);
        // The voice count from the last timed block.
        state.counters["voices"] = activeVoices;
        processor.setPlayHead (nullptr);
    }

    void passThrough (benchmark::State& state)
    {
        RollingPlayHead playHead (sampleRate, bpm);
        // Built with its default, so it never reads the play head. Its processBlock does nothing,
        // which makes this the cost of the host loop alone.
        PassThroughProcessor processor;
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, (int) state.range (0));
        runBlocks (state, processor, playHead);
        processor.setPlayHead (nullptr);
    }

    /** The hi-cut's stereo pair at the default cutoff over one block of clicks, added to a host signal:
        the loop every sounding block runs (built for AVX2 as well where the loader can pick it). */
    void hiCutPairOverOneBlock (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        std::array<tandrel::HiCutFilter, 2> filters;

        for (auto& filter : filters)
            filter.setCutoff (sampleRate, 20000.0);

        std::vector<float> clicks ((size_t) blockSize), leftClicks, rightClicks;
        std::vector<float> leftMix ((size_t) blockSize, 0.0f), rightMix ((size_t) blockSize, 0.0f);

        for (int i = 0; i < blockSize; ++i)
            clicks[(size_t) i] = 0.5f * std::sin ((float) i * 0.05f);

        for (auto _ : state)
        {
            // Refilled every iteration, so each pass filters the same samples whatever the last
            // pass left in these buffers.
            leftClicks = clicks;
            rightClicks = clicks;
            tandrel::HiCutFilter::processPairAndAdd (filters[0], leftClicks.data(), leftMix.data(),
                                                     filters[1], rightClicks.data(), rightMix.data(), blockSize, false);
            benchmark::DoNotOptimize (leftMix.data());
            benchmark::DoNotOptimize (rightMix.data());
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }
} // namespace

// Registered at both block sizes to match passThrough, so the two can be compared at each size.
BENCHMARK (tandrelWithSixteenVoicesRinging)->Arg (64)->Arg (512);
BENCHMARK (passThrough)->Arg (64)->Arg (512);
BENCHMARK (hiCutPairOverOneBlock)->Arg (64);
