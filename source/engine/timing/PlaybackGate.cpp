/*
 * Turns the playback gate and reset reason values into the fixed snake_case names the diagnostics
 * log writes.
 */
#include "engine/timing/PlaybackGate.h"

namespace tandrel
{

const char* toLogName (PlaybackGate gate) noexcept
{
    // Each case returns a string literal, so callers get a pointer that stays valid for the whole
    // program.
    switch (gate)
    {
        case PlaybackGate::notPrepared:  return "not_prepared";
        case PlaybackGate::stopped:      return "stopped";
        case PlaybackGate::noPlayhead:   return "no_playhead";
        case PlaybackGate::noPosition:   return "no_position";
        case PlaybackGate::missingTempo: return "missing_tempo";
        case PlaybackGate::missingPpq:   return "missing_ppq";
        case PlaybackGate::rendering:    return "rendering";
    }

    // Reached only for an integer cast to PlaybackGate outside its enumerators, such as 7.
    return "unknown";
}

const char* toLogName (ResetReason reason) noexcept
{
    switch (reason)
    {
        case ResetReason::none:                  return "none";
        case ResetReason::prepare:               return "prepare";
        case ResetReason::playbackStart:         return "playback_start";
        case ResetReason::callbackGap:           return "callback_gap";
        case ResetReason::backwardDiscontinuity: return "backward_discontinuity";
        case ResetReason::forwardDiscontinuity:  return "forward_discontinuity";
    }

    // Likewise for a ResetReason value outside 0 to 5.
    return "unknown";
}

} // namespace tandrel
