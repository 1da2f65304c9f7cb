/*
 * Benchmarks the diagnostics recorder's three costs: the per-block record on the audio thread,
 * building one record and turning it into text on the message thread, and writing a whole record
 * to disk. Each benchmark builds a RecordedProcessor, which points the log directory's environment
 * variable at a scratch path before the processor and its recorder are created. It then prepares
 * the processor at 48 kHz with 512-frame blocks. Every benchmark reaches the recorder by
 * downcasting the processor's observer.
 */
#include "diagnostics/DiagnosticsLogFile.h"
#include "diagnostics/DiagnosticsRecorder.h"
#include "engine/plugin/ClickTrackProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
    /** A processor with its recorder, logging into a scratch folder removed afterwards. */
    struct RecordedProcessor
    {
        RecordedProcessor()
        {
            ::setenv (tandrel::DiagnosticsLogFile::directoryEnvironmentVariable, folder.getFullPathName().toRawUTF8(), 1);

            // The services hook builds the recorder from the processor's observed settings, so the
            // recorder becomes the processor's observer.
            ClickTrackProcessor::Services services;
            services.createObserver = [] (ClickTrackProcessor& p) { return std::make_unique<tandrel::DiagnosticsRecorder> (p.getObservedSettings()); };
            processor = std::make_unique<ClickTrackProcessor> (std::move (services));
            processor->prepareToPlay (48000.0, 512);
        }

        ~RecordedProcessor()
        {
            // The processor, and with it the recorder, goes before the folder is deleted.
            processor.reset();
            folder.deleteRecursively();
        }

        // Valid only because the constructor installs a DiagnosticsRecorder; any other observer
        // would make the cast null.
        tandrel::DiagnosticsRecorder& recorder() { return *dynamic_cast<tandrel::DiagnosticsRecorder*> (processor->getObserver()); }

        // Initialised before the constructor body runs, so setenv can already use its path.
        const juce::File folder = juce::File::createTempFile ("tandrel-bench-logs");
        std::unique_ptr<ClickTrackProcessor> processor;
    };
} // namespace

// The audio thread's share: once per block.
static void recordDiagnosticBlock (benchmark::State& state)
{
    RecordedProcessor rig;
    auto& recorder = rig.recorder();

    ClickTrackProcessor::HostCaptureResult capture { true, true, true, true, false };
    ClickTrackProcessor::HostTransportState transport;
    transport.hasTempo = transport.isPlaying = transport.hasPpq = true;
    ClickTrackProcessor::AudioRenderStats stats { 2, 2, 0, 0, 0, 3, 1536 };
    uint32_t now = 0;

    for (auto _ : state)
    {
        // At 120 BPM, 512 frames at 48 kHz is 512 / 48000 × 2 ≈ 0.0213 quarters, so each record
        // sees the position one block on.
        transport.ppqPosition += 0.0213;
        // The pre-increment gives each call a distinct, rising stamp starting at 1.
        recorder.recordDiagnosticBlock (capture, transport, tandrel::PlaybackGate::rendering,
                                        tandrel::ResetReason::none, stats, 512, ++now);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (recordDiagnosticBlock);

// The message thread's share of one record: building it and turning it into text.
static void buildRecordText (benchmark::State& state)
{
    RecordedProcessor rig;
    auto& recorder = rig.recorder();
    size_t bytes = 0;

    for (auto _ : state)
    {
        // The second argument of JSON::toString asks for the text on one line.
        const auto text = juce::JSON::toString (recorder.createRecord ("heartbeat"), true);
        bytes = text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize (bytes);
    }

    // The size of the last iteration's record.
    state.counters["record_bytes"] = (double) bytes;
}
BENCHMARK (buildRecordText);

// A whole record to disk: lock, rotation check, open, append, flush, close.
static void flushSnapshotToDisk (benchmark::State& state)
{
    RecordedProcessor rig;
    auto& recorder = rig.recorder();

    for (auto _ : state)
        recorder.flushSnapshot ("heartbeat");
}
BENCHMARK (flushSnapshotToDisk);
