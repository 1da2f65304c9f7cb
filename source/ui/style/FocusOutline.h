#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The ring a control wears while it holds the keyboard focus, so that someone moving through the
    editor with Tab sees where the keys go. A control the mouse is using never wears it: pressing a
    control does not give it the keys. */
namespace tandrel::ui
{

/** Draws the ring just inside the area. */
void drawFocusOutline (juce::Graphics&, juce::Rectangle<float> area);

/** Draws the ring just inside the area when the component holds the keyboard focus itself;
    otherwise draws nothing. */
void drawFocusOutlineIfFocused (juce::Graphics&, const juce::Component&, juce::Rectangle<float> area);

/** drawFocusOutlineIfFocused around the component's whole bounds. */
void drawFocusOutlineIfFocused (juce::Graphics&, const juce::Component&);

} // namespace tandrel::ui
