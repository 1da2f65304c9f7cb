#pragma once

#include "engine/plugin/ProcessorObserver.h"
#include "model/SoundRole.h"
#include "engine/timing/Clock.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace tandrel
{

//==============================================================================
/**
    Keeps a compact picture of one processor's most recent audio block and running
    totals, and appends a one-line JSON record to the rotating diagnostics log whenever
    something notable changes, plus a heartbeat every 30 seconds.

    The audio thread only stores atomics (recordDiagnosticBlock); the parameter and
    lifecycle counters may run on any thread; the 1 s timer and the log writing run on
    the message thread. Nothing in the plug-in reads the log back.
*/
class DiagnosticsRecorder : public ProcessorObserver
{
public:
    using PlaybackGate = tandrel::PlaybackGate;
    using ResetReason = tandrel::ResetReason;

    //==============================================================================
    static constexpr int timerIntervalMs = 1000;
    static constexpr uint32_t callbackGapThresholdMs = 2000;
    static constexpr juce::int64 heartbeatIntervalMs = 30000;

    static constexpr int numGates = 7;
    static constexpr int numResetReasons = 6;

    //==============================================================================
    /** Computes the identity and the log folder and starts the 1 s timer; writes nothing yet.
        The processor may still be under construction: its settings and samples are read later, and
        must outlive the recorder. Blocks and gaps are timed with the clock's uptime counter, records
        stamped with its wall time. */
    explicit DiagnosticsRecorder (ObservedSettings observed, const Clock& clock = Clock::system());

    /** Stops the timer and writes the "destroyed" record. */
    ~DiagnosticsRecorder() override;

    //==============================================================================
    // Observer: audio thread and any thread

    void recordDiagnosticBlock (const HostCaptureResult& hostCapture,
                                const HostTransportState& transport,
                                PlaybackGate gate, ResetReason resetReason,
                                const AudioRenderStats& renderStats,
                                int numSamples, uint32_t millisecondCounter) noexcept override;
    void countPreparation (double sampleRate, int maximumBlockSize) noexcept override;
    void countRelease() noexcept override;
    void countStateRestore() noexcept override;
    void countEditorOpened() noexcept override;
    void countEditorClosed() noexcept override;
    void countParameterChange (int parameterIndex) noexcept override;
    void countParameterGesture (int parameterIndex, bool starting) noexcept override;

    //==============================================================================
    // Message thread

    /** Decides whether to write a record: "created", "callback_gap", "callback_resumed",
        "state_transition" or "heartbeat", at most one per call. */
    void timerCallback();

    /** Builds one record with the given event and appends it to the log. */
    void flushSnapshot (const juce::String& event);

    /** The record as a JSON object, keys in log order (without touching any file). */
    juce::var createRecord (const juce::String& event) const;

    const juce::String& getInstanceId() const noexcept { return instanceId; }
    juce::File getLogFile() const;

    /** The text written for the operating system: the platform's name and version. */
    static juce::String getOperatingSystemText();

    /** Master gain in dB as the logged linear percentage (100 at 0 dB, 0 at -100 dB or below). */
    static int masterVolumePercent (float gainDb) noexcept;
    /** A role volume parameter value (0..100) as the logged percentage. */
    static int volumePercent (float parameterValue) noexcept;

private:
    class Ticker;
    // The 1 s tick lives apart from the recorder, and may outlive it (see the destructor).
    std::shared_ptr<Ticker> ticker;

    //==============================================================================
    /** The facts that decide a "state_transition", as the last record carried them. */
    struct LoggedState
    {
        std::array<juce::int64, 7> lifecycleCounts {};
        int gate = 0;
        int resetReason = 0;
        bool hasPlayhead = false;
        bool hasPosition = false;
        bool hostReportedTempo = false;
        bool hostReportedPpq = false;
        bool ppqExtrapolated = false;

        bool operator== (const LoggedState& other) const noexcept;
        bool operator!= (const LoggedState& other) const noexcept { return ! operator== (other); }
    };

    /** The sounds, levels and mutes a record shows. They belong to the settings, not to a block, so
        the record reads them when it is made instead of every block copying them; before the first
        block a record shows the defaults it always showed. */
    struct SoundSettings
    {
        std::array<int, numRoles> sampleChoices {};
        std::array<bool, numRoles> samplesAvailable {};
        std::array<int, numRoles> volumePercents { 100, 100, 100 };
        int masterPercent = 100;
        std::array<bool, numRoles> muted {};
    };

    SoundSettings readSoundSettings() const;
    juce::var createRecord (const juce::String& event, LoggedState& loggedState) const;
    LoggedState readCurrentLoggedState() const noexcept;
    bool isCallbackGapActive() const noexcept;

    //==============================================================================
    ObservedSettings observed;
    const Clock& clock;

    // Identity, fixed at construction.
    juce::String instanceId;
    juce::String buildVersion;
    juce::String hostDescription;
    juce::String hostPath;
    juce::String operatingSystem;
    juce::File logDirectory;

    // The last block, written by the audio thread (relaxed: a record may mix two blocks).
    std::atomic<juce::int64> callbackCount { 0 };
    std::atomic<uint32_t> lastCallbackUptimeMs { 0 };
    std::atomic<int> gate { static_cast<int> (PlaybackGate::notPrepared) };
    std::atomic<int> resetReason { static_cast<int> (ResetReason::none) };
    std::atomic<bool> hasPlayhead { false };
    std::atomic<bool> hasPosition { false };
    std::atomic<bool> isPlaying { false };
    std::atomic<bool> hostReportedTempo { false };
    std::atomic<bool> hasEffectiveTempo { false };
    std::atomic<double> tempoBpm { 0.0 };
    std::atomic<bool> hostReportedPpq { false };
    std::atomic<bool> hasEffectivePpq { false };
    std::atomic<bool> ppqExtrapolated { false };
    std::atomic<double> ppqPosition { 0.0 };
    std::atomic<bool> hasTimeInSamples { false };
    std::atomic<juce::int64> timeInSamples { 0 };
    std::atomic<int> blockSize { 0 };
    std::atomic<int> triggersScheduled { 0 };
    std::atomic<int> voicesStarted { 0 };
    std::atomic<int> zeroGainVoices { 0 };
    std::atomic<int> missingSamples { 0 };
    std::atomic<int> unavailableVoices { 0 };
    std::atomic<int> activeVoices { 0 };
    std::atomic<juce::int64> renderedSampleWrites { 0 };

    // Totals.
    std::atomic<juce::int64> totalTriggersScheduled { 0 };
    std::atomic<juce::int64> totalVoicesStarted { 0 };
    std::atomic<juce::int64> totalZeroGainVoices { 0 };
    std::atomic<juce::int64> totalMissingSamples { 0 };
    std::atomic<juce::int64> totalUnavailableVoices { 0 };
    std::atomic<juce::int64> totalRenderedSampleWrites { 0 };
    std::atomic<juce::int64> totalHostTempoMissingBlocks { 0 };
    std::atomic<juce::int64> totalHostPpqMissingBlocks { 0 };
    std::atomic<juce::int64> totalPpqExtrapolatedBlocks { 0 };
    std::array<std::atomic<juce::int64>, numGates> gateCounts {};
    std::array<std::atomic<juce::int64>, numResetReasons> resetCounts {};

    std::atomic<juce::int64> prepareCount { 0 };
    std::atomic<juce::int64> releaseResourcesCount { 0 };
    std::atomic<juce::int64> stateRestoreCount { 0 };
    std::atomic<juce::int64> editorOpenedCount { 0 };
    std::atomic<juce::int64> editorClosedCount { 0 };
    std::atomic<juce::int64> parameterChangeCount { 0 };
    std::atomic<juce::int64> parameterGestureCount { 0 };

    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> preparedMaximumBlockSize { 0 };
    std::atomic<int> lastParameterIndex { -1 };
    std::atomic<uint32_t> lastParameterChangeUptimeMs { 0 };
    std::atomic<bool> lastGestureWasStarting { false };

    // Message thread only.
    bool callbackGapActive = false;
    bool createdLogged = false;
    juce::int64 lastWriteTimeMs = 0;
    LoggedState lastLogged;

    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<juce::int64>::is_always_lock_free,
                   "the audio thread may only store lock-free atomics");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DiagnosticsRecorder)
};

} // namespace tandrel
