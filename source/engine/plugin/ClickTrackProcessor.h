#pragma once

#include "engine/sound/AudioRenderStats.h"
#include "engine/timing/BeatPositionTracker.h"
#include "engine/timing/EngineSnapshot.h"
#include "engine/timing/ClickScheduler.h"
#include "engine/settings/ClickSettings.h"
#include "engine/plugin/EditablePattern.h"
#include "engine/plugin/HostParameterAnnouncer.h"
#include "engine/plugin/ProcessorObserver.h"
#include "engine/timing/HostPositionTracker.h"
#include "engine/timing/HostTransportState.h"
#include "engine/sound/LoadedSample.h"
#include "engine/timing/PlaybackGate.h"
#include "engine/sound/SampleBank.h"
#include "engine/timing/ScheduledSlotEvent.h"
#include "model/SoundRole.h"
#include "engine/timing/StandaloneTransport.h"
#include "engine/plugin/StateCodec.h"
#include "engine/plugin/StateRestoreNotice.h"
#include "engine/sound/VoicePool.h"
#include "model/BeatPattern.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

//==============================================================================
/**
    The Tandrel processor: adds a click pattern to the audio that passes through it,
    locked to the host's play head. It owns the parts and wires them together:

    - ClickSettings: the host parameters and the plain settings the editor writes;
    - SampleBank: the bundled and custom samples the roles play;
    - HostPositionTracker: where the host is, whether a block may sound, the bar grid;
    - StandaloneTransport: the Standalone application's own tempo, meter, count-in and start/stop,
      followed in place of a host;
    - EditablePattern: the pattern the editor draws and the audio thread plays;
    - ClickScheduler: which slots sound in a block, and on which sample;
    - VoicePool: the voices that play them, the gains and the hi-cut;
    - StateCodec: the saved state both ways.

    Threads: the host's audio thread runs processBlock only; everything else (editor
    commands, sample import, presets, state) runs on the message thread. The two meet
    at atomics and at immutable objects swapped through std::shared_ptr.

    Layers above the engine (diagnostics, services, the editor) reach the processor
    through the Services handed to the constructor, so the engine never includes them;
    the diagnostics recorder sees only the ProcessorObserver records and ObservedSettings.
*/
class ClickTrackProcessor : public juce::AudioProcessor,
                            public juce::VST3ClientExtensions,
                            private juce::AudioProcessorParameter::Listener,
                            private tandrel::StateRestoreNotice
{
public:
    //==============================================================================
    using SoundRole = tandrel::SoundRole;
    static constexpr int numRoles = tandrel::numRoles;
    using LoadedSample = tandrel::LoadedSample;
    using SamplePointer = tandrel::SamplePointer;
    using HostTransportState = tandrel::HostTransportState;
    using HostCaptureResult = tandrel::HostCaptureResult;
    using ScheduledSlotEvent = tandrel::ScheduledSlotEvent;
    using ScheduledEvents = tandrel::ScheduledEvents;
    static constexpr int maxEventsPerBlock = tandrel::maxEventsPerBlock;
    using AudioRenderStats = tandrel::AudioRenderStats;
    using Clock = tandrel::Clock;
    static constexpr size_t maxEncodedSampleBytes = tandrel::SampleBank::maxEncodedSampleBytes;

    /** Receives the engine's facts: implemented by the diagnostics recorder. */
    using Observer = tandrel::ProcessorObserver;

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

    /** Hands the VST3 entry this processor's StateRestoreNotice; every other id is JUCE's. */
    int32_t queryIAudioProcessor (const Steinberg::TUID queriedId, void** object) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The parameters and plain settings; the editor reads and writes them here. */
    tandrel::ClickSettings& getSettings() noexcept { return settings; }
    const tandrel::ClickSettings& getSettings() const noexcept { return settings; }

    //==============================================================================
    // Pattern commands (message thread)

    /** The stored pattern fitted to the time signature in force. Any thread. */
    tandrel::BeatPattern getEditablePattern() const { return editablePattern.getFitted(); }
    /** Stores the pattern fitted to the time signature in force. */
    void setEditablePattern (const tandrel::BeatPattern& pattern) { editablePattern.setFitted (pattern); }
    void cyclePatternSlotSound (int beat, int slot) { editablePattern.cycleSlotSound (beat, slot); }
    void addPatternSlotToBeat (int beat) { editablePattern.addSlotToBeat (beat); }
    void removePatternSlotFromBeat (int beat) { editablePattern.removeSlotFromBeat (beat); }
    void resetPatternBeat (int beat) { editablePattern.resetBeat (beat); }
    void replacePatternBeat (int beat, const std::vector<tandrel::SubdivisionSound>& slots) { editablePattern.replaceBeat (beat, slots); }
    /** The pattern of an instance that has not received one yet. */
    tandrel::BeatPattern createInitialEditablePattern() const { return tandrel::EditablePattern::createInitial(); }
    /** The pattern as stored, before fitting to the time signature. */
    tandrel::BeatPattern getStoredEditablePattern() const { return editablePattern.getStored(); }
    /** The beats per bar the pattern is fitted to: the host's numerator up to maxPatternBeats, 4 without one. */
    tandrel::TimeSignature getEffectiveTimeSignature() const { return editablePattern.getSignature(); }

    /** Applies one of the twelve factory presets; other indices are ignored. */
    void applyFactoryPreset (int presetIndex);

    //==============================================================================
    // What the audio thread shows the editor (any thread)

    /** What the last block processed told the editor, read whole; the transport's age is reckoned now. */
    tandrel::EngineSnapshot readEngineSnapshot() const noexcept;
    HostTransportState getHostTransportState() const { return readEngineSnapshot().transport; }
    double getReferenceBarStartPpq (const HostTransportState& state) const;

    /** The slot events scheduled by the last processed block, in offset order (none after a gated block).
        Audio thread only, or while no block is being processed: tests and tools read it between blocks. */
    const ScheduledEvents& getLastBlockEvents() const noexcept { return scheduler.getEvents(); }
    int getNumLastBlockEvents() const noexcept { return scheduler.getNumEvents(); }

    /** The clock the engine reads, the system's by default. Tests give their own to step time without
        sleeping. Set it only while no block is being processed; it must outlive the processor. */
    void setClock (const Clock& newClock) noexcept { positionTracker.setClock (newClock); }

    /** The Standalone application's own transport; a plug-in in a host never follows it. The transport's
        requests are made from the message thread; the audio thread plays them. */
    tandrel::StandaloneTransport& getStandaloneTransport() noexcept { return standaloneTransport; }

    /** The trigger gain of a sound: base level through volume, mute and master. */
    float getTriggerGainForSound (tandrel::SubdivisionSound sound) const { return voices.getTriggerGainForSound (sound); }

    //==============================================================================
    // Samples (see SampleBank)

    SamplePointer getLoadedSampleForSound (tandrel::SubdivisionSound sound) const { return sampleBank.getSampleForSound (sound); }
    bool isUsingCustomSample (SoundRole role) const { return sampleBank.isUsingCustomSample (role); }
    SamplePointer getCustomSample (SoundRole role) const { return sampleBank.getCustomSample (role); }
    void setCustomSample (SoundRole role, SamplePointer sample) { sampleBank.setCustomSample (role, std::move (sample)); }
    void collectRetiredSamples() { sampleBank.collectRetiredSamples(); }
    size_t getNumRetiredSamples() const { return sampleBank.getNumRetiredSamples(); }
    const std::vector<SamplePointer>& getBundledSamples() const noexcept { return sampleBank.getBundledSamples(); }
    juce::AudioFormatManager& getFormatManager() noexcept { return sampleBank.getFormatManager(); }

    static juce::Result createCustomSampleFromReader (std::unique_ptr<juce::AudioFormatReader> reader,
                                                      const juce::String& fileName,
                                                      const juce::MemoryBlock* sourceData,
                                                      SamplePointer& result)
    {
        return tandrel::SampleBank::createCustomSampleFromReader (std::move (reader), fileName, sourceData, result);
    }

    static bool encodeCustomSampleForState (const LoadedSample& sample, juce::MemoryBlock& block)
    {
        return tandrel::SampleBank::encodeCustomSampleForState (sample, block);
    }

    //==============================================================================
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    Observer* getObserver() const noexcept { return observer.get(); }
    /** What an observer may read of this processor besides the records it receives. */
    tandrel::ObservedSettings getObservedSettings() const noexcept { return { settings, sampleBank }; }

private:
    //==============================================================================
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void stateRestoreFinished() override;

    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }
    /** Plays the Standalone's own transport, the block cut wherever the transport changes. */
    void processStandaloneBlock (juce::AudioBuffer<float>&, tandrel::HostPositionTracker::BlockTime);
    /** Tells the editor the tempo of the Standalone's bar and whether it is silent. */
    void publishStandaloneBar (const tandrel::StandaloneTransport::Position&) noexcept;
    /** Gates, schedules and renders one block, or one part of one, from what was just captured. */
    void processCapturedBlock (juce::AudioBuffer<float>&, const HostCaptureResult&, tandrel::HostPositionTracker::BlockTime,
                               const std::shared_ptr<const tandrel::BeatPattern>& pattern);
    void silenceGatedBlock (bool callbackGap, const HostTransportState& state);
    void restartAtNewPosition (const HostTransportState& state);
    void anchorGrid (const HostTransportState& state);
    void notifyHostOfStateChange();

    //==============================================================================
    Services services;
    double currentSampleRate = tandrel::ranges::fallbackSampleRate;

    tandrel::ClickSettings settings;
    tandrel::SampleBank sampleBank { settings };
    tandrel::HostPositionTracker positionTracker;
    tandrel::StandaloneTransport standaloneTransport;
    /** The count-in pattern of every meter, made before the audio thread needs one. */
    std::array<std::shared_ptr<const tandrel::BeatPattern>, tandrel::maxPatternBeats + 1> countInPatterns;
    /** What the Standalone's silent bars play: every beat of the longest pattern, without a sound. */
    const std::shared_ptr<const tandrel::BeatPattern> silentBarPattern
        = std::make_shared<const tandrel::BeatPattern> ((size_t) tandrel::maxPatternBeats, std::vector<tandrel::SubdivisionSound> { tandrel::SubdivisionSound::off });
    tandrel::ClickScheduler scheduler { settings };
    tandrel::VoicePool voices { settings, sampleBank };
    tandrel::BeatPositionTracker beatPosition;
    /** The slot the voices started last (audio thread), packed by packTriggeredSlot; 0 for none. */
    uint32_t lastTriggeredSlot = 0;
    /** The one way facts cross from the audio thread to the editor. */
    tandrel::EngineSnapshotChannel engineSnapshot;
    /** The snapshot the audio thread fills in for the block it processes. */
    tandrel::EngineSnapshot publishing;
    tandrel::StateCodec stateCodec { settings, sampleBank };
    tandrel::EditablePattern editablePattern { engineSnapshot };

    int currentProgramIndex = 0;
    HostParameterAnnouncer parameterAnnouncer { *this };

    std::unique_ptr<Observer> observer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickTrackProcessor)
};
