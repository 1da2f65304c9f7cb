#pragma once

#include <cstdint>

namespace tandrel
{

/** The host position as the audio thread last saw it. */
struct HostTransportState
{
    bool hasTempo = false;
    double bpm = 120.0;
    // Through a tempo ramp: how the position bends away from bpm's line over the block (see TempoCurve).
    double curveRatePerSample = 0.0;
    double curveRatePerQuarter = 0.0;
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

} // namespace tandrel
