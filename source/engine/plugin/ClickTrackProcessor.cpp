#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/plugin/FactoryPresets.h"
#include "engine/settings/ProcessorParameters.h"
#include "engine/sound/BundledSampleLibrary.h"
#include "model/CountInPattern.h"

#include <cstring>

namespace
{
    constexpr double secondsPerMinute = 60.0;
} // namespace

//==============================================================================
ClickTrackProcessor::ClickTrackProcessor() : ClickTrackProcessor (Services {}) {}

ClickTrackProcessor::ClickTrackProcessor (Services servicesToUse)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      services (std::move (servicesToUse))
{
    if (services.createObserver)
        observer = services.createObserver (*this);

    settings.createParameters (*this);
    sampleBank.useBundledSamples (tandrel::BundledSampleLibrary::getShared());

    for (size_t beats = 0; beats < countInPatterns.size(); ++beats)
        countInPatterns[beats] = std::make_shared<const tandrel::BeatPattern> (tandrel::createCountInPattern ((int) beats));

    applyFactoryPreset (currentProgramIndex);

    for (auto* parameter : getParameters())
        parameter->addListener (this);
}

ClickTrackProcessor::~ClickTrackProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

//==============================================================================
const juce::String ClickTrackProcessor::getName() const { return "Tandrel"; }
double ClickTrackProcessor::getTailLengthSeconds() const { return 0.0; }
bool ClickTrackProcessor::acceptsMidi() const { return false; }
bool ClickTrackProcessor::producesMidi() const { return false; }
bool ClickTrackProcessor::isMidiEffect() const { return false; }
bool ClickTrackProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* ClickTrackProcessor::createEditor()
{
    if (services.createEditor)
        return services.createEditor (*this);

    return new juce::GenericAudioProcessorEditor (*this);
}

bool ClickTrackProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input.isDisabled() || output.isDisabled() || input != output)
        return false;

    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
void ClickTrackProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = tandrel::ranges::usableSampleRate (sampleRate);

    voices.prepare (currentSampleRate, getTotalNumOutputChannels(), maximumExpectedSamplesPerBlock);
    lastTriggeredSlot = 0;
    positionTracker.reset();
    standaloneTransport.prepare (currentSampleRate);
    scheduler.reset();

    if (observer != nullptr)
        observer->countPreparation (currentSampleRate, maximumExpectedSamplesPerBlock);
}

void ClickTrackProcessor::releaseResources()
{
    scheduler.snapDoubleTime();
    positionTracker.invalidateGrid();

    voices.stopAllVoices();
    lastTriggeredSlot = 0;

    if (observer != nullptr)
        observer->countRelease();
}

//==============================================================================
void ClickTrackProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();

    // A wrapper may pass on a host's negative frame count (JUCE's VST3 wrapper does): there is
    // nothing to play, and sizing the voices' buffer for it would throw out of the audio thread.
    if (numSamples < 0)
        return;

    if (numSamples > 0 && services.audioProcessedFlag != nullptr)
        services.audioProcessedFlag->store (true, std::memory_order_relaxed);

    juce::ScopedNoDenormals noDenormals;

    const auto time = positionTracker.beginBlock();

    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Only the Standalone's own transport counts in.
    publishing.countingIn = false;

    if (isStandalone() && tandrel::HostPositionTracker::leavesPositionToStandaloneTransport (getPlayHead()))
        processStandaloneBlock (buffer, time);
    else
        processCapturedBlock (buffer, positionTracker.capture (getPlayHead(), currentSampleRate, time), time,
                              editablePattern.readForAudio());
}

