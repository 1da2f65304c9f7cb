/*
 * Collects a plug-in instance's audio-thread and lifecycle figures and writes them as JSON-lines
 * records. The audio thread feeds recordDiagnosticBlock, and the count* methods store into relaxed
 * atomics. A one-second Ticker on the message thread calls timerCallback, which writes at most one
 * snapshot per tick: "created" first, then gap start or end, a change of the logged state, or a
 * heartbeat. flushSnapshot builds the record through createRecord, appends it with
 * DiagnosticsLogFile and keeps its LoggedState in lastLogged for the next comparison. The
 * destructor detaches the ticker and writes a final "destroyed" record.
 */
#include "diagnostics/DiagnosticsRecorder.h"
#include "diagnostics/DiagnosticsLogFile.h"
#include "engine/settings/ClickSettings.h"
#include "engine/settings/ProcessorParameters.h"
#include "engine/settings/SettingRanges.h"
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/SampleBank.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/utsname.h>
#endif

#include <cmath>
#include <mutex>

namespace tandrel
{

namespace
{
    // Each field is stored and loaded whole, and no field is ordered against another, so relaxed
    // ordering is enough.
    constexpr auto relaxed = std::memory_order_relaxed;

    // Every instance in the process numbers itself from here: the instance id stays unique
    // even when two instances are created in the same millisecond.
    std::atomic<juce::int64> nextInstanceNumber { 1 };

    using RoleKeys = std::array<const char*, numRoles>;
    // Each array is indexed by the same role index that createRecord loops over with allRoles, and
    // holds numRoles keys.
    constexpr RoleKeys sampleChoiceKeys { "accent_sample_choice", "normal_sample_choice", "ghost_sample_choice" };
    constexpr RoleKeys sampleAvailableKeys { "accent_sample_available", "normal_sample_available", "ghost_sample_available" };
    constexpr RoleKeys volumePercentKeys { "accent_volume_percent", "normal_volume_percent", "ghost_volume_percent" };
    constexpr RoleKeys mutedKeys { "accent_muted", "normal_muted", "ghost_muted" };

    // Reported as the master volume when the settings have no master gain parameter.
    constexpr int masterPercentWithoutParameter = 100;

    // Zero and negative block values are skipped, so a total never decreases.
    void addClampedToTotal (std::atomic<juce::int64>& total, juce::int64 blockValue) noexcept
    {
        if (blockValue > 0)
            total.fetch_add (blockValue, relaxed);
    }

    // A sample counts as available only when it exists and has at least one channel and one frame.
    bool isUsable (const SamplePointer& sample) noexcept
    {
        return sample != nullptr && sample->buffer.getNumChannels() > 0 && sample->buffer.getNumSamples() > 0;
    }

    // Counters and the uptime clock are unsigned or 64-bit: written as 64-bit integers so
    // that an uptime beyond 24.8 days never shows up negative.
    juce::var asInteger (juce::int64 value) { return juce::var (value); }
    juce::var asInteger (uint32_t value)    { return juce::var ((juce::int64) value); }
    juce::var asInteger (int value)         { return juce::var (value); }
} // namespace

//==============================================================================
/** Calls the recorder's timerCallback every second on the message thread, while attached. */
class DiagnosticsRecorder::Ticker final : public juce::Timer
{
public:
    // The owner stays set until detach clears it.
    explicit Ticker (DiagnosticsRecorder& recorder) : owner (&recorder) {}

    // Also stops the timer wherever the last shared owner finally releases the ticker.
    ~Ticker() override { stopTimer(); }

    /** After this returns no tick reaches the recorder: one in progress has finished. */
    void detach()
    {
        // Stopping first prevents new ticks from being scheduled. Taking the mutex then waits for
        // a timerCallback already running, since that call holds the same mutex.
        stopTimer();
        const std::lock_guard<std::mutex> lock (ownerLock);
        owner = nullptr;
    }

