#include "engine/timing/HostPositionTracker.h"
#include "engine/settings/SettingRanges.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{


namespace
{
    /** A mirror not written for this long no longer describes the host. */
    constexpr uint32_t staleAfterMs = 2000;
} // namespace

//==============================================================================
uint32_t HostPositionTracker::readMillisecondCounter() const noexcept
{
    return clock->getMillisecondCounter();
}

HostTransportState HostPositionTracker::getState() const
{
    HostTransportState state;
    const auto& m = mirror;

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
    state.ageMs = state.updateCount == 0 ? 0u : readMillisecondCounter() - m.lastUpdateMs.load();
    state.isStale = state.updateCount == 0 || state.ageMs >= staleAfterMs;
    return state;
}

TimeSignature HostPositionTracker::getEffectiveTimeSignature() const noexcept
{
    return getBarSignature (mirror.hasTimeSignature.load(), mirror.numerator.load());
}

void HostPositionTracker::reset() noexcept
{
    wasPlaying = false;
    expectedPpqValid = false;
    expectedNextPpq = 0.0;
    grid = {};
    positionEstimator.reset();
    lastHostPpqValid = false;
    lastHostPpq = 0.0;
    lastHostTimeInSamples = 0;
    tempoHoldValid = false;
    lastTempoMs = 0;
    lastCallbackValid = false;
    lastCallbackMs = 0;
    followingStandaloneTransport = false;
    standaloneRunValid = false;
}

HostPositionTracker::BlockTime HostPositionTracker::beginBlock() noexcept
{
    BlockTime time;
    time.nowMs = readMillisecondCounter();
    time.callbackGap = lastCallbackValid && (uint32_t) (time.nowMs - lastCallbackMs) >= scheduling::callbackGapMs;
    lastCallbackMs = time.nowMs;
    lastCallbackValid = true;

    mirror.lastUpdateMs.store (time.nowMs);
    mirror.updateCount.fetch_add (1);
    return time;
}

PlaybackGate HostPositionTracker::decideGate (const HostCaptureResult& capture, const HostTransportState& state,
                                              bool isStandalone) noexcept
{
    scheduling::GateInputs inputs;
    inputs.isStandalone = isStandalone;
    inputs.hasPlayHead = capture.hasPlayHead;
    inputs.hasPosition = capture.hasPosition;
    inputs.isPlaying = state.isPlaying;
    inputs.hasTempo = state.hasTempo;
    inputs.hasPpq = state.hasPpq;
    return scheduling::decidePlaybackGate (inputs);
}

//==============================================================================
ResetReason HostPositionTracker::detectReset (bool callbackGap, const HostTransportState& state,
                                              double blockLengthPpq) const noexcept
{
    // The Standalone's transport never jumps, and the sample a new tempo starts on would look like a jump
    // of up to a sample at the old tempo, which a block of one sample at a much slower new tempo would take
    // for a relocation and cut the ringing clicks.
    return scheduling::decideResetReason (callbackGap, wasPlaying, expectedPpqValid && ! followingStandaloneTransport,
                                          state.ppqPosition, expectedNextPpq, blockLengthPpq);
}

void HostPositionTracker::noteRenderedBlock (const HostTransportState& state, double blockLengthPpq) noexcept
{
    expectedNextPpq = state.ppqPosition + blockLengthPpq;
    wasPlaying = true;
    expectedPpqValid = true;
}

void HostPositionTracker::noteGatedBlock (const HostTransportState& state) noexcept
{
    wasPlaying = state.isPlaying;
    expectedPpqValid = false;
    grid.valid = false;
}

//==============================================================================
double HostPositionTracker::computeReferenceBarStart (const HostTransportState& state, int numBeats) noexcept
{
    const auto barLength = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator) * numBeats;
    return scheduling::getReferenceBarStart (state.ppqPosition, state.hasLastBarStart, state.lastBarStartPpq, barLength);
}

bool HostPositionTracker::gridNeedsAnchoring (const HostTransportState& state) const noexcept
{
    return ! grid.valid || grid.numerator != state.numerator || grid.denominator != state.denominator;
}

