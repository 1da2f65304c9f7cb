#pragma once

#include <array>

namespace tandrel
{

/** A complete musical starting point offered to the host as a program. */
struct FactoryPreset
{
    const char* name;
    std::array<int, 3> sampleIndices;      // accent, normal, ghost
    std::array<int, 3> volumePercents;     // accent, normal, ghost
    std::array<float, 3> pitchSemitones;   // accent, normal, ghost
    int swingAmount;
    int pocketOffsetMs;
    std::array<const char*, 4> beats;      // saved beat texts, "orange,blue"
};

inline constexpr int numFactoryPresets = 12;

/** The host's program list, in program order. */
extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;

} // namespace tandrel