    void timerCallback() override
    {
        // The mutex is held for the whole call, so detach cannot return while the recorder is in
        // use here.
        const std::lock_guard<std::mutex> lock (ownerLock);

        if (owner != nullptr)
            owner->timerCallback();
    }

private:
    std::mutex ownerLock;
    DiagnosticsRecorder* owner;
};

//==============================================================================
DiagnosticsRecorder::DiagnosticsRecorder (ObservedSettings observedSettings, const Clock& clockToUse)
    : observed (observedSettings),
      clock (clockToUse)
{
    // One reading serves both the id and lastWriteTimeMs, so the heartbeat interval counts from
    // construction.
    const auto nowMs = clock.getCurrentTimeMillis();

    // The time in hex, then the process-wide number: two instances made in the same millisecond
    // differ in the suffix, for example "-1" and "-2".
    instanceId = juce::String::toHexString (nowMs) + "-" + juce::String (nextInstanceNumber.fetch_add (1));
    buildVersion = TANDREL_VERSION_STRING;
    // These values are fixed at construction and copied into every record.
    hostDescription = juce::PluginHostType().getHostDescription();
    hostPath = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName();
    operatingSystem = getOperatingSystemText();
    logDirectory = DiagnosticsLogFile::resolveLogDirectory();


    lastWriteTimeMs = nowMs;
    // Held by shared pointer so that the destructor can hand the last reference to the message
    // thread.
    ticker = std::make_shared<Ticker> (*this);
    // The first tick, one interval later, writes the "created" record.
    ticker->startTimer (timerIntervalMs);
}

DiagnosticsRecorder::~DiagnosticsRecorder()
{
    // Hosts may destroy the plug-in on a thread of their own while the framework's message
    // thread runs its timers: it may be inside a tick, or hold the ticker about to call it
    // (stopping a timer from another thread waits for neither). Detaching waits for a tick in
    // progress; the ticker itself is released on the message thread, after anything already
    // queued there.
    ticker->detach();

    // Off the message thread, the lambda takes over the ticker and destroys it when it runs there.
    // On the message thread, or with no message manager, the member releases it along with the
    // recorder.
    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && ! messageManager->isThisTheMessageThread())
        juce::MessageManager::callAsync ([releasedThere = std::move (ticker)] {});

    // Written after detach, so no tick can write at the same time.
    flushSnapshot ("destroyed");
}

//==============================================================================
juce::String DiagnosticsRecorder::getOperatingSystemText()
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework names Linux without a version: add the kernel release.
    struct utsname info {};

    // uname returns 0 on success; on failure only the framework's name is used.
    if (uname (&info) == 0)
        return juce::SystemStats::getOperatingSystemName() + " " + juce::String (info.release);
   #endif

    return juce::SystemStats::getOperatingSystemName();
}

int DiagnosticsRecorder::masterVolumePercent (float gainDb) noexcept
{
    // The negated comparison also sends NaN to 0; anything at or below the minimum reports
    // silence.
    if (! (gainDb > tandrel::ranges::minimumMasterDb))
        return 0;

    const auto limitedDb = std::min (gainDb, tandrel::ranges::maximumMasterDb);
    // Gain in dB becomes amplitude percent, capped at the maximum: 0 dB gives 100, and -6 dB gives
    // 100 × 10^(-0.3) ≈ 50.1, which rounds to 50.
    return juce::roundToInt (100.0 * std::pow (10.0, (double) limitedDb / 20.0));
}

int DiagnosticsRecorder::volumePercent (float parameterValue) noexcept
{
    // Zero, negative and NaN report 0.
    if (! (parameterValue > 0.0f))
        return 0;

    // The value is read on a 0-100 scale: 37.4 gives 0.374 and then 37; anything above 100 gives
    // 100.
    const auto fraction = juce::jlimit (0.0f, 1.0f, parameterValue / 100.0f);
    return juce::jlimit (0, 100, juce::roundToInt (fraction * 100.0f));
}

juce::File DiagnosticsRecorder::getLogFile() const
{
    return logDirectory.getChildFile (DiagnosticsLogFile::fileName);
}

