#pragma once

#include "engine/settings/SettingRanges.h"

#include <array>

namespace tandrel::gain
{

/** One point of a piecewise-linear curve: normalised position x to level y in dB. */
struct Knot
{
    double x;
    double y;
};

/** Role volume as a fraction of 100 % to dB. */
inline constexpr std::array<Knot, 8> volumeKnots { {
    { 0.0, -100.0 }, { 0.10, -36.0 }, { 0.25, -22.3 }, { 0.40, -14.0 },
    { 0.55, -8.7 },  { 0.70, -4.6 },  { 0.85, -0.7 },  { 1.0, 3.0 } } };

/** The lower half of the master control (position 0..1 within that half) to dB. */
inline constexpr std::array<Knot, 6> attenuationKnots { {
    { 0.0, -100.0 }, { 0.0625, -70.0 }, { 0.25, -50.0 }, { 0.5, -32.0 }, { 0.75, -14.0 }, { 1.0, 0.0 } } };

inline constexpr double masterMinimumDb = ranges::minimumMasterDb;
inline constexpr double masterMaximumDb = ranges::maximumMasterDb;

/** Level in dB of a role volume fraction (0..1; the caller rejects fractions of 0 or below). */
double volumeFractionToDb (double fraction) noexcept;

/** Master level in dB at a normalised control position (clamped to 0..1). */
double masterPositionToDb (double position) noexcept;

/** Normalised control position of a master level in dB (clamped to -100..+6). */
double masterDbToPosition (double db) noexcept;

/** Master level rounded to the nearest 0.1 dB (halves away from zero) and clamped to -100..+6. */
double snapMasterDb (double db) noexcept;

/** Linear factor of a level in dB; -100 dB and below is silence. */
double decibelsToFactor (double db) noexcept;

} // namespace tandrel::gain
