#pragma once

#include "model/BeatPattern.h"
#include "model/BarPlaybackPlan.h"
#include "engine/PlaybackGate.h"
#include "engine/HostParameterAnnouncer.h"
#include "engine/BarPlanCache.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

//==============================================================================
/**
    The Tandrel processor: adds a click pattern to the audio that passes through it,
    locked to the host's play head.

    Threads: the host's audio thread runs processBlock only; everything else (editor
    commands, sample import, presets, state) runs on the message thread. The two meet
    at atomics and at immutable objects swapped through std::shared_ptr.

    Layers above the engine (diagnostics, services, the editor) reach the processor
    through the Services handed to the constructor, so the engine never includes them.
*/
class ClickTrackProcessor : public juce::AudioProcessor,
                                  private juce::AudioProcessorParameter::Listener
{
public:
    //==============================================================================
    /** The three sound roles; every per-role array is indexed in this order. */
    enum class SoundRole : int
    {
        accent = 0,
        normal = 1,
        ghost = 2
    };

    static constexpr int numRoles = 3;

    /** One decoded sample, immutable once published. */
    struct LoadedSample
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 44100.0;
        juce::String id;
        juce::String displayName;
        juce::String fileName;
        juce::MemoryBlock encodedData;
    };

    using SamplePointer = std::shared_ptr<const LoadedSample>;

    /** The host position as the audio thread last saw it. */
    struct HostTransportState
    {
        bool hasTempo = false;
        double bpm = 120.0;
        bool isPlaying = false;
        bool isRecording = false;
        bool hasTimeSignature = false;
        int numerator = 4;
        int denominator = 4;
        bool hasPpq = false;
        double ppqPosition = 0.0;
        bool hostReportedPpq = false;
        bool ppqExtrapolated = false;
        bool hasTimeInSamples = false;
        int64_t timeInSamples = 0;
        bool hasLastBarStart = false;
        double lastBarStartPpq = 0.0;
        bool hasBarCount = false;
        int64_t barCount = 0;
        uint64_t updateCount = 0;
        uint32_t ageMs = 0;
        bool isStale = true;
    };

    /** What the play head delivered in one block. */
    struct HostCaptureResult
    {
        bool hasPlayHead = false;
        bool hasPosition = false;
        bool hostReportedTempo = false;
        bool hostReportedPpq = false;
        bool ppqExtrapolated = false;
    };

    /** One slot that falls inside the current block. */
    struct ScheduledSlotEvent
    {
        int sampleOffset = 0;
        int beatIndex = 0;
        int slotIndex = 0;
        tandrel::SubdivisionSound sound = tandrel::SubdivisionSound::off;
        bool audible = false;
    };

    static constexpr int maxEventsPerBlock = 32;
    using ScheduledEvents = std::array<ScheduledSlotEvent, maxEventsPerBlock>;

    /** Per-block rendering counts handed to the diagnostics recorder. */
    struct AudioRenderStats
    {
        int triggersScheduled = 0;
        int voicesStarted = 0;
        int zeroGainVoices = 0;
        int missingSamples = 0;
        int unavailableVoices = 0;
        int activeVoices = 0;
        int64_t renderedSampleWrites = 0;
    };

    /** One sounding click. */
    struct ActiveVoice
    {
        SamplePointer sample;
        double position = 0.0;
        double increment = 1.0;
        float gain = 1.0f;
        bool active = false;
    };

    static constexpr int numVoices = 16;

    /** Receives the engine's facts: implemented by the diagnostics recorder. */
    class Observer
    {
    public:
        virtual ~Observer() = default;

        /** Audio thread, once per processed block; must not lock or allocate. */
        virtual void recordDiagnosticBlock (const HostCaptureResult&, const HostTransportState&,
                                            tandrel::PlaybackGate, tandrel::ResetReason,
                                            const AudioRenderStats&, int numSamples,
                                            uint32_t millisecondCounter) noexcept = 0;
        virtual void countPreparation (double sampleRate, int maximumBlockSize) noexcept = 0;
        virtual void countRelease() noexcept = 0;
        virtual void countStateRestore() noexcept = 0;
        /** Editor constructor and destructor, message thread. Empty by default so that
            observers which do not care about editors need not implement them. */
        virtual void countEditorOpened() noexcept {}
        virtual void countEditorClosed() noexcept {}
        /** Any thread, including the audio thread. */
        virtual void countParameterChange (int parameterIndex) noexcept = 0;
        /** Any thread, including the audio thread. */
        virtual void countParameterGesture (int parameterIndex, bool starting) noexcept = 0;
    };

    /** What the layers above the engine plug into a processor. Every entry may be empty. */
    struct Services
    {
        /** Called once during construction; the processor owns the result. */
        std::function<std::unique_ptr<Observer> (ClickTrackProcessor&)> createObserver;
        /** Called by createEditor. */
        std::function<juce::AudioProcessorEditor* (ClickTrackProcessor&)> createEditor;
        /** Set from the audio thread whenever a non-empty block is processed. */
        std::atomic<bool>* audioProcessedFlag = nullptr;
    };

    //==============================================================================
    /** A processor with nothing plugged in from above: no recorder, no usage flag, a generic editor. */
    ClickTrackProcessor();
    explicit ClickTrackProcessor (Services services);
    ~ClickTrackProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Pattern commands (message thread)

    /** The stored pattern fitted to the time signature in force. Any thread. */
    tandrel::BeatPattern getEditablePattern() const;
    /** Stores the pattern fitted to the time signature in force. */
    void setEditablePattern (const tandrel::BeatPattern& pattern);
    void cyclePatternSlotSound (int beat, int slot);
    void addPatternSlotToBeat (int beat);
    void removePatternSlotFromBeat (int beat);
    void resetPatternBeat (int beat);
    void replacePatternBeat (int beat, const std::vector<tandrel::SubdivisionSound>& slots);
    /** The pattern of an instance that has not received one yet. */
    tandrel::BeatPattern createInitialEditablePattern() const;
    /** The pattern as stored, before fitting to the time signature; the initial one if none is. */
    tandrel::BeatPattern getStoredEditablePattern() const;
    /** The beats per bar the pattern is fitted to: the host numerator when 1..6, else 4. */
    tandrel::TimeSignature getEffectiveTimeSignature() const noexcept;

    //==============================================================================
    // Transport (any thread)

    HostTransportState getHostTransportState() const;
    double getReferenceBarStartPpq (const HostTransportState& state) const;

    /** Packed last scheduled slot: 0 for none, else 1 + beat*128 + slot*16 + sound*4 + audible*2. */
    std::atomic<uint32_t> lastTriggeredSlot { 0 };
    /** The double-time state the audio thread is playing (a requested switch waits for the bar line). */
    std::atomic<bool> doubleTimeActive { false };

    /** The slot events scheduled by the last processed block, in offset order (none after a gated block).
        Audio thread only, or while no block is being processed: tests and tools read it between blocks. */
    const ScheduledEvents& getLastBlockEvents() const noexcept { return blockEvents; }
    int getNumLastBlockEvents() const noexcept { return blockEventCount; }

    /** The clocks the engine reads; a null entry means the framework's own. Tests replace them to step time
        without sleeping. Set it only while no block is being processed. */
    struct Clock
    {
        uint32_t (*millisecondCounter)() = nullptr;      ///< in place of juce::Time::getMillisecondCounter
        double (*millisecondCounterHiRes)() = nullptr;   ///< in place of juce::Time::getMillisecondCounterHiRes
    };

    void setClock (Clock newClock) noexcept { clock = newClock; }

    //==============================================================================
    // Samples

    /** The sample a sound's role plays now, or null. Audio thread and diagnostics. */
    SamplePointer getLoadedSampleForSound (tandrel::SubdivisionSound sound) const;
    /** True when the role is set to its custom sample and that sample is usable. */
    bool isUsingCustomSample (SoundRole role) const;
    /** The role's custom sample (used or not), or null. */
    SamplePointer getCustomSample (SoundRole role) const;
    /** Swaps in a role's custom sample (null clears it); the old one is retired. Message thread. */
    void setCustomSample (SoundRole role, SamplePointer sample);
    /** Frees retired custom samples that nothing holds any more. Message thread. */
    void collectRetiredSamples();
    /** Number of samples waiting on the retire list. */
    size_t getNumRetiredSamples() const;

    /** Decodes, checks, normalises and encodes a user's audio file. */
    static juce::Result createCustomSampleFromReader (std::unique_ptr<juce::AudioFormatReader> reader,
                                                      const juce::String& fileName,
                                                      const juce::MemoryBlock* sourceData,
                                                      SamplePointer& result);
    /** Writes the sample as 24-bit FLAC into the block. */
    static bool encodeCustomSampleForState (const LoadedSample& sample, juce::MemoryBlock& block);

    const std::vector<SamplePointer>& getBundledSamples() const noexcept { return bundledSamples; }
    juce::AudioFormatManager& getFormatManager() noexcept { return formatManager; }

    static constexpr double maxCustomSampleSeconds = 5.0;
    static constexpr size_t maxEncodedSampleBytes = 8388608;
    static constexpr float silenceThreshold = 0.000001f;
    static constexpr float normalisedPeak = 0.95f;
    /** The highest custom-sample rate accepted: with the length limit it bounds what a file
        header can make us allocate. */
    static constexpr double maxCustomSampleRate = 768000.0;

    //==============================================================================
    // Presets

    /** Applies one of the twelve factory presets; other indices are ignored. */
    void applyFactoryPreset (int presetIndex);

    //==============================================================================
    // Gains

    /** The trigger gain of a sound: base level through volume, mute and master. */
    float getTriggerGainForSound (tandrel::SubdivisionSound sound) const;

    //==============================================================================
    // Parameters and plain settings, read and written by the editor

    std::array<juce::AudioParameterFloat*, numRoles> volumeParameters {};
    juce::AudioParameterFloat* masterGainParameter = nullptr;
    juce::AudioParameterFloat* hiCutParameter = nullptr;
    std::array<juce::AudioParameterBool*, numRoles> muteParameters {};

    std::array<std::atomic<int>, numRoles> sampleChoices;
    std::array<std::atomic<bool>, numRoles> useCustomSample;
    std::array<std::atomic<float>, numRoles> pitchSemitones;
    /** Writers store clampSwingAmount (v). */
    std::atomic<int> swingAmount { 0 };
    /** Writers store clampGlobalTimingOffsetMs (v). */
    std::atomic<int> pocketOffsetMs { 0 };
    /** The requested double time; the audio thread applies it at the next bar line. */
    std::atomic<bool> doubleTimeEnabled { false };

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    Observer* getObserver() const noexcept { return observer.get(); }

