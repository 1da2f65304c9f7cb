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

/** The most beats drawn in full-size cells; longer bars get compact cells, four to a row, so
    that sixteen beats take no more height than six. */
inline constexpr int mostBeatsInFullSizeCells = 6;

/** Columns of beat cells for a beat count: one for a single beat, two up to six beats, four beyond. */
int patternGridColumns (int beatCount) noexcept;

/** Rows of beat cells for a beat count (none for no beats). */
int patternGridRows (int beatCount) noexcept;

/** Rows of compact cells for a beat count: what a bar of up to six beats takes when its grid is held
    too low for full-size cells. */
int compactPatternGridRows (int beatCount) noexcept;

/** True when a bar of this many beats is drawn in compact cells, whatever the grid's height. */
bool patternUsesCompactCells (int beatCount) noexcept;

/** How the beats are spread over the editor: beats run left to right, then top to bottom. */
struct PatternGrid
{
    int beatCount = 0;
    int contentWidth = 0;
    int contentHeight = 0;
    int columns = 1;
    int rows = 0;
    int columnWidth = 0;
    int rowHeight = 0;
    /** Compact cells: smaller slots, and the "-" and "+" move up into the header. */
    bool compact = false;
};

/** Everything drawn for one beat, in the editor's coordinates. */
struct BeatCellGeometry
{
    juce::Rectangle<float> cell;
    juce::Rectangle<float> title;
    /** The header buttons, left to right: reset, copy, paste (29 × 29; 22 × 22 in a compact cell). */
    std::array<juce::Rectangle<float>, 3> buttons;
    /** Remove and add a slot: 24 × 24 at the ends of the slot row, or 22 × 22 buttons at the
        right of the header in a compact cell. */
    juce::Rectangle<float> minus;
    juce::Rectangle<float> plus;
    /** One square per slot: 40 × 40, or 28 × 28 in a compact cell. */
    std::vector<juce::Rectangle<float>> slots;
    /** One label under each slot: 46 × 16, or 34 × 14 in a compact cell. */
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
inline constexpr float compactPatternSlotSize = 28.0f;
inline constexpr float compactPatternButtonSize = 22.0f;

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
