#pragma once

#include "engine/settings/SettingRanges.h"

//==============================================================================
/**
    The value arithmetic of the level and tone controls: where a value sits on a knob's
    travel, what a drag turns into, and when a level counts as silent. The painting and the
    mouse handling of the controls use the same functions, so a pointer always shows what a
    drag writes.
*/
namespace tandrel::ui
{

/** Knob travel covered by one pixel of vertical drag: 120 pixels cover the whole range. */
inline constexpr float knobDragPixelsForFullRange = 120.0f;

inline constexpr float minimumPitchSemitones = ranges::minimumPitchSemitones;
inline constexpr float maximumPitchSemitones = ranges::maximumPitchSemitones;
/** Semitones per pixel of a pitch drag: whole-semitone steps normally, fine steps with Shift. */
inline constexpr float coarsePitchSemitonesPerPixel = 4.0f / 15.0f;
inline constexpr float finePitchSemitonesPerPixel = 0.01f;

inline constexpr float minimumHiCutHz = ranges::minimumHiCutHz;
inline constexpr float maximumHiCutHz = ranges::maximumHiCutHz;

inline constexpr float minimumMasterDb = ranges::minimumMasterDb;
inline constexpr float maximumMasterDb = ranges::maximumMasterDb;
inline constexpr float silentMasterDb = ranges::silentMasterDb;

/** The role volume at which the volume curve gives 0 dB: where a double-click puts a fader. */
inline constexpr float unityVolumePercent = 6500.0f / 74.0f;

/** Master level (clamped to -100..+6 dB) to knob position: -100..0 dB on the lower half along
    the attenuation curve, 0..+6 dB linearly on the upper half. */
float masterDbToPosition (float db) noexcept;
/** Knob position (clamped to 0..1) to master level in dB. */
float masterPositionToDb (float position) noexcept;
/** True when the master level mutes every click. */
bool isMasterSilent (float db) noexcept;

/** Hi-cut frequency to knob position: logarithmic over the hi-cut's range. */
float hiCutHzToPosition (float hz) noexcept;
/** Knob position to hi-cut frequency, clamped to the hi-cut's range. */
float hiCutPositionToHz (float position) noexcept;

/** Pitch in semitones to knob position: -12 at 0, +12 at 1. */
float pitchToPosition (float semitones) noexcept;
float clampPitch (float semitones) noexcept;

/** A knob position dragged from the press: moving up raises it; clamped to 0..1. */
float knobPositionAfterDrag (float positionAtPress, float pressY, float currentY) noexcept;

/** The running pitch of a drag after a vertical move of upwardPixels (up is positive), clamped. */
float pitchAfterDragStep (float dragValue, float upwardPixels, bool fine) noexcept;
/** The pitch a drag writes: the running value itself when fine, else rounded to a whole semitone. */
float pitchToWrite (float dragValue, bool fine) noexcept;

/** Fader percentage for a pointer at y on a groove that starts at y = 40 and is faderLength long:
    100 above the groove, 0 below it. */
int volumePercentForPointerY (float y, float faderLength) noexcept;

} // namespace tandrel::ui