private:
    //==============================================================================
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    void createParameters();
    void loadBundledSamples();

    // Transport and scheduling (audio thread)
    HostCaptureResult captureHostPosition (uint32_t nowMs, int numSamples, bool callbackGap);
    void captureFreeRunningTransport (uint32_t nowMs, int numSamples, bool callbackGap);
    void clearTransportFlags();
    void resetTransportTracking();
    void reanchorGrid (const HostTransportState& state);
    double computeReferenceBarStart (const HostTransportState& state, int numBeats) const noexcept;
    void renderEvents (juce::AudioBuffer<float>& buffer, AudioRenderStats& stats);
    uint32_t readMillisecondCounter() const noexcept;
    double readMillisecondCounterHiRes() const noexcept;
    void scheduleAudioForBlock (juce::AudioBuffer<float>& buffer, const HostTransportState& state,
                                AudioRenderStats& stats);
    void appendSegmentEvents (const HostTransportState& state, double segmentStartPpq, double segmentEndPpq,
                              double blockStartPpq, bool doubleTime, int numSamples,
                              ScheduledEvents& events, int& eventCount);

    // Voices (audio thread)
    void stopAllVoices() noexcept;
    void resetHiCutFilters() noexcept;
    int64_t renderActiveVoices (juce::AudioBuffer<float>& buffer, int startSample, int endSample) noexcept;
    void triggerEvent (const ScheduledSlotEvent& event, AudioRenderStats& stats);
    float getRoleGain (SoundRole role, float baseGain) const noexcept;
    bool isMasterSilent() const noexcept;

    // State
    void writeCustomSamplesToState (juce::XmlElement& root);
    void restoreCustomSamples (const juce::XmlElement& root);

    void notifyHostOfStateChange();

    //==============================================================================
    Services services;

    // Host transport mirror: one atomic per field, written by the audio thread.
    struct TransportMirror
    {
        std::atomic<bool> hasTempo { false };
        std::atomic<double> bpm { 120.0 };
        std::atomic<bool> isPlaying { false };
        std::atomic<bool> isRecording { false };
        std::atomic<bool> hasTimeSignature { false };
        std::atomic<int> numerator { 4 };
        std::atomic<int> denominator { 4 };
        std::atomic<bool> hasPpq { false };
        std::atomic<double> ppqPosition { 0.0 };
        std::atomic<bool> hostReportedPpq { false };
        std::atomic<bool> ppqExtrapolated { false };
        std::atomic<bool> hasTimeInSamples { false };
        std::atomic<int64_t> timeInSamples { 0 };
        std::atomic<bool> hasLastBarStart { false };
        std::atomic<double> lastBarStartPpq { 0.0 };
        std::atomic<bool> hasBarCount { false };
        std::atomic<int64_t> barCount { 0 };
        std::atomic<uint64_t> updateCount { 0 };
        std::atomic<uint32_t> lastUpdateMs { 0 };
    };

    TransportMirror transportMirror;

    juce::AudioFormatManager formatManager;
    double currentSampleRate = 44100.0;

    std::vector<SamplePointer> bundledSamples;
    std::array<SamplePointer, numRoles> customSamples;
    mutable std::mutex retiredSamplesLock;
    std::vector<SamplePointer> retiredSamples;

    std::shared_ptr<const tandrel::BeatPattern> editablePattern;

    int currentProgramIndex = 0;
    HostParameterAnnouncer parameterAnnouncer { *this };

    std::array<ActiveVoice, numVoices> voices;
    juce::AudioBuffer<float> renderBuffer;
    std::array<juce::IIRFilter, 2> hiCutFilters;

    // Transport tracking, owned by the audio thread.
    bool wasPlaying = false;
    bool expectedPpqValid = false;
    double expectedNextPpq = 0.0;
    bool doubleTimeSwitchPending = false;
    bool pendingDoubleTime = false;
    bool referenceBarStartValid = false;
    int referenceNumerator = 4;
    int referenceDenominator = 4;
    double doubleTimeBoundaryPpq = 0.0;
    double doubleTimeSwitchPpq = 0.0;
    double referenceBarStartPpq = 0.0;
    bool lastHostPpqValid = false;
    double lastHostPpq = 0.0;
    int64_t lastHostTimeInSamples = 0;
    bool tempoHoldValid = false;
    uint32_t lastTempoMs = 0;
    bool lastCallbackValid = false;
    uint32_t lastCallbackMs = 0;

    // The standalone application's own transport: anchored to the wall clock when audio starts, then
    // advanced by the samples processed, so that its clicks are spaced exactly.
    bool freeRunningValid = false;
    double freeRunningStartPpq = 0.0;
    int64_t freeRunningStartSample = 0;
    int64_t freeRunningSamplesProcessed = 0;

    // The pattern and bar plans the scheduler works from, rebuilt only on change; the block's events.
    tandrel::BarPlanCache planCache;
    ScheduledEvents blockEvents {};
    int blockEventCount = 0;

    Clock clock;

    std::unique_ptr<Observer> observer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickTrackProcessor)
};
