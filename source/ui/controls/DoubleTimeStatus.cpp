/*
 * Derives the double-time button's state from the stored request, the audio thread's flag and the
 * host transport. Only a live transport lets request and playback differ, as a pending switch. The
 * pulse rate follows the host's tempo and beat unit.
 */
#include "ui/controls/DoubleTimeStatus.h"

#include <cmath>

namespace tandrel::ui
{

bool isTransportLive (const ClickTrackProcessor::HostTransportState& state) noexcept
{
    // At least one transport report, and an age of up to 1999 ms, is needed for the transport to
    // count as live.
    return state.updateCount > 0 && state.ageMs <= 1999
        && state.isPlaying && state.hasTempo && state.hasPpq;
}

DoubleTimeStatus computeDoubleTimeStatus (bool requested, bool activeOnAudioThread,
                                          const ClickTrackProcessor::HostTransportState& state) noexcept
{
    DoubleTimeStatus status;
    status.requested = requested;

    if (isTransportLive (state))
    {
        status.active = activeOnAudioThread;
        status.pending = requested != activeOnAudioThread;
    }
    else
    {
        // Without a live host the request shows as already active and is never pending.
        status.active = requested;
    }

    const auto tempo = state.hasTempo && state.bpm > 0.0 && std::isfinite (state.bpm) ? state.bpm : 120.0;
    const auto beatInQuarterNotes = state.hasTimeSignature && state.denominator > 0 ? 4.0 / state.denominator : 1.0;
    // e.g. 90 bpm in 6/8: a beat is 0.5 quarters, giving 180 clicks per minute, or 360 with double
    // time requested.
    status.clicksPerMinute = tempo / beatInQuarterNotes * (requested ? 2.0 : 1.0);
    return status;
}

double advancePulsePhase (double phase, double elapsedMs, double clicksPerMinute) noexcept
{
    const auto advanced = phase + elapsedMs / 1000.0 * clicksPerMinute / 60.0;

    if (! std::isfinite (advanced))
        return 0.0;

    // e.g. phase 0.9 plus 250 ms at 120 clicks per minute gives 0.9 + 0.5 = 1.4, wrapped to 0.4.
    return advanced - std::floor (advanced);
}

} // namespace tandrel::ui
