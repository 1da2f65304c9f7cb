#pragma once

namespace tandrel
{

/** Why a block did or did not render clicks. The values are written to the diagnostics log. */
enum class PlaybackGate : int
{
    notPrepared = 0,
    stopped = 1,
    noPlayhead = 2,
    noPosition = 3,
    missingTempo = 4,
    missingPpq = 5,
    rendering = 6
};

/** Why scheduling re-anchored its bar grid in a block. */
enum class ResetReason : int
{
    none = 0,
    prepare = 1,
    playbackStart = 2,
    callbackGap = 3,
    backwardDiscontinuity = 4,
    forwardDiscontinuity = 5
};

/** The log name of a gate ("stopped", "rendering"...), "unknown" for any other value. */
const char* toLogName (PlaybackGate gate) noexcept;

/** The log name of a reset reason ("none", "callback_gap"...), "unknown" for any other value. */
const char* toLogName (ResetReason reason) noexcept;

} // namespace tandrel
