#pragma once

#include "engine/plugin/ClickTrackProcessor.h"

//==============================================================================
/** What the double-time button shows, derived from the processor's flags and the host's transport. */
namespace tandrel::ui
{

/** The host is playing with a known tempo and position, and the audio thread heard from it within 2 s. */
bool isTransportLive (const ClickTrackProcessor::HostTransportState&) noexcept;

struct DoubleTimeStatus
{
    bool requested = false;
    /** The double time the audio thread plays now (the request itself while the host is not live). */
    bool active = false;
    /** A requested switch waits for the next bar line. */
    bool pending = false;
    /** Click rate for the pulsing rim: beats per minute, doubled when double time is requested. */
    double clicksPerMinute = 120.0;
};

DoubleTimeStatus computeDoubleTimeStatus (bool requested, bool activeOnAudioThread,
                                          const ClickTrackProcessor::HostTransportState&) noexcept;

/** The rim's pulse phase after elapsedMs at the given click rate, wrapped into 0..1. */
double advancePulsePhase (double phase, double elapsedMs, double clicksPerMinute) noexcept;

} // namespace tandrel::ui
