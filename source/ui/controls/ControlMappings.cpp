/*
 * Maps level, tone and pitch values to and from knob positions in 0..1 and turns pointer drags
 * into values. The master curve is delegated to the gain curves in double precision, the hi-cut is
 * logarithmic and pitch is linear over -12..+12 semitones.
 */
#include "ui/controls/ControlMappings.h"

#include "engine/settings/GainCurves.h"

#include <algorithm>
#include <cmath>

namespace tandrel::ui
{

namespace
{
    // The knob's logarithmic span, worked out in single precision like the parameter it moves.
    const double logMinimumHiCut = (double) std::log10 (minimumHiCutHz);
    const double logHiCutSpan = (double) (std::log10 (maximumHiCutHz) - std::log10 (minimumHiCutHz));

    // The pointer y where a fader's groove starts, used by volumePercentForPointerY.
    constexpr float faderTop = 40.0f;
}

float masterDbToPosition (float db) noexcept
{
    return (float) tandrel::gain::masterDbToPosition ((double) db);
}

float masterPositionToDb (float position) noexcept
{
    return (float) tandrel::gain::masterPositionToDb ((double) position);
}

bool isMasterSilent (float db) noexcept
{
    // A level below the range's minimum also counts as silent, so an out-of-range value still
    // reads as muted.
    return db < minimumMasterDb || db <= silentMasterDb;
}

float hiCutHzToPosition (float hz) noexcept
{
    const auto clamped = std::clamp (hz, minimumHiCutHz, maximumHiCutHz);
    // Clamping first keeps log10 away from zero or negative input and keeps the position inside
    // 0..1.
    return (float) ((std::log10 ((double) clamped) - logMinimumHiCut) / logHiCutSpan);
}

float hiCutPositionToHz (float position) noexcept
{
    const auto hz = std::pow (10.0, (double) position * logHiCutSpan + logMinimumHiCut);
    // The clamp after conversion covers positions outside 0..1 and float rounding at the ends.
    return std::clamp ((float) hz, minimumHiCutHz, maximumHiCutHz);
}

float pitchToPosition (float semitones) noexcept
{
    return (clampPitch (semitones) + 12.0f) / 24.0f;
}

float clampPitch (float semitones) noexcept
{
    // NaN (a corrupt value) reads as no transposition rather than spreading into the display.
    if (std::isnan (semitones))
        return 0.0f;

    return std::clamp (semitones, minimumPitchSemitones, maximumPitchSemitones);
}

float knobPositionAfterDrag (float positionAtPress, float pressY, float currentY) noexcept
{
    // Screen y grows downward, so an upward drag makes pressY - currentY positive; e.g. from 0.5,
    // 30 pixels up adds 30/120 = 0.25, giving 0.75.
    return std::clamp (positionAtPress + (pressY - currentY) / knobDragPixelsForFullRange, 0.0f, 1.0f);
}

float pitchAfterDragStep (float dragValue, float upwardPixels, bool fine) noexcept
{
    // Coarse: 15 pixels up moves 4 semitones.
    const auto sensitivity = fine ? finePitchSemitonesPerPixel : coarsePitchSemitonesPerPixel;
    return clampPitch (dragValue + upwardPixels * sensitivity);
}

float pitchToWrite (float dragValue, bool fine) noexcept
{
    // A coarse drag keeps its fractional running value and only the written pitch is rounded, so a
    // slow drag still gets past the next semitone.
    return clampPitch (fine ? dragValue : std::round (dragValue));
}

int volumePercentForPointerY (float y, float faderLength) noexcept
{
    const auto fraction = 1.0 - ((double) y - (double) faderTop) / (double) faderLength;

    // The negated test also sends NaN to 0; e.g. y = 90 on a 200-pixel groove gives 1 - 50/200 =
    // 0.75, so 75.
    if (! (fraction >= 0.0))
        return 0;

    return (int) std::min (std::round (fraction * 100.0), 100.0);
}

} // namespace tandrel::ui
