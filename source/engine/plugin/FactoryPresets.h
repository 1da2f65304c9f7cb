#pragma once

#include "model/BeatPattern.h"

#include <array>
#include <functional>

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

class ClickSettings;
class SampleBank;

/** Sets the preset's sounds, volumes, pitches, swing and pocket, unmutes every role, and returns
    the preset's pattern for the caller to store. The sample choices are not host parameters, so
    sampleChoiceChanged is called after each role whose sound changed, for the host to hear of it. */
BeatPattern applyFactoryPreset (const FactoryPreset& preset, ClickSettings& settings, const SampleBank& samples,
                                const std::function<void()>& sampleChoiceChanged);

} // namespace tandrel