void ClickTrackProcessor::processStandaloneBlock (juce::AudioBuffer<float>& buffer, tandrel::HostPositionTracker::BlockTime time)
{
    // Each part of the block sees one tempo, one meter and one pattern, as in a host that cuts its blocks at
    // tempo-map changes; the parts are views into the buffer, so nothing is copied or allocated.
    // Each bar's clicks play its pattern (the count-in's, the user's, or none in a silent bar) from where its
    // first click would sound to where the next bar's first one would: the pocket moves those places, and a
    // click stays with the bar it was placed in.
    const auto numSamples = buffer.getNumSamples();
    const auto& mainPattern = editablePattern.readForAudio();
    const auto pocketSamples = tandrel::clampGlobalTimingOffsetMs (settings.getPocketOffsetMs()) / 1000.0 * currentSampleRate;
    auto start = 0;

    do
    {
        const auto transportLength = standaloneTransport.beginSegment (numSamples - start);
        const auto position = standaloneTransport.getPosition();
        const auto clickBars = standaloneTransport.findClickBars (pocketSamples, transportLength);
        const auto length = clickBars.length;
        auto capture = positionTracker.captureStandaloneTransport (position, time.nowMs);
        capture.hasPlayHead = getPlayHead() != nullptr;
        juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);

        publishing.countingIn = position.countingIn;
        publishStandaloneBar (position);
        using BarClicks = tandrel::StandaloneTransport::BarClicks;
        const auto& pattern = clickBars.clicks == BarClicks::countIn ? countInPatterns[(size_t) juce::jlimit (0, tandrel::maxPatternBeats, position.meter.numerator)]
                            : clickBars.clicks == BarClicks::silent  ? silentBarPattern
                                                                     : mainPattern;
        processCapturedBlock (part, capture, time, pattern);
        standaloneTransport.advance (length);
        start += length;
        // A stall lies before the block, not between its parts.
        time.callbackGap = false;
    }
    while (start < numSamples);
}

void ClickTrackProcessor::publishStandaloneBar (const tandrel::StandaloneTransport::Position& position) noexcept
{
    auto& bars = publishing.standaloneBars;

    if (! position.playing || position.sample == 0)
        bars = {};

    if (! position.playing)
        return;

    if (bars[1].barIndex != position.barIndex)
        bars[0] = bars[1];

    bars[1] = { position.barIndex, position.bpm, position.silentBar };
}

void ClickTrackProcessor::processCapturedBlock (juce::AudioBuffer<float>& buffer, const HostCaptureResult& capture,
                                                tandrel::HostPositionTracker::BlockTime time,
                                                const std::shared_ptr<const tandrel::BeatPattern>& pattern)
{
    const auto numSamples = buffer.getNumSamples();
    const auto& state = positionTracker.getState();
    const auto gate = tandrel::HostPositionTracker::decideGate (capture, state, isStandalone());
    AudioRenderStats stats;
    auto reason = tandrel::ResetReason::none;

    if (gate != tandrel::PlaybackGate::rendering)
    {
        if (time.callbackGap)
            reason = tandrel::ResetReason::callbackGap;

        silenceGatedBlock (time.callbackGap, state);
    }
    else
    {
        // One pattern snapshot per block: the cache refits it only when it or the time signature changed.
        scheduler.updatePattern (pattern, tandrel::getBarSignature (state.hasTimeSignature, state.numerator));

        const auto blockLengthPpq = numSamples / tandrel::ranges::usableSampleRate (currentSampleRate) * state.bpm / secondsPerMinute;
        reason = positionTracker.detectReset (time.callbackGap, state, blockLengthPpq);

        if (reason != tandrel::ResetReason::none)
            restartAtNewPosition (state);

        voices.beginBlock (buffer.getNumChannels(), numSamples);

        if (scheduler.canSchedule (state, currentSampleRate) && positionTracker.gridNeedsAnchoring (state))
            anchorGrid (state);

        scheduler.scheduleBlock (state, positionTracker.getGrid(), numSamples, currentSampleRate);
        voices.render (buffer, scheduler.getEvents(), scheduler.getNumEvents(), lastTriggeredSlot, stats);
        positionTracker.noteRenderedBlock (state, blockLengthPpq);
    }

    publishing.transport = state;
    publishing.transportReadAtMs = positionTracker.getStateTimeMs();
    publishing.beat = beatPosition.followBlock ({ &state, gate == tandrel::PlaybackGate::rendering, reason != tandrel::ResetReason::none,
                                                  &scheduler.getEvents(), scheduler.getNumEvents(), numSamples, currentSampleRate, time.nowMs });
    publishing.lastTriggeredSlot = lastTriggeredSlot;
    publishing.doubleTimeActive = scheduler.isDoubleTimeActive();
    engineSnapshot.publish (publishing);

    if (observer != nullptr)
        observer->recordDiagnosticBlock (capture, state, gate, reason, stats, numSamples, time.nowMs);
}

void ClickTrackProcessor::silenceGatedBlock (bool callbackGap, const HostTransportState& state)
{
    if (callbackGap)
        voices.resetHiCutFilters();

    voices.stopAllVoices();
    lastTriggeredSlot = 0;
    scheduler.clearEvents();
    scheduler.forgetPreviousBlock();
    positionTracker.noteGatedBlock (state);
    scheduler.snapDoubleTime();
}

