/*
 * Turns each block's play-head report, or the Standalone's own transport, into the
 * HostTransportState the scheduler reads, and keeps the bar grid anchored from block to block.
 * capture takes the time beginBlock returns; detectReset compares the new position with the one
 * noteRenderedBlock expected after the previous block, and noteGatedBlock drops that expectation
 * and the grid. Across blocks it keeps the last reported position and sample time for
 * extrapolation, a held tempo, the estimator that follows tempo ramps, and the grid's bar start
 * and meter.
 */
#include "engine/timing/HostPositionTracker.h"
#include "engine/settings/SettingRanges.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{


namespace
{
    /** A state not stamped for this long no longer describes the host. */
    constexpr uint32_t staleAfterMs = 2000;
} // namespace

//==============================================================================
uint32_t HostPositionTracker::readMillisecondCounter() const noexcept
{
    return clock->getMillisecondCounter();
}

void HostPositionTracker::stampAge (HostTransportState& state, uint32_t stampedAtMs, uint32_t nowMs) noexcept
{
    // A state never stamped (updateCount 0) has age 0 and is stale; otherwise the unsigned
    // difference survives the counter wrapping: stamped at 4294967290 and read at 5 gives 11 ms.
    // The state is stale from 2000 ms on, that value included.
    state.ageMs = state.updateCount == 0 ? 0u : nowMs - stampedAtMs;
    state.isStale = state.updateCount == 0 || state.ageMs >= staleAfterMs;
}

TimeSignature HostPositionTracker::getEffectiveTimeSignature() const noexcept
{
    return getBarSignature (current.hasTimeSignature, current.numerator);
}

void HostPositionTracker::reset() noexcept
{
    // The next block then counts as a playback start, with no grid, position history, estimator
    // line or held tempo.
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
    // The unsigned cast keeps a wrapped counter's gap correct; the first block after reset never
    // counts as a gap.
    time.callbackGap = lastCallbackValid && (uint32_t) (time.nowMs - lastCallbackMs) >= scheduling::callbackGapMs;
    lastCallbackMs = time.nowMs;
    lastCallbackValid = true;

    // Each block bumps updateCount, so stampAge treats the state as stamped from the first block
    // on.
    lastUpdateMs = time.nowMs;
    ++current.updateCount;
    current.ageMs = 0;
    current.isStale = false;
    return time;
}

PlaybackGate HostPositionTracker::decideGate (const HostCaptureResult& capture, const HostTransportState& state,
                                              bool isStandalone) noexcept
{
    // The capture supplies the play-head facts and the state supplies the flags; the shared rule
    // names the first check that fails.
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
    // The next block is expected exactly one block length on; detectReset accepts two block
    // lengths either side of it.
    expectedNextPpq = state.ppqPosition + blockLengthPpq;
    wasPlaying = true;
    expectedPpqValid = true;
}

void HostPositionTracker::noteGatedBlock (const HostTransportState& state) noexcept
{
    // Keeping isPlaying means a resumed block counts as a playback start only after a stop;
    // dropping the expectation and the grid makes the next rendered block skip the jump test and
    // re-anchor.
    wasPlaying = state.isPlaying;
    expectedPpqValid = false;
    grid.valid = false;
}

//==============================================================================
double HostPositionTracker::computeReferenceBarStart (const HostTransportState& state, int numBeats) noexcept
{
    // Example: 6/8 with 6 beats gives 0.5 * 6 = 3 quarter notes per bar.
    const auto barLength = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator) * numBeats;
    return scheduling::getReferenceBarStart (state.ppqPosition, state.hasLastBarStart, state.lastBarStartPpq, barLength);
}

bool HostPositionTracker::gridNeedsAnchoring (const HostTransportState& state) const noexcept
{
    // Only a dropped grid or a new meter re-anchors; a changed beat count with the same meter does
    // not.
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

    // Set only after the bar start, since getBarStartAfterMeterChange steps along the old meter's
    // bar length.
    grid.barLengthPpq = barLength;
    grid.valid = true;
    grid.numerator = state.numerator;
    grid.denominator = state.denominator;
}

//==============================================================================
void HostPositionTracker::clearTransportFlags() noexcept
{
    // Only the flags are cleared: tempo, meter and positions keep their last values.
    auto& m = current;
    m.hasTempo = false;
    m.isPlaying = false;
    m.isRecording = false;
    m.hasTimeSignature = false;
    m.hasPpq = false;
    m.hostReportedPpq = false;
    m.ppqExtrapolated = false;
    m.hasTimeInSamples = false;
    m.hasLastBarStart = false;
    m.hasBarCount = false;
}

