#include "engine/PluginProcessor.h"

TandrelTestAudioProcessor::HostTransportState TandrelTestAudioProcessor::getHostTransportState() const
{
    HostTransportState state;
    const auto& m = transportMirror;

    state.hasTempo = m.hasTempo.load();
    state.bpm = m.bpm.load();
    state.isPlaying = m.isPlaying.load();
    state.isRecording = m.isRecording.load();
    state.hasTimeSignature = m.hasTimeSignature.load();
    state.numerator = m.numerator.load();
    state.denominator = m.denominator.load();
    state.hasPpq = m.hasPpq.load();
    state.ppqPosition = m.ppqPosition.load();
    state.hostReportedPpq = m.hostReportedPpq.load();
    state.ppqExtrapolated = m.ppqExtrapolated.load();
    state.hasTimeInSamples = m.hasTimeInSamples.load();
    state.timeInSamples = m.timeInSamples.load();
    state.hasLastBarStart = m.hasLastBarStart.load();
    state.lastBarStartPpq = m.lastBarStartPpq.load();
    state.hasBarCount = m.hasBarCount.load();
    state.barCount = m.barCount.load();
    state.updateCount = m.updateCount.load();
    state.ageMs = state.updateCount == 0 ? 0u : juce::Time::getMillisecondCounter() - m.lastUpdateMs.load();
    state.isStale = state.updateCount == 0 || state.ageMs >= 2000;
    return state;
}

double TandrelTestAudioProcessor::getReferenceBarStartPpq (const HostTransportState&) const
{
    return 0.0;
}

void TandrelTestAudioProcessor::resetTransportTracking()
{
    wasPlaying = false;
    expectedPpqValid = false;
    doubleTimeActive.store (doubleTimeEnabled.load());
    doubleTimeSwitchPending = false;
    referenceBarStartValid = false;
    lastHostPpqValid = false;
    tempoHoldValid = false;
    lastCallbackValid = false;
}

void TandrelTestAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}