void ClickTrackProcessor::restartAtNewPosition (const HostTransportState& state)
{
    voices.stopAllVoices();
    lastTriggeredSlot = 0;
    // A jump or loop starts a new grid from the host's position, never from the grid before it.
    positionTracker.invalidateGrid();
    scheduler.forgetPreviousBlock();
    anchorGrid (state);
    voices.resetHiCutFilters();
}

void ClickTrackProcessor::anchorGrid (const HostTransportState& state)
{
    scheduler.snapDoubleTime();
    positionTracker.anchorGrid (state, scheduler.getNumBeats());
}

tandrel::EngineSnapshot ClickTrackProcessor::readEngineSnapshot() const noexcept
{
    auto snapshot = engineSnapshot.read();
    tandrel::HostPositionTracker::stampAge (snapshot.transport, snapshot.transportReadAtMs, positionTracker.readMillisecondCounter());
    return snapshot;
}

double ClickTrackProcessor::getReferenceBarStartPpq (const HostTransportState& state) const
{
    return tandrel::HostPositionTracker::computeReferenceBarStart (state, (int) getEditablePattern().size());
}

//==============================================================================
int ClickTrackProcessor::getNumPrograms() { return tandrel::numFactoryPresets; }
int ClickTrackProcessor::getCurrentProgram() { return currentProgramIndex; }

void ClickTrackProcessor::setCurrentProgram (int index)
{
    if (index < 0 || index >= tandrel::numFactoryPresets)
        return;

    currentProgramIndex = index;
    applyFactoryPreset (index);
    parameterAnnouncer.announceNow();
}

const juce::String ClickTrackProcessor::getProgramName (int index)
{
    if (index < 0 || index >= tandrel::numFactoryPresets)
        return {};

    return juce::CharPointer_UTF8 (tandrel::factoryPresets[(size_t) index].name);
}

void ClickTrackProcessor::changeProgramName (int, const juce::String&)
{
    // Factory presets keep their names.
}

void ClickTrackProcessor::applyFactoryPreset (int presetIndex)
{
    if ((unsigned int) presetIndex >= (unsigned int) tandrel::numFactoryPresets)
        return;

    setEditablePattern (tandrel::applyFactoryPreset (tandrel::factoryPresets[(size_t) presetIndex], settings, sampleBank,
                                                     [this] { notifyHostOfStateChange(); }));
}

//==============================================================================
void ClickTrackProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    stateCodec.write (getStoredEditablePattern(), currentProgramIndex, destData);
}

void ClickTrackProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = stateCodec.read (data, sizeInBytes);

    if (! restored.has_value())
        return;

    // The program is a label here: the values just read are the state, not the preset's.
    currentProgramIndex = restored->programIndex;

    // Stored as the document has it: the host has not told us its time signature yet,
    // and fitting now would cut a 6/8 project to four beats. Every read fits it.
    if (restored->pattern.has_value())
        editablePattern.setUnfitted (std::move (*restored->pattern));

    if (observer != nullptr)
        observer->countStateRestore();
}

int32_t ClickTrackProcessor::queryIAudioProcessor (const Steinberg::TUID queriedId, void** object)
{
    constexpr int32_t found = 0, notFound = -1;

    if (std::memcmp (queriedId, tandrel::StateRestoreNotice::interfaceId, sizeof (tandrel::StateRestoreNotice::interfaceId)) != 0)
    {
        *object = nullptr;
        return notFound;
    }

    *object = static_cast<tandrel::StateRestoreNotice*> (this);
    return found;
}

void ClickTrackProcessor::stateRestoreFinished()
{
    // A program chosen from inside the host's parameter call announced its values from the
    // message thread; a host that holds such calls for its next parameter flush (JUCE's hosts
    // do) would send them back after this restore and put the earlier program's values into
    // the processor. The restored values, announced now that the wrapper passes them on
    // again, take their place in that flush.
    parameterAnnouncer.announceAgainIfAnnouncedBefore();
}

//==============================================================================
void ClickTrackProcessor::parameterValueChanged (int parameterIndex, float)
{
    if (observer != nullptr)
        observer->countParameterChange (parameterIndex);
}

void ClickTrackProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (observer != nullptr)
        observer->countParameterGesture (parameterIndex, gestureIsStarting);
}

void ClickTrackProcessor::notifyHostOfStateChange()
{
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}
