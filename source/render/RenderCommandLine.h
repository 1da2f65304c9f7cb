#pragma once

#include "render/RenderSettings.h"

namespace tandrel::render
{

/** Reads the command line (without the program name). Every option, its range and its --help
    line come from one table. On failure the result carries one sentence that says what is wrong
    and the settings are left half-filled. */
juce::Result parseRenderArguments (const juce::StringArray& arguments, RenderSettings& settings);

/** The --help text. */
juce::String getRenderHelpText();

/** A factory preset's index from its 1-based number or its name (any letter case), or -1. */
int findPresetIndex (const juce::String& numberOrName);

/** A built-in sound's index from its 1-based number or its id, or -1. */
int findSoundIndex (const juce::String& numberOrId);

} // namespace tandrel::render
