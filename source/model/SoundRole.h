#pragma once

#include "model/BeatPattern.h"

#include <array>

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

inline constexpr std::array<SoundRole, numRoles> allRoles { SoundRole::accent, SoundRole::normal, SoundRole::ghost };

/** The role that plays a sound, or -1 for a slot that is off. */
constexpr int roleIndexForSound (SubdivisionSound sound) noexcept
{
    switch (sound)
    {
        case SubdivisionSound::accent: return (int) SoundRole::accent;
        case SubdivisionSound::normal: return (int) SoundRole::normal;
        case SubdivisionSound::ghost:  return (int) SoundRole::ghost;
        case SubdivisionSound::off:    break;
    }

    return -1;
}

/** The sound a slot plays in a role. */
constexpr SubdivisionSound soundForRole (SoundRole role) noexcept
{
    switch (role)
    {
        case SoundRole::accent: return SubdivisionSound::accent;
        case SoundRole::normal: return SubdivisionSound::normal;
        case SoundRole::ghost:  return SubdivisionSound::ghost;
    }

    return SubdivisionSound::off;
}

/** The role's name as people read it in lists and commands: "accent", "normal", "ghost". */
constexpr const char* getRoleName (SoundRole role) noexcept
{
    switch (role)
    {
        case SoundRole::accent: return "accent";
        case SoundRole::normal: return "normal";
        case SoundRole::ghost:  return "ghost";
    }

    return "";
}

/** The role's name as a title: "Accent", "Normal", "Ghost". */
constexpr const char* getRoleTitle (SoundRole role) noexcept
{
    switch (role)
    {
        case SoundRole::accent: return "Accent";
        case SoundRole::normal: return "Normal";
        case SoundRole::ghost:  return "Ghost";
    }

    return "";
}

} // namespace tandrel