//==============================================================================
void DiagnosticsRecorder::recordDiagnosticBlock (const HostCaptureResult& hostCapture,
                                         const HostTransportState& transport,
                                         PlaybackGate blockGate, ResetReason blockResetReason,
                                         const AudioRenderStats& renderStats,
                                         int numSamples, uint32_t millisecondCounter) noexcept
{
    // Called once per audio block and kept lock-free: only atomic stores and adds, no allocation.
    callbackCount.fetch_add (1, relaxed);
    // The caller's counter is later compared with clock.getMillisecondCounter() to detect a gap in
    // callbacks.
    lastCallbackUptimeMs.store (millisecondCounter, relaxed);
    gate.store (static_cast<int> (blockGate), relaxed);
    resetReason.store (static_cast<int> (blockResetReason), relaxed);
    hasPlayhead.store (hostCapture.hasPlayHead, relaxed);
    hasPosition.store (hostCapture.hasPosition, relaxed);
    hostReportedTempo.store (hostCapture.hostReportedTempo, relaxed);
    hostReportedPpq.store (hostCapture.hostReportedPpq, relaxed);
    ppqExtrapolated.store (hostCapture.ppqExtrapolated, relaxed);
    isPlaying.store (transport.isPlaying, relaxed);
    hasEffectiveTempo.store (transport.hasTempo, relaxed);
    tempoBpm.store (transport.bpm, relaxed);
    hasEffectivePpq.store (transport.hasPpq, relaxed);
    ppqPosition.store (transport.ppqPosition, relaxed);
    hasTimeInSamples.store (transport.hasTimeInSamples, relaxed);
    timeInSamples.store (transport.timeInSamples, relaxed);
    blockSize.store (numSamples, relaxed);
    triggersScheduled.store (renderStats.triggersScheduled, relaxed);
    voicesStarted.store (renderStats.voicesStarted, relaxed);
    zeroGainVoices.store (renderStats.zeroGainVoices, relaxed);
    missingSamples.store (renderStats.missingSamples, relaxed);
    unavailableVoices.store (renderStats.unavailableVoices, relaxed);
    activeVoices.store (renderStats.activeVoices, relaxed);
    renderedSampleWrites.store (renderStats.renderedSampleWrites, relaxed);

    // A gate or reason outside its range is still stored as the latest value but is not counted.
    if (const auto gateIndex = static_cast<int> (blockGate); juce::isPositiveAndBelow (gateIndex, numGates))
        gateCounts[(size_t) gateIndex].fetch_add (1, relaxed);

    if (const auto reasonIndex = static_cast<int> (blockResetReason); juce::isPositiveAndBelow (reasonIndex, numResetReasons))
        resetCounts[(size_t) reasonIndex].fetch_add (1, relaxed);

    addClampedToTotal (totalTriggersScheduled, renderStats.triggersScheduled);
    addClampedToTotal (totalVoicesStarted, renderStats.voicesStarted);
    addClampedToTotal (totalZeroGainVoices, renderStats.zeroGainVoices);
    addClampedToTotal (totalMissingSamples, renderStats.missingSamples);
    addClampedToTotal (totalUnavailableVoices, renderStats.unavailableVoices);
    addClampedToTotal (totalRenderedSampleWrites, renderStats.renderedSampleWrites);

    // These totals count blocks, not events: one per block in which the host lacked a tempo or
    // position, or the position was extrapolated.
    if (! hostCapture.hostReportedTempo)
        totalHostTempoMissingBlocks.fetch_add (1, relaxed);

    if (! hostCapture.hostReportedPpq)
        totalHostPpqMissingBlocks.fetch_add (1, relaxed);

    if (hostCapture.ppqExtrapolated)
        totalPpqExtrapolatedBlocks.fetch_add (1, relaxed);
}

void DiagnosticsRecorder::countPreparation (double newSampleRate, int maximumBlockSize) noexcept
{
    sampleRate.store (tandrel::ranges::usableSampleRate (newSampleRate), relaxed);
    preparedMaximumBlockSize.store (maximumBlockSize, relaxed);
    prepareCount.fetch_add (1, relaxed);
    // Preparation counts as a reset too: it becomes the latest reason and adds to that reason's
    // counter.
    resetReason.store (static_cast<int> (ResetReason::prepare), relaxed);
    resetCounts[(size_t) ResetReason::prepare].fetch_add (1, relaxed);
}

void DiagnosticsRecorder::countRelease() noexcept        { releaseResourcesCount.fetch_add (1, relaxed); }
void DiagnosticsRecorder::countStateRestore() noexcept   { stateRestoreCount.fetch_add (1, relaxed); }
void DiagnosticsRecorder::countEditorOpened() noexcept   { editorOpenedCount.fetch_add (1, relaxed); }
void DiagnosticsRecorder::countEditorClosed() noexcept   { editorClosedCount.fetch_add (1, relaxed); }

