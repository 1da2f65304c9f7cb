#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tandrel
{

/** One built-in sound: its stable id (saved in projects), its label and its archive entry. */
struct BundledSampleDefinition
{
    const char* id;
    const char* label;
    const char* fileName;
};

inline constexpr int bundledSampleCount = 22;
/** The highest valid choice index; every reader clamps a stored choice to 0..this. */
inline constexpr int maxBundledSampleIndex = bundledSampleCount - 1;

/** The built-in sounds in choice-index order. */
extern const std::array<BundledSampleDefinition, bundledSampleCount> bundledSampleDefinitions;

/** Index of the definition whose id equals the text exactly, or -1. */
int findBundledSampleDefinitionIndexById (juce::StringRef id);

/** The 22 labels in index order. */
juce::StringArray getBundledSampleChoiceLabels();

/** A stored choice clamped into the list. */
constexpr int clampBundledChoice (int choice) noexcept
{
    return choice < 0 ? 0 : (choice > maxBundledSampleIndex ? maxBundledSampleIndex : choice);
}

} // namespace tandrel
