#include "PassThroughProcessor.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include "support/RollingPlayHead.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

// A minute of click track in 64-frame blocks at 48 kHz, the way a DAW plays it, against the
// same minute through a pass-through processor that reads the host's position each block (as
// any tempo-synced plug-in must) in the same run. The counter "ratio" is Tandrel's processor
// time over the pass-through's, the host's own loop included in both.

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr double secondsPerIteration = 60.0;

using tandrel::testing::RollingPlayHead;

/** This thread's processor time: on a shared machine, waiting for a core is not our cost. */
double threadSeconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** Seconds the processor takes to play one minute from where its host stands. */
double playOneMinute (juce::AudioProcessor& processor, RollingPlayHead& playHead, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    const auto numBlocks = (int) std::lround (secondsPerIteration * sampleRate / blockSize);
    const auto start = threadSeconds();

    for (int block = 0; block < numBlocks; ++block)
    {
        // The host's silent input, written every block whatever the plug-in did with the last
        // (AudioBuffer::clear would skip a buffer nobody wrote to).
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), blockSize);

        processor.processBlock (buffer, midi);
        playHead.advance (blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    return threadSeconds() - start;
}

/** The benchmark times Tandrel; the pass-through runs the same minute between, untimed by it. */
void minuteBesidePassThrough (benchmark::State& state, int program, double bpm, bool playing, int numerator = 4, int denominator = 4)
{
    ClickTrackProcessor tandrel;
    PassThroughProcessor passThrough (true);
    RollingPlayHead tandrelHost (sampleRate, bpm), passThroughHost (sampleRate, bpm);

    for (auto* host : { &tandrelHost, &passThroughHost })
    {
        host->setPlaying (playing);
        host->setMeter (numerator, denominator);
    }

    tandrel.setCurrentProgram (program);
    tandrel.setPlayHead (&tandrelHost);
    passThrough.setPlayHead (&passThroughHost);
    tandrel.prepareToPlay (sampleRate, blockSize);
    passThrough.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    float peak = 0.0f;

    // Two seconds first, untimed: a rolling click track that stays silent would measure nothing.
    for (int64_t done = 0; done < (int64_t) (2.0 * sampleRate); done += blockSize)
    {
        buffer.clear();
        tandrel.processBlock (buffer, midi);
        tandrelHost.advance (blockSize);
        peak = std::max (peak, buffer.getMagnitude (0, 0, blockSize));
    }

    if (playing && peak == 0.0f)
    {
        state.SkipWithError ("the click track never sounded");
        return;
    }

    double tandrelSeconds = 0.0, passThroughSeconds = 0.0;

    for (auto _ : state)
    {
        tandrelSeconds += playOneMinute (tandrel, tandrelHost, buffer);

        state.PauseTiming();
        passThroughSeconds += playOneMinute (passThrough, passThroughHost, buffer);
        state.ResumeTiming();
    }

    const auto frames = (double) state.iterations() * secondsPerIteration * sampleRate;
    state.counters["ratio"] = tandrelSeconds / passThroughSeconds;
    state.counters["ns_per_frame"] = tandrelSeconds * 1.0e9 / frames;
    state.counters["pass_through_ns_per_frame"] = passThroughSeconds * 1.0e9 / frames;
    state.SetItemsProcessed ((int64_t) frames);

    tandrel.releaseResources();
    tandrel.setPlayHead (nullptr);
    passThrough.setPlayHead (nullptr);
}

void defaultPresetAt120 (benchmark::State& state) { minuteBesidePassThrough (state, 0, 120.0, true); }
// Four slots a beat, swung: the busiest of the factory presets.
void busyPresetAt240 (benchmark::State& state) { minuteBesidePassThrough (state, 8, 240.0, true); }
void transportStopped (benchmark::State& state) { minuteBesidePassThrough (state, 0, 120.0, false); }
// The busiest preset in long bars, sixteenth notes at 240: 16/16, whose beats past the preset's own
// play default beats, and 64/16, the longest bar whose bar lines are kept.
void busyPresetIn16_16At240 (benchmark::State& state) { minuteBesidePassThrough (state, 8, 240.0, true, 16, 16); }
void busyPresetIn64_16At240 (benchmark::State& state) { minuteBesidePassThrough (state, 8, 240.0, true, 64, 16); }
} // namespace

BENCHMARK (defaultPresetAt120)->Unit (benchmark::kMillisecond);
BENCHMARK (busyPresetAt240)->Unit (benchmark::kMillisecond);
BENCHMARK (transportStopped)->Unit (benchmark::kMillisecond);
BENCHMARK (busyPresetIn16_16At240)->Unit (benchmark::kMillisecond);
BENCHMARK (busyPresetIn64_16At240)->Unit (benchmark::kMillisecond);
