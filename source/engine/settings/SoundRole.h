#pragma once

#include "model/BeatPattern.h"

namespace tandrel
{

/** The three sound roles; every per-role array is indexed in this order. */
enum class SoundRole : int
{
    accent = 0,
    normal = 1,
    ghost = 2
};

inline constexpr int numRoles = 3;

/** The role that plays a sound, or -1 for a slot that is off. */
constexpr int roleIndexForSound (SubdivisionSound sound) noexcept
{
    switch (sound)
    {
        case SubdivisionSound::accent: return 0;
        case SubdivisionSound::normal: return 1;
        case SubdivisionSound::ghost:  return 2;
        case SubdivisionSound::off:    break;
    }

    return -1;
}

} // namespace tandrel
