/*
 * Tracks the host transport and turns it into click events for each audio block. processBlock
 * reads the clock and captures the host play head into the atomic transportMirror; in the
 * standalone wrapper, when no host position exists, it fills the mirror from a free-running
 * transport instead. It then reads the mirror back as a HostTransportState snapshot, so the
 * capture has to come before the snapshot. A playback gate decides whether to render. Jumps, gaps
 * and stops re-anchor the bar grid held in referenceBarStartPpq, and scheduleAudioForBlock builds
 * sorted events, splitting a block where a pending double-time switch falls.
 */
#include "engine/ClickTrackProcessor.h"
#include "engine/ClickScheduling.h"

#include <algorithm>
#include <cmath>

namespace scheduling = tandrel::scheduling;

namespace
{
    constexpr double secondsPerMinute = 60.0;
    constexpr double quarterNotesPerStandaloneBar = 4.0;
} // namespace

//==============================================================================
uint32_t ClickTrackProcessor::readMillisecondCounter() const noexcept
{
    // When no counter function is set in clock, the JUCE system millisecond counter is read
    // instead; the same holds for the high-resolution reader below.
    return clock.millisecondCounter != nullptr ? clock.millisecondCounter() : juce::Time::getMillisecondCounter();
}

double ClickTrackProcessor::readMillisecondCounterHiRes() const noexcept
{
    return clock.millisecondCounterHiRes != nullptr ? clock.millisecondCounterHiRes()
                                                    : juce::Time::getMillisecondCounterHiRes();
}

ClickTrackProcessor::HostTransportState ClickTrackProcessor::getHostTransportState() const
{
    // Each mirror field is loaded into a plain struct, so the rest of the block works from one
    // copied set of values.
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
    // The unsigned subtraction stays correct across counter wrap. Example: last update at
    // 4294967290 and now at 10 gives an age of 16 ms. Before any update the age is 0.
    state.ageMs = state.updateCount == 0 ? 0u : readMillisecondCounter() - m.lastUpdateMs.load();
    // Stale means no block has ever updated the mirror, or none has for 2000 ms or more.
    state.isStale = state.updateCount == 0 || state.ageMs >= 2000;
    return state;
}

double ClickTrackProcessor::computeReferenceBarStart (const HostTransportState& state, int numBeats) const noexcept
{
    // Bar length in quarter notes is quarter notes per beat times the beat count. Example: 0.5 per
    // beat with 6 beats gives a 3-quarter-note bar.
    const auto barLength = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator) * numBeats;
    return scheduling::getReferenceBarStart (state.ppqPosition, state.hasLastBarStart, state.lastBarStartPpq, barLength);
}

double ClickTrackProcessor::getReferenceBarStartPpq (const HostTransportState& state) const
{
    // Counts beats from the editable pattern, whereas the audio path counts them from planCache.
    return computeReferenceBarStart (state, (int) getEditablePattern().size());
}

void ClickTrackProcessor::resetTransportTracking()
{
    // Returns every per-run field to its starting state, so the next block is treated as a fresh
    // start with no expected position, no grid and no pending double-time switch.
    wasPlaying = false;
    expectedPpqValid = false;
    expectedNextPpq = 0.0;
    doubleTimeActive.store (doubleTimeEnabled.load());
    doubleTimeSwitchPending = false;
    pendingDoubleTime = false;
    referenceBarStartValid = false;
    referenceNumerator = 4;
    referenceDenominator = 4;
    doubleTimeBoundaryPpq = 0.0;
    doubleTimeSwitchPpq = 0.0;
    referenceBarStartPpq = 0.0;
    lastHostPpqValid = false;
    lastHostPpq = 0.0;
    lastHostTimeInSamples = 0;
    tempoHoldValid = false;
    lastTempoMs = 0;
    lastCallbackValid = false;
    lastCallbackMs = 0;
    freeRunningValid = false;
    blockEventCount = 0;

    planCache.reserve();
}