void HostPositionTracker::anchorGrid (const HostTransportState& state, int numBeats) noexcept
{
    const auto barLength = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator) * numBeats;
    const auto hostBarStartHolds = scheduling::barStartHoldsPosition (state.ppqPosition, state.hasLastBarStart,
                                                                      state.lastBarStartPpq, barLength);

    // A host that changes meter while playing on does so at a bar line of the old meter. Whole bars from
    // quarter note 0 would be wrong after any bar of another length, and some hosts report a bar start that
    // is not one (Ardour's VST3 host sends four quarter notes per bar number, whatever the meter).
    if (grid.valid && ! hostBarStartHolds && grid.barLengthPpq > 0.0)
        grid.barStartPpq = scheduling::getBarStartAfterMeterChange (state.ppqPosition, grid.barStartPpq, grid.barLengthPpq);
    else
        grid.barStartPpq = computeReferenceBarStart (state, numBeats);

    grid.barLengthPpq = barLength;
    grid.valid = true;
    grid.numerator = state.numerator;
    grid.denominator = state.denominator;
}

//==============================================================================
void HostPositionTracker::clearTransportFlags() noexcept
{
    auto& m = mirror;
    m.hasTempo.store (false);
    m.isPlaying.store (false);
    m.isRecording.store (false);
    m.hasTimeSignature.store (false);
    m.hasPpq.store (false);
    m.hostReportedPpq.store (false);
    m.ppqExtrapolated.store (false);
    m.hasTimeInSamples.store (false);
    m.hasLastBarStart.store (false);
    m.hasBarCount.store (false);
}

bool HostPositionTracker::leavesPositionToStandaloneTransport (juce::AudioPlayHead* hostPlayHead)
{
    if (hostPlayHead == nullptr)
        return true;

    const auto position = hostPlayHead->getPosition();
    return ! position.hasValue() || ! position->getPpqPosition().hasValue();
}

HostCaptureResult HostPositionTracker::captureStandaloneTransport (const StandaloneTransport::Position& position,
                                                                   uint32_t nowMs)
{
    followingStandaloneTransport = true;

    // A new run is a new start, even when no stopped block came between the two.
    if (standaloneRunValid && position.runNumber != standaloneRunNumber)
        wasPlaying = false;

    standaloneRunValid = true;
    standaloneRunNumber = position.runNumber;

    auto& m = mirror;
    m.bpm.store (position.bpm);
    m.hasTempo.store (true);
    m.isPlaying.store (position.playing);
    m.isRecording.store (false);
    m.numerator.store (position.meter.numerator);
    m.denominator.store (position.meter.denominator);
    m.hasTimeSignature.store (true);
    m.ppqPosition.store (position.ppq);
    m.hasPpq.store (true);
    m.hostReportedPpq.store (true);
    m.ppqExtrapolated.store (false);
    m.timeInSamples.store (position.sample);
    m.hasTimeInSamples.store (true);
    m.barCount.store (position.barIndex);
    m.hasBarCount.store (true);
    m.lastBarStartPpq.store (position.barStartPpq);
    m.hasLastBarStart.store (true);

    tempoHoldValid = true;
    lastTempoMs = nowMs;
    lastHostPpqValid = false;
    positionEstimator.reset();

    HostCaptureResult capture;
    capture.hasPosition = true;
    capture.hostReportedTempo = true;
    capture.hostReportedPpq = true;
    return capture;
}

