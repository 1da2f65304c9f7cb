#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tandrel::ui
{

/** Gives a text button the editor's colours and keeps the keyboard away from it: it is clicked,
    never typed into, so keys stay with the host (or, in the Standalone, with start and stop). */
void styleClickOnlyButton (juce::TextButton&);

} // namespace tandrel::ui
