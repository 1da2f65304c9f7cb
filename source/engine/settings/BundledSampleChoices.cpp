/*
 * Defines the built-in sound table, whose position in the list is the choice index the settings
 * store, and looks entries up in it. A saved id is resolved to its index by a linear search. The
 * labels come out in table order, so a label's position in the returned list is the choice index
 * it selects.
 */
#include "engine/settings/BundledSampleChoices.h"

namespace tandrel
{

// The ids are stored in saved projects: never change or reorder them without migrating.
const std::array<BundledSampleDefinition, bundledSampleCount> bundledSampleDefinitions { {
    { "click",         "Click",        "Click.wav" },
    { "beep",          "Beep",         "Beep.wav" },
    { "blip",          "Blip",         "Blip.wav" },
    { "klop",          "Klop",         "Klop.wav" },
    { "bottle",        "Bottle",       "Bottle.wav" },
    { "claves",        "Claves",       "Claves.wav" },
    { "cowbell",       "Cowbell",      "Cowbell.wav" },
    { "woodblock",     "Block",        "Block.wav" },
    { "shaker-1-full", "Big Shaker",   "Big Shaker.wav" },
    { "small-shaker",  "Small Shaker", "Small Shaker.wav" },
    { "tambo-shake",   "Tambo Shake",  "Tambo Shake.wav" },
    { "tambo-strike",  "Tambo Strike", "Tambo Strike.wav" },
    { "acc-kick",      "Acc Kick",     "ACC KICK.wav" },
    { "acc-snare",     "Acc Snare",    "ACC SNARE.wav" },
    { "acc-hat",       "Acc Hat",      "ACC HAT.wav" },
    { "acc-kick-hat",  "Acc K&H",      "ACC K&H.wav" },
    { "acc-snare-hat", "Acc S&H",      "ACC S&H.wav" },
    { "e-kick",        "E-Kick",       "E KICK.wav" },
    { "e-snare",       "E-Snare",      "E SNARE.wav" },
    { "e-hat",         "E-Hat",        "E HAT.wav" },
    { "e-kick-hat",    "E-K&H",        "E K&H.wav" },
    { "e-snare-hat",   "E-S&H",        "E S&H.wav" },
} };

// Each id is compared exactly and case-sensitively, in table order: "claves" gives 5, while
// "Claves" or an unknown id gives -1, which a caller must handle before indexing the table.
int findBundledSampleDefinitionIndexById (juce::StringRef id)
{
    for (int i = 0; i < bundledSampleCount; ++i)
        if (juce::String (juce::CharPointer_UTF8 (bundledSampleDefinitions[(size_t) i].id)) == id)
            return i;

    return -1;
}

// Builds a fresh list on each call, reading each label as UTF-8.
juce::StringArray getBundledSampleChoiceLabels()
{
    juce::StringArray labels;

    for (const auto& definition : bundledSampleDefinitions)
        labels.add (juce::CharPointer_UTF8 (definition.label));

    return labels;
}

} // namespace tandrel
