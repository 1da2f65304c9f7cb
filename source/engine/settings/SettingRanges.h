#pragma once

#include <cmath>

/** The ranges and defaults every layer shares: the host parameters, the saved state, the voices
    and the editor all read them from here. */
namespace tandrel::ranges
{

inline constexpr float minimumHiCutHz = 300.0f;
inline constexpr float maximumHiCutHz = 20000.0f;

inline constexpr float minimumMasterDb = -100.0f;
inline constexpr float maximumMasterDb = 6.0f;
/** At or below this the master level is silence. */
inline constexpr float silentMasterDb = -99.9999f;

inline constexpr float minimumPitchSemitones = -12.0f;
inline constexpr float maximumPitchSemitones = 12.0f;
inline constexpr double semitonesPerOctave = 12.0;

/** The role volumes, in percent. */
inline constexpr float minimumVolumePercent = 0.0f;
inline constexpr float maximumVolumePercent = 100.0f;

/** The rate assumed until a host announces one, and in place of an unusable one. */
inline constexpr double fallbackSampleRate = 44100.0;

/** The host's rate when it is positive, else the fallback (NaN included). */
constexpr double usableSampleRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? sampleRate : fallbackSampleRate;
}

constexpr float clampHiCutHz (float hertz) noexcept
{
    return hertz < minimumHiCutHz ? minimumHiCutHz : (maximumHiCutHz < hertz ? maximumHiCutHz : hertz);
}

constexpr float clampMasterDb (float decibels) noexcept
{
    return decibels < minimumMasterDb ? minimumMasterDb : (maximumMasterDb < decibels ? maximumMasterDb : decibels);
}

constexpr float clampPitchSemitones (float semitones) noexcept
{
    return semitones < minimumPitchSemitones ? minimumPitchSemitones
                                             : (maximumPitchSemitones < semitones ? maximumPitchSemitones : semitones);
}

} // namespace tandrel::ranges