bool HostPositionTracker::leavesPositionToStandaloneTransport (juce::AudioPlayHead* hostPlayHead)
{
    // No play head, or one without a quarter-note position, leaves the position to the Standalone
    // transport.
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

    // The run number is kept so that the next block can tell a restart from a continuation.
    standaloneRunValid = true;
    standaloneRunNumber = position.runNumber;

    auto& m = current;
    m.bpm = position.bpm;
    // The Standalone's position runs as a straight line at its tempo, with no curve.
    m.curveRatePerSample = m.curveRatePerQuarter = 0.0;
    m.hasTempo = true;
    m.isPlaying = position.playing;
    m.isRecording = false;
    m.numerator = position.meter.numerator;
    m.denominator = position.meter.denominator;
    m.hasTimeSignature = true;
    m.ppqPosition = position.ppq;
    m.hasPpq = true;
    m.hostReportedPpq = true;
    m.ppqExtrapolated = false;
    m.timeInSamples = position.sample;
    m.hasTimeInSamples = true;
    m.barCount = position.barIndex;
    m.hasBarCount = true;
    m.lastBarStartPpq = position.barStartPpq;
    m.hasLastBarStart = true;

    // Its tempo is always present, so the hold restarts; the host's reported pair and estimator
    // are dropped, so a later host block neither extrapolates nor estimates from reports made
    // before.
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
    // Cleared on every host block, so detectReset compares positions again and a later Standalone
    // run does not compare its number with an old one.
    followingStandaloneTransport = false;
    standaloneRunValid = false;

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (hostPlayHead != nullptr)
        position = hostPlayHead->getPosition();

    auto& m = current;
    // Straight line by default; only the estimator path below sets a curve.
    m.curveRatePerSample = m.curveRatePerQuarter = 0.0;

    // With no position at all every flag clears and every history is dropped: no held tempo or
    // extrapolation outlives a block the host left undescribed.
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
        m.bpm = *bpm;
        hasTempo = true;
        capture.hostReportedTempo = true;
        lastTempoMs = nowMs;
        tempoHoldValid = true;
    }
    else
    {
        // A missing tempo holds for up to tempoHoldMs after the last reported one, the unsigned
        // difference surviving a wrap; m.bpm keeps its previous value.
        hasTempo = tempoHoldValid && (uint32_t) (nowMs - lastTempoMs) <= scheduling::tempoHoldMs;
    }

    m.hasTempo = hasTempo;
    m.isPlaying = info.getIsPlaying();
    m.isRecording = info.getIsRecording();

    if (const auto signature = info.getTimeSignature(); signature.hasValue())
    {
        m.numerator = signature->numerator;
        m.denominator = signature->denominator;
        m.hasTimeSignature = true;
    }
    else
    {
        m.hasTimeSignature = false;
    }

    // A position that is not a finite number is no position: it would put every click out of place.
    auto hostPpq = info.getPpqPosition();

    if (hostPpq.hasValue() && ! std::isfinite (*hostPpq))
        hostPpq = juce::nullopt;

    if (const auto timeInSamples = info.getTimeInSamples(); timeInSamples.hasValue())
    {
        m.timeInSamples = *timeInSamples;
        m.hasTimeInSamples = true;

        if (hostPpq.hasValue())
        {
            // The run of reports is only one straight line while the host plays at a tempo it reported.
            auto ppq = *hostPpq;

            // Through a tempo ramp the tempo the host reports holds at one sample at most: the blocks run at the
            // ramp's own tempo instead.
            if (info.getIsPlaying() && capture.hostReportedTempo)
            {
                // The estimator runs only while playing at a reported tempo and supplies the
                // position, tempo and curve the blocks use; every other path resets it so its line
                // starts again.
                ppq = positionEstimator.estimate (*hostPpq, *timeInSamples, m.bpm, sampleRate);
                m.bpm = positionEstimator.getTempo();
                m.curveRatePerSample = positionEstimator.getTempoCurve().ratePerSample;
                m.curveRatePerQuarter = positionEstimator.getTempoCurve().ratePerQuarter;
            }
            else
                positionEstimator.reset();

            m.ppqPosition = ppq;
            m.hasPpq = true;
            m.hostReportedPpq = true;
            m.ppqExtrapolated = false;
            capture.hostReportedPpq = true;
            // The estimated position, not the raw report, is what a later extrapolation starts
            // from.
            lastHostPpq = ppq;
            lastHostTimeInSamples = *timeInSamples;
            lastHostPpqValid = true;
        }
        else
        {
            positionEstimator.reset();
            double extrapolated = 0.0;
            // Needs an earlier reported pair and a tempo, reported or held. Example: last report
            // 8.0 at sample 0, now sample 24000 at 48 kHz and 120 BPM gives 9.0. The pair is not
            // updated from an extrapolation, so each one starts from the last real report.
            const auto canExtrapolate = lastHostPpqValid && hasTempo
                                     && scheduling::extrapolatePpq (lastHostPpq, lastHostTimeInSamples, *timeInSamples,
                                                                    m.bpm, sampleRate, extrapolated);
            m.hostReportedPpq = false;

            // On failure ppqPosition keeps its old value but hasPpq turns false.
            if (canExtrapolate)
                m.ppqPosition = extrapolated;

            m.hasPpq = canExtrapolate;
            m.ppqExtrapolated = canExtrapolate;
            capture.ppqExtrapolated = canExtrapolate;
        }
    }
    else
    {
        // Without sample time there is no pair to extrapolate from or estimate with, so both are
        // dropped and only the host's own position is used.
        m.hasTimeInSamples = false;
        positionEstimator.reset();
        lastHostPpqValid = false;

        if (hostPpq.hasValue())
            m.ppqPosition = *hostPpq;

        m.hasPpq = hostPpq.hasValue();
        m.hostReportedPpq = hostPpq.hasValue();
        m.ppqExtrapolated = false;
        capture.hostReportedPpq = hostPpq.hasValue();
    }

    // Only a finite bar start counts, as for the position.
    if (const auto lastBarStart = info.getPpqPositionOfLastBarStart(); lastBarStart.hasValue() && std::isfinite (*lastBarStart))
    {
        m.lastBarStartPpq = *lastBarStart;
        m.hasLastBarStart = true;
    }
    else
    {
        m.hasLastBarStart = false;
    }

    if (const auto barCount = info.getBarCount(); barCount.hasValue())
    {
        m.barCount = *barCount;
        m.hasBarCount = true;
    }
    else
    {
        m.hasBarCount = false;
    }

    return capture;
}

} // namespace tandrel