HostCaptureResult HostPositionTracker::capture (juce::AudioPlayHead* hostPlayHead, double sampleRate, BlockTime time)
{
    const auto nowMs = time.nowMs;
    HostCaptureResult capture;
    capture.hasPlayHead = hostPlayHead != nullptr;
    followingStandaloneTransport = false;
    standaloneRunValid = false;

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (hostPlayHead != nullptr)
        position = hostPlayHead->getPosition();

    auto& m = mirror;

    if (! position.hasValue())
    {
        clearTransportFlags();
        positionEstimator.reset();
        lastHostPpqValid = false;
        tempoHoldValid = false;
        return capture;
    }

    capture.hasPosition = true;
    const auto& info = *position;

    // Tempo: only a positive, finite one counts; a dropped tempo is held for a while.
    bool hasTempo = false;

    if (const auto bpm = info.getBpm(); bpm.hasValue() && *bpm > 0.0 && std::isfinite (*bpm))
    {
        m.bpm.store (*bpm);
        hasTempo = true;
        capture.hostReportedTempo = true;
        lastTempoMs = nowMs;
        tempoHoldValid = true;
    }
    else
    {
        hasTempo = tempoHoldValid && (uint32_t) (nowMs - lastTempoMs) <= scheduling::tempoHoldMs;
    }

    m.hasTempo.store (hasTempo);
    m.isPlaying.store (info.getIsPlaying());
    m.isRecording.store (info.getIsRecording());

    if (const auto signature = info.getTimeSignature(); signature.hasValue())
    {
        m.numerator.store (signature->numerator);
        m.denominator.store (signature->denominator);
        m.hasTimeSignature.store (true);
    }
    else
    {
        m.hasTimeSignature.store (false);
    }

    // A position that is not a finite number is no position: it would put every click out of place.
    auto hostPpq = info.getPpqPosition();

    if (hostPpq.hasValue() && ! std::isfinite (*hostPpq))
        hostPpq = juce::nullopt;

    if (const auto timeInSamples = info.getTimeInSamples(); timeInSamples.hasValue())
    {
        m.timeInSamples.store (*timeInSamples);
        m.hasTimeInSamples.store (true);

        if (hostPpq.hasValue())
        {
            // The run of reports is only one straight line while the host plays at a tempo it reported.
            auto ppq = *hostPpq;

            // Through a tempo ramp the tempo the host reports holds at one sample at most: the blocks run at the
            // ramp's own tempo instead.
            if (info.getIsPlaying() && capture.hostReportedTempo)
            {
                ppq = positionEstimator.estimate (*hostPpq, *timeInSamples, m.bpm.load(), sampleRate);
                m.bpm.store (positionEstimator.getTempo());
            }
            else
                positionEstimator.reset();

            m.ppqPosition.store (ppq);
            m.hasPpq.store (true);
            m.hostReportedPpq.store (true);
            m.ppqExtrapolated.store (false);
            capture.hostReportedPpq = true;
            lastHostPpq = ppq;
            lastHostTimeInSamples = *timeInSamples;
            lastHostPpqValid = true;
        }
        else
        {
            positionEstimator.reset();
            double extrapolated = 0.0;
            const auto canExtrapolate = lastHostPpqValid && hasTempo
                                     && scheduling::extrapolatePpq (lastHostPpq, lastHostTimeInSamples, *timeInSamples,
                                                                    m.bpm.load(), sampleRate, extrapolated);
            m.hostReportedPpq.store (false);

            if (canExtrapolate)
                m.ppqPosition.store (extrapolated);

            m.hasPpq.store (canExtrapolate);
            m.ppqExtrapolated.store (canExtrapolate);
            capture.ppqExtrapolated = canExtrapolate;
        }
    }
    else
    {
        m.hasTimeInSamples.store (false);
        positionEstimator.reset();
        lastHostPpqValid = false;

        if (hostPpq.hasValue())
            m.ppqPosition.store (*hostPpq);

        m.hasPpq.store (hostPpq.hasValue());
        m.hostReportedPpq.store (hostPpq.hasValue());
        m.ppqExtrapolated.store (false);
        capture.hostReportedPpq = hostPpq.hasValue();
    }

    if (const auto lastBarStart = info.getPpqPositionOfLastBarStart(); lastBarStart.hasValue() && std::isfinite (*lastBarStart))
    {
        m.lastBarStartPpq.store (*lastBarStart);
        m.hasLastBarStart.store (true);
    }
    else
    {
        m.hasLastBarStart.store (false);
    }

    if (const auto barCount = info.getBarCount(); barCount.hasValue())
    {
        m.barCount.store (*barCount);
        m.hasBarCount.store (true);
    }
    else
    {
        m.hasBarCount.store (false);
    }

    return capture;
}

} // namespace tandrel