void ClickTrackProcessor::reanchorGrid (const HostTransportState& state)
{
    // Adopts the requested double-time mode at once, which cancels any pending switch, then fixes
    // the bar grid at the current position. The stored signature lets scheduleAudioForBlock
    // re-anchor when it changes.
    doubleTimeActive.store (doubleTimeEnabled.load());
    doubleTimeSwitchPending = false;
    referenceBarStartPpq = computeReferenceBarStart (state, planCache.getNumBeats());
    referenceBarStartValid = true;
    referenceNumerator = state.numerator;
    referenceDenominator = state.denominator;
}

//==============================================================================
void ClickTrackProcessor::clearTransportFlags()
{
    auto& m = transportMirror;
    // Only the presence flags are cleared. The stored values stay in the mirror but are marked
    // absent.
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

void ClickTrackProcessor::captureFreeRunningTransport (uint32_t nowMs, int numSamples, bool callbackGap)
{
    // 44100 Hz is used while the rate is unknown, so the position arithmetic never divides by
    // zero.
    const auto sampleRate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;

    // The wall clock only says where the transport starts (and restarts after the audio stalled); from then on
    // the position moves by exactly the samples processed, so late callbacks cannot shift the clicks.
    if (! freeRunningValid || callbackGap)
    {
        const auto startSeconds = readMillisecondCounterHiRes() / 1000.0;
        // Example: a counter of 90,000 ms is 90 s, which at 120 bpm would start the transport at
        // 180 quarter notes.
        freeRunningStartPpq = startSeconds * scheduling::standaloneBpm / secondsPerMinute;
        freeRunningStartSample = (int64_t) std::floor (startSeconds * sampleRate);
        freeRunningSamplesProcessed = 0;
        freeRunningValid = true;
    }

    const auto processed = freeRunningSamplesProcessed;
    // The position comes from the samples counted before this block, and the count is advanced
    // only afterwards, so ppq is the block's start. Example: 44100 samples at 44100 Hz and 120 bpm
    // add 2 quarter notes.
    const auto ppq = freeRunningStartPpq + (double) processed / sampleRate * scheduling::standaloneBpm / secondsPerMinute;
    // Four-quarter-note bars: ppq 9.5 gives bar 2, whose start stored below is 8.
    const auto barCount = (int64_t) std::floor (ppq / quarterNotesPerStandaloneBar);
    // A negative block size adds nothing.
    freeRunningSamplesProcessed += std::max (0, numSamples);

    auto& m = transportMirror;
    m.bpm.store (scheduling::standaloneBpm);
    m.hasTempo.store (true);
    m.isPlaying.store (true);
    m.isRecording.store (false);
    m.numerator.store (4);
    m.denominator.store (4);
    m.hasTimeSignature.store (true);
    m.ppqPosition.store (ppq);
    m.hasPpq.store (true);
    m.hostReportedPpq.store (true);
    m.ppqExtrapolated.store (false);
    m.timeInSamples.store (freeRunningStartSample + processed);
    m.hasTimeInSamples.store (true);
    m.barCount.store (barCount);
    m.hasBarCount.store (true);
    m.lastBarStartPpq.store ((double) barCount * quarterNotesPerStandaloneBar);
    m.hasLastBarStart.store (true);

    // The standalone tempo counts as freshly reported. The last host ppq is dropped, so a later
    // host block never extrapolates from a position recorded before free running.
    tempoHoldValid = true;
    lastTempoMs = nowMs;
    lastHostPpqValid = false;
}

ClickTrackProcessor::HostCaptureResult ClickTrackProcessor::captureHostPosition (uint32_t nowMs,
                                                                                             int numSamples,
                                                                                             bool callbackGap)
{
    // Reports what the host actually supplied this block, while the values themselves go into
    // transportMirror.
    HostCaptureResult capture;
    auto* hostPlayHead = getPlayHead();
    capture.hasPlayHead = hostPlayHead != nullptr;

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;

    if (hostPlayHead != nullptr)
        position = hostPlayHead->getPosition();

    // JUCE's standalone player hands over a play head whose position carries only a sample count: that is
    // "no position" for a click track, and the standalone application runs its own transport instead.
    if (wrapperType == wrapperType_Standalone && (! position.hasValue() || ! position->getPpqPosition().hasValue()))
    {
        // In this branch the mirror is filled entirely by the free-running transport, and every
        // capture flag below reports it as supplied.
        captureFreeRunningTransport (nowMs, numSamples, callbackGap);
        capture.hasPosition = true;
        capture.hostReportedTempo = true;
        capture.hostReportedPpq = true;
        return capture;
    }

    auto& m = transportMirror;

    if (! position.hasValue())
    {
        // With no position at all, every presence flag is cleared, and both the held tempo and the
        // extrapolation anchor are dropped.
        clearTransportFlags();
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
        // With no usable tempo, the previous bpm left in m.bpm still counts until tempoHoldMs have
        // passed since the last real one. The unsigned difference handles counter wrap.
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

    // A NaN or infinite ppq is treated exactly like a missing one from here on.
    if (hostPpq.hasValue() && ! std::isfinite (*hostPpq))
        hostPpq = juce::nullopt;

    if (const auto timeInSamples = info.getTimeInSamples(); timeInSamples.hasValue())
    {
        m.timeInSamples.store (*timeInSamples);
        m.hasTimeInSamples.store (true);

        if (hostPpq.hasValue())
        {
            m.ppqPosition.store (*hostPpq);
            m.hasPpq.store (true);
            m.hostReportedPpq.store (true);
            m.ppqExtrapolated.store (false);
            capture.hostReportedPpq = true;
            // The reported ppq and its sample time become the anchor for extrapolating any later
            // block that lacks a ppq.
            lastHostPpq = *hostPpq;
            lastHostTimeInSamples = *timeInSamples;
            lastHostPpqValid = true;
        }
        else
        {
            double extrapolated = 0.0;
            // Extrapolating needs an earlier host ppq, a tempo (held or fresh) and success from
            // extrapolatePpq. Otherwise hasPpq goes false and the old ppqPosition stays stored but
            // marked absent.
            const auto canExtrapolate = lastHostPpqValid && hasTempo
                                     && scheduling::extrapolatePpq (lastHostPpq, lastHostTimeInSamples, *timeInSamples,
                                                                    m.bpm.load(), currentSampleRate, extrapolated);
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
        // Without a sample time nothing can be extrapolated later, so the anchor is dropped even
        // when a ppq arrived.
        lastHostPpqValid = false;

        if (hostPpq.hasValue())
            m.ppqPosition.store (*hostPpq);

        m.hasPpq.store (hostPpq.hasValue());
        m.hostReportedPpq.store (hostPpq.hasValue());
        m.ppqExtrapolated.store (false);
        capture.hostReportedPpq = hostPpq.hasValue();
    }

    // A non-finite bar start is rejected in the same way as a non-finite ppq.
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

//==============================================================================
void ClickTrackProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();

    // The flag is set only for blocks that carry samples, so an empty call is not counted as
    // processed audio.
    if (numSamples > 0 && services.audioProcessedFlag != nullptr)
        services.audioProcessedFlag->store (true, std::memory_order_relaxed);

    juce::ScopedNoDenormals noDenormals;

    const auto nowMs = readMillisecondCounter();
    // A gap is the unsigned elapsed time since the previous callback reaching callbackGapMs. The
    // first block after a reset can never be one.
    const auto callbackGap = lastCallbackValid && (uint32_t) (nowMs - lastCallbackMs) >= scheduling::callbackGapMs;
    lastCallbackMs = nowMs;
    lastCallbackValid = true;

    // The mirror is stamped before capture, so the snapshot taken below has an age near zero and
    // is not stale.
    transportMirror.lastUpdateMs.store (nowMs);
    transportMirror.updateCount.fetch_add (1);

    const auto capture = captureHostPosition (nowMs, numSamples, callbackGap);
    // Read back after the capture, so the snapshot holds this block's values.
    const auto state = getHostTransportState();

    // Channels past the input count start this block silent, while input channels keep what they
    // carry.
    for (auto channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    scheduling::GateInputs gateInputs;
    gateInputs.isStandalone = wrapperType == wrapperType_Standalone;
    gateInputs.hasPlayHead = capture.hasPlayHead;
    gateInputs.hasPosition = capture.hasPosition;
    gateInputs.isPlaying = state.isPlaying;
    gateInputs.hasTempo = state.hasTempo;
    gateInputs.hasPpq = state.hasPpq;
    const auto gate = scheduling::decidePlaybackGate (gateInputs);

    AudioRenderStats stats;

    // Not rendering: voices stop and the grid is invalidated, so the first rendering block
    // afterwards re-anchors in scheduleAudioForBlock.
    if (gate != tandrel::PlaybackGate::rendering)
    {
        auto reason = tandrel::ResetReason::none;

        if (callbackGap)
        {
            // Filters are reset only when the audio actually stalled, not on an ordinary stop.
            resetHiCutFilters();
            reason = tandrel::ResetReason::callbackGap;
        }

        stopAllVoices();
        lastTriggeredSlot.store (0);
        blockEventCount = 0;
        // Records whether the host was playing, so decideResetReason can tell a start from a
        // continuation on the next rendering block.
        wasPlaying = state.isPlaying;
        expectedPpqValid = false;
        doubleTimeActive.store (doubleTimeEnabled.load());
        doubleTimeSwitchPending = false;
        referenceBarStartValid = false;

        if (observer != nullptr)
            observer->recordDiagnosticBlock (capture, state, gate, reason, stats, numSamples, nowMs);

        return;
    }

    // One pattern snapshot per block: the cache refits it only when it or the time signature changed.
    planCache.updatePattern (std::atomic_load (&editablePattern), getEffectiveTimeSignature());

    const auto sampleRate = currentSampleRate > 0.0 ? currentSampleRate : 44100.0;
    // Example: 512 samples at 48000 Hz and 120 bpm span 512 / 48000 × 2 ≈ 0.0213 quarter notes.
    const auto blockLengthPpq = numSamples / sampleRate * state.bpm / secondsPerMinute;
    // Uses the previous block's expected end position to judge whether the transport jumped,
    // stalled or just started.
    const auto reason = scheduling::decideResetReason (callbackGap, wasPlaying, expectedPpqValid, state.ppqPosition,
                                                       expectedNextPpq, blockLengthPpq);

    if (reason != tandrel::ResetReason::none)
    {
        stopAllVoices();
        lastTriggeredSlot.store (0);
        // Re-anchoring after voices stop means the grid restarts from the new position with
        // nothing still sounding from the old one.
        reanchorGrid (state);
        resetHiCutFilters();
    }

    scheduleAudioForBlock (buffer, state, stats);

    // Example: a block starting at 10.0 and lasting 0.0213 quarter notes expects the next one at
    // 10.0213.
    expectedNextPpq = state.ppqPosition + blockLengthPpq;
    wasPlaying = true;
    expectedPpqValid = true;

    if (observer != nullptr)
        observer->recordDiagnosticBlock (capture, state, gate, reason, stats, numSamples, nowMs);
}

//==============================================================================
void ClickTrackProcessor::scheduleAudioForBlock (juce::AudioBuffer<float>& buffer, const HostTransportState& state,
                                                       AudioRenderStats& stats)
{
    const auto numSamples = buffer.getNumSamples();

    // Grows only when a block needs more than any before (a host exceeding its announced block size).
    renderBuffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    renderBuffer.clear();

    // A silent master still schedules events, but voices and filters are cleared so nothing rings
    // on.
    if (isMasterSilent())
    {
        stopAllVoices();
        resetHiCutFilters();
    }

    // Events are rebuilt from scratch every block; no event carries over.
    blockEventCount = 0;
    const auto sampleRate = currentSampleRate;
    const auto barLength = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator)
                         * planCache.getNumBeats();

    // A zero tempo, rate or bar length (an empty pattern, for instance) skips scheduling, but
    // renderEvents still runs on the cleared buffer.
    if (state.bpm > 0.0 && sampleRate > 0.0 && barLength > 0.0)
    {
        const auto blockStart = state.ppqPosition;
        const auto blockEnd = blockStart + numSamples / sampleRate * state.bpm / secondsPerMinute;

        // A changed time signature moves the bar grid, so the grid is re-anchored before any
        // boundary is computed.
        if (! referenceBarStartValid || referenceNumerator != state.numerator || referenceDenominator != state.denominator)
            reanchorGrid (state);

        // Double time changes at the first (pocket-shifted) bar line at or after the block that asked for it.
        const auto requested = doubleTimeEnabled.load();
        auto active = doubleTimeActive.load();

        if (requested == active)
        {
            // The request matches the active mode, for example after toggling twice, so any
            // pending switch is dropped.
            doubleTimeSwitchPending = false;
        }
        else
        {
            // Example: a 20 ms pocket at 120 bpm is 0.02 × 2 = 0.04 quarter notes.
            const auto pocketPpq = tandrel::clampGlobalTimingOffsetMs (pocketOffsetMs.load()) / 1000.0
                                 * state.bpm / secondsPerMinute;

            if (doubleTimeSwitchPending && pendingDoubleTime == requested)
            {
                // While the same request is still pending, the boundary stays fixed and only the
                // switch point follows the current pocket.
                doubleTimeSwitchPpq = doubleTimeBoundaryPpq + pocketPpq;
            }
            else
            {
                // A new request picks the next measure boundary from this block's start, counted
                // on a fresh reference bar start.
                doubleTimeBoundaryPpq = tandrel::nextMeasureBoundaryPpq (blockStart,
                                                                         computeReferenceBarStart (state, planCache.getNumBeats()),
                                                                         barLength, pocketPpq);
                pendingDoubleTime = requested;
                doubleTimeSwitchPending = true;
                doubleTimeSwitchPpq = doubleTimeBoundaryPpq + pocketPpq;
            }

            // A switch point already behind the block start takes effect at once, so the whole
            // block uses the new mode.
            if (blockStart >= doubleTimeSwitchPpq)
            {
                active = pendingDoubleTime;
                doubleTimeActive.store (active);
                doubleTimeSwitchPending = false;
            }
        }

        // A switch inside the block splits it: clicks before the switch point use the old mode,
        // and clicks from it onward use the new one.
        if (doubleTimeSwitchPending && doubleTimeSwitchPpq < blockEnd)
        {
            appendSegmentEvents (state, blockStart, doubleTimeSwitchPpq, blockStart, active, numSamples,
                                 blockEvents, blockEventCount);
            active = pendingDoubleTime;
            doubleTimeActive.store (active);
            doubleTimeSwitchPending = false;
            appendSegmentEvents (state, doubleTimeSwitchPpq, blockEnd, blockStart, active, numSamples,
                                 blockEvents, blockEventCount);
        }
        else
        {
            appendSegmentEvents (state, blockStart, blockEnd, blockStart, active, numSamples,
                                 blockEvents, blockEventCount);
        }

        // Events from segments and bars are put in sample order before renderEvents consumes them.
        std::sort (blockEvents.begin(), blockEvents.begin() + blockEventCount,
                   [] (const ScheduledSlotEvent& a, const ScheduledSlotEvent& b) { return a.sampleOffset < b.sampleOffset; });
    }

    renderEvents (buffer, stats);
}

void ClickTrackProcessor::appendSegmentEvents (const HostTransportState& state, double segmentStartPpq,
                                                     double segmentEndPpq, double blockStartPpq, bool doubleTime,
                                                     int numSamples, ScheduledEvents& events, int& eventCount)
{
    // An empty or reversed segment, a NaN bound or a missing grid yields no events.
    if (! (segmentStartPpq < segmentEndPpq) || ! referenceBarStartValid)
        return;

    const auto quarterNotesPerBeat = scheduling::getQuarterNotesPerBeat (state.hasTimeSignature, state.denominator);
    // Double time halves the bar in quarter notes, so the pattern repeats twice as often.
    const auto barLength = quarterNotesPerBeat * planCache.getNumBeats() / (doubleTime ? 2.0 : 1.0);

    if (! (barLength > 0.0))
        return;

    // 120 bpm is assumed when the state has no tempo.
    const auto tempo = state.hasTempo ? state.bpm : 120.0;
    const auto sampleRate = currentSampleRate;
    const auto secondsPerQuarter = secondsPerMinute / tempo;
    const auto pocketMs = tandrel::clampGlobalTimingOffsetMs (pocketOffsetMs.load());
    const auto pocketPpq = pocketMs / 1000.0 * tempo / secondsPerMinute;

    // One bar either side of the segment, widened by the pocket: at a fast tempo with short bars the pocket
    // can carry clicks further than one bar.
    const auto firstBar = std::floor ((segmentStartPpq - referenceBarStartPpq - std::max (pocketPpq, 0.0)) / barLength) - 1.0;
    // Example: a 0.04-quarter-note pocket lowers firstBar's position by 0.04 before flooring, and
    // only a negative pocket widens lastBar.
    auto lastBar = std::floor ((segmentEndPpq - referenceBarStartPpq - std::min (pocketPpq, 0.0)) / barLength) + 1.0;

    // Non-finite bar numbers or an already full event array end the segment early.
    if (! std::isfinite (firstBar) || ! std::isfinite (lastBar) || firstBar > lastBar || eventCount >= maxEventsPerBlock)
        return;

    // Caps the bars walked per segment at maxBarsPerSegment beyond the first.
    lastBar = std::min (lastBar, firstBar + scheduling::maxBarsPerSegment);

    // Membership is decided on the sample grid: a click belongs to the sample floor ((ppq - block start) * rate),
    // and to this segment when that sample lies in the segment's samples.
    const auto toSample = [&] (double ppq)
    {
        // Segment bounds are clamped to the block, 0 to numSamples, so a bound outside the block
        // cannot admit clicks outside it.
        return juce::jlimit (0.0, (double) numSamples,
                             scheduling::getSamplePositionInBlock (ppq, blockStartPpq, secondsPerQuarter, sampleRate));
    };

    // Both segments of a split convert the switch ppq the same way, so a click landing exactly on
    // that sample is counted once, in the second segment.
    const auto firstSample = toSample (segmentStartPpq);
    const auto endSample = toSample (segmentEndPpq);

    // In double time the plan is built at twice the tempo, so its slot times come out halved in
    // seconds.
    const auto& plan = planCache.getPlan (doubleTime, doubleTime ? tempo * 2.0 : tempo, quarterNotesPerBeat, pocketMs,
                                          tandrel::clampSwingAmount (swingAmount.load()));

    for (auto bar = firstBar; bar <= lastBar && eventCount < maxEventsPerBlock; bar += 1.0)
    {
        // Bars are laid from referenceBarStartPpq, so every bar of every segment shares one grid.
        const auto barStart = bar * barLength + referenceBarStartPpq;

        for (const auto& slot : plan.slotEvents)
        {
            if (eventCount >= maxEventsPerBlock)
                break;

            // The undoubled tempo: in double time the pattern's beats are half as long in quarter notes.
            const auto eventPpq = slot.timeSeconds * tempo / secondsPerMinute + barStart;
            const auto sample = scheduling::getSamplePositionInBlock (eventPpq, blockStartPpq, secondsPerQuarter, sampleRate);

            // The unclamped position is tested against the clamped bounds, so a click before or
            // after this block is skipped.
            if (! (sample >= firstSample && sample < endSample))
                continue;

            auto& event = events[(size_t) eventCount++];
            // Truncation is safe because sample is at least firstSample, which is never below 0.
            event.sampleOffset = (int) sample;
            event.beatIndex = slot.beatIndex;
            event.slotIndex = slot.slotIndex;
            event.sound = slot.sound;
            // Off slots and every slot of a muted plan are still scheduled, but marked inaudible.
            event.audible = slot.sound != tandrel::SubdivisionSound::off && ! plan.muted;
        }
    }
}