// Changes and gestures share the last-change time and index, so those fields show whichever came
// last.
void DiagnosticsRecorder::countParameterChange (int parameterIndex) noexcept
{
    parameterChangeCount.fetch_add (1, relaxed);
    lastParameterChangeUptimeMs.store (clock.getMillisecondCounter(), relaxed);
    lastParameterIndex.store (parameterIndex, relaxed);
}

void DiagnosticsRecorder::countParameterGesture (int parameterIndex, bool starting) noexcept
{
    parameterGestureCount.fetch_add (1, relaxed);
    lastParameterChangeUptimeMs.store (clock.getMillisecondCounter(), relaxed);
    lastParameterIndex.store (parameterIndex, relaxed);
    lastGestureWasStarting.store (starting, relaxed);
}

//==============================================================================
bool DiagnosticsRecorder::LoggedState::operator== (const LoggedState& other) const noexcept
{
    // Only these fields trigger a "state_transition" record. Tempo, position and voice figures
    // change nearly every block and are left out, so they do not cause a record on every tick.
    // Parameter counts are included, so any change causes a record at the next tick.
    return lifecycleCounts == other.lifecycleCounts
        && gate == other.gate
        && resetReason == other.resetReason
        && hasPlayhead == other.hasPlayhead
        && hasPosition == other.hasPosition
        && hostReportedTempo == other.hostReportedTempo
        && hostReportedPpq == other.hostReportedPpq
        && ppqExtrapolated == other.ppqExtrapolated;
}

DiagnosticsRecorder::SoundSettings DiagnosticsRecorder::readSoundSettings() const
{
    SoundSettings sounds;

    // Before the first audio block, the settings are returned default-constructed without being
    // read.
    if (callbackCount.load (relaxed) == 0)
        return sounds;

    const auto& settings = observed.settings;

    for (size_t role = 0; role < allRoles.size(); ++role)
    {
        sounds.sampleChoices[role] = clampBundledChoice (settings.getSampleChoice (role));
        sounds.samplesAvailable[role] = isUsable (observed.samples.getSampleForSound (soundForRole (allRoles[role])));

        const auto* volume = settings.getVolumeParameter (role);
        // With no volume parameter, the role's default volume is reported instead.
        sounds.volumePercents[role] = volume != nullptr ? volumePercent (volume->get())
                                                        : volumePercent (parameters::defaultVolumes[role]);

        const auto* mute = settings.getMuteParameter (role);
        // A missing mute parameter reads as not muted.
        sounds.muted[role] = mute != nullptr && mute->get();
    }

    const auto* master = settings.getMasterGainParameter();
    sounds.masterPercent = master != nullptr ? masterVolumePercent (master->get()) : masterPercentWithoutParameter;
    return sounds;
}

DiagnosticsRecorder::LoggedState DiagnosticsRecorder::readCurrentLoggedState() const noexcept
{
    LoggedState state;
    // The order here fixes the indices 0 to 6 that createRecord writes out; changing one means
    // changing the other.
    state.lifecycleCounts = { prepareCount.load (relaxed),
                              releaseResourcesCount.load (relaxed),
                              stateRestoreCount.load (relaxed),
                              editorOpenedCount.load (relaxed),
                              editorClosedCount.load (relaxed),
                              parameterChangeCount.load (relaxed),
                              parameterGestureCount.load (relaxed) };
    state.gate = gate.load (relaxed);
    state.resetReason = resetReason.load (relaxed);
    state.hasPlayhead = hasPlayhead.load (relaxed);
    state.hasPosition = hasPosition.load (relaxed);
    state.hostReportedTempo = hostReportedTempo.load (relaxed);
    state.hostReportedPpq = hostReportedPpq.load (relaxed);
    state.ppqExtrapolated = ppqExtrapolated.load (relaxed);
    return state;
}

bool DiagnosticsRecorder::isCallbackGapActive() const noexcept
{
    // An instance that has never processed a block is never in a gap.
    if (callbackCount.load (relaxed) == 0)
        return false;

    // Unsigned difference: correct across the counter's wrap-around.
    return clock.getMillisecondCounter() - lastCallbackUptimeMs.load (relaxed) >= callbackGapThresholdMs;
}

