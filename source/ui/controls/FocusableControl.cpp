/*
 * Gives a titled control keyboard focus by Tab but not by mouse click, and repaints it on every
 * focus change so the ring drawn over its children appears or disappears.
 */
#include "ui/controls/FocusableControl.h"

#include "ui/style/FocusOutline.h"

namespace tandrel::ui
{

FocusableControl::FocusableControl (const juce::String& title)
{
    setTitle (title);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

void FocusableControl::focusGained (FocusChangeType)
{
    repaint();
}

void FocusableControl::focusLost (FocusChangeType)
{
    repaint();
}

void FocusableControl::paintOverChildren (juce::Graphics& g)
{
    drawFocusOutlineIfFocused (g, *this, getFocusArea());
}

} // namespace tandrel::ui
