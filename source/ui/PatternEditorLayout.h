#pragma once

#include "model/BeatPattern.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

//==============================================================================
/**
    The pattern editor's geometry and its click targets, from the component's size and the
    pattern alone. Painting and clicking both go through these functions, so a click always
    lands on what is drawn under the pointer.
*/
namespace tandrel::ui
{

/** How the beats are spread over the editor: two columns from two beats up, rows as needed. */
struct PatternGrid
{
    int beatCount = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    int columns = 1;
    int rows = 0;
    int columnWidth = 0;
    int rowHeight = 0;
};

/** Everything drawn for one beat, in the editor's coordinates. */
struct BeatCellGeometry
{
    juce::Rectangle<float> cell;
    juce::Rectangle<float> title;
    /** The 29 × 29 header buttons, left to right: reset, copy, paste. */
    std::array<juce::Rectangle<float>, 3> buttons;
    juce::Rectangle<float> minus;
    juce::Rectangle<float> plus;
    /** One 40 × 40 square per slot. */
    std::vector<juce::Rectangle<float>> slots;
    /** One 46 × 16 label under each slot. */
    std::vector<juce::Rectangle<float>> labels;
};

/** What a click on a target does. */
enum class PatternAction : int
{
    cycleSlot = 0,
    addSlot = 1,
    removeSlot = 2,
    resetBeat = 3,
    copyBeat = 4,
    pasteBeat = 5
};

/** One clickable rectangle; slotIndex is -1 for every action but cycleSlot. */
struct PatternHitTarget
{
    juce::Rectangle<float> bounds;
    int action = 0;
    int beatIndex = 0;
    int slotIndex = -1;
};

inline constexpr float patternSlotSize = 40.0f;
inline constexpr float patternActionButtonSize = 29.0f;
inline constexpr float patternSlotStepTargetSize = 24.0f;

PatternGrid computePatternGrid (int width, int height, int beatCount) noexcept;

/** The cell of a beat with a number of slots (the slot row is centred for that count). */
BeatCellGeometry computeBeatCellGeometry (const PatternGrid&, int beatIndex, int slotCount);

/** True when the beat differs from what its reset button would make of it. */
bool beatDiffersFromReset (const BeatPattern&, int beatIndex);

/** The click targets in the order they are tried: per beat reset (only when it would change
    something), copy, paste, minus, the slots, plus. */
std::vector<PatternHitTarget> computePatternHitTargets (int width, int height, const BeatPattern&);

/** The first target that holds the point, counting left and top edges but not right and bottom. */
std::optional<PatternHitTarget> findPatternHitTarget (const std::vector<PatternHitTarget>&, juce::Point<float>);

/** The slot being heard: its beat in the bar and its place in the beat. */
struct PlayingSlot
{
    int beatIndex = 0;
    int slotIndex = 0;
};

/** Circle scale of a sounding slot for its role's volume fraction: 0.5 at silence, 1 at full. */
float slotScaleForVolume (float volumeFraction) noexcept;

} // namespace tandrel::ui
