#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** What the footer's controls (double time, hi cut, master) draw alike. */
namespace tandrel::ui
{

constexpr float footerPointerThickness = 2.1f;
constexpr float footerPointerLength = 0.29f;

/** The caption under a footer control, in small bold letters along its bottom edge. */
void drawFooterCaption (juce::Graphics&, const juce::String& text, juce::Rectangle<int> bounds, juce::Colour);

} // namespace tandrel::ui