void DiagnosticsRecorder::timerCallback()
{
    // The first tick writes only "created"; flushSnapshot sets createdLogged.
    if (! createdLogged)
    {
        flushSnapshot ("created");
        return;
    }

    // A gap is written once when it starts and once when it ends, not on every tick. The checks
    // run in priority order (created, gap, state, heartbeat) and each returns after one record.
    if (const auto gapNow = isCallbackGapActive(); gapNow != callbackGapActive)
    {
        callbackGapActive = gapNow;
        flushSnapshot (gapNow ? "callback_gap" : "callback_resumed");
        return;
    }

    // Compared against the state saved by the last record of any kind, heartbeats included.
    if (readCurrentLoggedState() != lastLogged)
    {
        flushSnapshot ("state_transition");
        return;
    }

    // Every record resets lastWriteTimeMs, so a heartbeat appears only after heartbeatIntervalMs
    // with no other record.
    if (clock.getCurrentTimeMillis() - lastWriteTimeMs >= heartbeatIntervalMs)
        flushSnapshot ("heartbeat");
}

//==============================================================================
juce::var DiagnosticsRecorder::createRecord (const juce::String& event) const
{
    // For callers that need the record but not the state it was built from.
    LoggedState unused;
    return createRecord (event, unused);
}

juce::var DiagnosticsRecorder::createRecord (const juce::String& event, LoggedState& logged) const
{
    // Each value is read once: a record may combine two successive blocks, but the
    // state it is compared against later is exactly what it shows.
    logged = readCurrentLoggedState();

    const auto count = callbackCount.load (relaxed);
    const auto lastCallbackMs = lastCallbackUptimeMs.load (relaxed);
    // The age is 0 before the first block. The unsigned difference stays right across wrap-around:
    // last 4294967290 and now 10 give 16.
    const uint32_t ageMs = count == 0 ? 0u : clock.getMillisecondCounter() - lastCallbackMs;
    // Uses the same threshold as isCallbackGapActive but works from this record's own reads, so
    // the flag and the age agree.
    const auto gapActive = count != 0 && ageMs >= callbackGapThresholdMs;

    auto* record = new juce::DynamicObject();
    // The var holds the reference-counted object, keeping record valid for as long as result
    // exists.
    const juce::var result (record);

    // setProperty replaces an existing key, so each key appears once in the record.
    const auto set = [record] (const char* key, const juce::var& value) { record->setProperty (key, value); };

    // ISO 8601 with milliseconds, from the same clock that drives the heartbeat.
    set ("timestamp", juce::Time (clock.getCurrentTimeMillis()).toISO8601 (true));
    set ("event", event);
    set ("instance_id", instanceId);
    set ("build_version", buildVersion);
    set ("always_process", true);
    set ("host", hostDescription);
    set ("host_path", hostPath);
    set ("os", operatingSystem);
    set ("callback_count", asInteger (count));
    set ("last_callback_uptime_ms", asInteger (lastCallbackMs));
    set ("last_callback_age_ms", asInteger (ageMs));
    set ("callback_gap_active", gapActive);
    // Gate, reset reason and host flags come from logged, so the record shows exactly the state it
    // will later be compared against.
    set ("gate", toLogName (static_cast<PlaybackGate> (logged.gate)));
    set ("reset_reason", toLogName (static_cast<ResetReason> (logged.resetReason)));
    set ("has_playhead", logged.hasPlayhead);
    set ("has_position", logged.hasPosition);
    set ("is_playing", isPlaying.load (relaxed));
    set ("host_reported_tempo", logged.hostReportedTempo);
    set ("has_effective_tempo", hasEffectiveTempo.load (relaxed));
    set ("tempo_bpm", tempoBpm.load (relaxed));
    set ("host_reported_ppq", logged.hostReportedPpq);
    set ("has_effective_ppq", hasEffectivePpq.load (relaxed));
    set ("ppq_extrapolated", logged.ppqExtrapolated);
    set ("ppq_position", ppqPosition.load (relaxed));
    set ("has_time_in_samples", hasTimeInSamples.load (relaxed));
    set ("time_in_samples", asInteger (timeInSamples.load (relaxed)));
    set ("block_size", asInteger (blockSize.load (relaxed)));
    set ("sample_rate", sampleRate.load (relaxed));
    set ("prepared_maximum_block_size", asInteger (preparedMaximumBlockSize.load (relaxed)));
    set ("triggers_scheduled", asInteger (triggersScheduled.load (relaxed)));
    set ("voices_started", asInteger (voicesStarted.load (relaxed)));
    set ("zero_gain_voices", asInteger (zeroGainVoices.load (relaxed)));
    set ("missing_samples", asInteger (missingSamples.load (relaxed)));
    set ("unavailable_voices", asInteger (unavailableVoices.load (relaxed)));
    set ("active_voices", asInteger (activeVoices.load (relaxed)));
    set ("rendered_sample_writes", asInteger (renderedSampleWrites.load (relaxed)));

    // Read on the calling thread while audio keeps running, so the sound fields may lag the block
    // fields by a block.
    const auto sounds = readSoundSettings();

    for (size_t role = 0; role < allRoles.size(); ++role)
        set (sampleChoiceKeys[role], asInteger (sounds.sampleChoices[role]));

    for (size_t role = 0; role < allRoles.size(); ++role)
        set (sampleAvailableKeys[role], sounds.samplesAvailable[role]);

    for (size_t role = 0; role < allRoles.size(); ++role)
        set (volumePercentKeys[role], asInteger (sounds.volumePercents[role]));

    set ("master_volume_percent", asInteger (sounds.masterPercent));

    for (size_t role = 0; role < allRoles.size(); ++role)
        set (mutedKeys[role], sounds.muted[role]);

    set ("total_triggers_scheduled", asInteger (totalTriggersScheduled.load (relaxed)));
    set ("total_voices_started", asInteger (totalVoicesStarted.load (relaxed)));
    set ("total_zero_gain_voices", asInteger (totalZeroGainVoices.load (relaxed)));
    set ("total_missing_samples", asInteger (totalMissingSamples.load (relaxed)));
    set ("total_unavailable_voices", asInteger (totalUnavailableVoices.load (relaxed)));
    set ("total_rendered_sample_writes", asInteger (totalRenderedSampleWrites.load (relaxed)));
    set ("total_host_tempo_missing_blocks", asInteger (totalHostTempoMissingBlocks.load (relaxed)));
    set ("total_host_ppq_missing_blocks", asInteger (totalHostPpqMissingBlocks.load (relaxed)));
    set ("total_ppq_extrapolated_blocks", asInteger (totalPpqExtrapolatedBlocks.load (relaxed)));

    auto* gates = new juce::DynamicObject();
    const juce::var gatesVar (gates);

    // One entry per gate, keyed by its log name, with zero counts included, so every record has
    // the same keys.
    for (int index = 0; index < numGates; ++index)
        gates->setProperty (toLogName (static_cast<PlaybackGate> (index)), asInteger (gateCounts[(size_t) index].load (relaxed)));

    auto* resets = new juce::DynamicObject();
    const juce::var resetsVar (resets);

    for (int index = 0; index < numResetReasons; ++index)
        resets->setProperty (toLogName (static_cast<ResetReason> (index)), asInteger (resetCounts[(size_t) index].load (relaxed)));

    set ("gate_counts", gatesVar);
    set ("reset_counts", resetsVar);
    // These indices follow the order set in readCurrentLoggedState.
    set ("prepare_count", asInteger (logged.lifecycleCounts[0]));
    set ("release_resources_count", asInteger (logged.lifecycleCounts[1]));
    set ("state_restore_count", asInteger (logged.lifecycleCounts[2]));
    set ("editor_opened_count", asInteger (logged.lifecycleCounts[3]));
    set ("editor_closed_count", asInteger (logged.lifecycleCounts[4]));
    set ("parameter_change_count", asInteger (logged.lifecycleCounts[5]));
    set ("parameter_gesture_count", asInteger (logged.lifecycleCounts[6]));
    set ("last_parameter_index", asInteger (lastParameterIndex.load (relaxed)));
    set ("last_parameter_change_uptime_ms", asInteger (lastParameterChangeUptimeMs.load (relaxed)));
    set ("last_gesture_was_starting", lastGestureWasStarting.load (relaxed));

    return result;
}

void DiagnosticsRecorder::flushSnapshot (const juce::String& event)
{
    LoggedState logged;
    // Written all on one line, as the JSON-lines format needs.
    const auto line = juce::JSON::toString (createRecord (event, logged), true);

    // A lost record is retried by the next one: nothing to report here.
    DiagnosticsLogFile::appendLine (logDirectory, line);

    // Updated whether or not the append succeeded, so the next comparison uses what this record
    // held.
    lastLogged = logged;
    createdLogged = true;
    // The heartbeat interval restarts after every record of any kind.
    lastWriteTimeMs = clock.getCurrentTimeMillis();
}

} // namespace tandrel
