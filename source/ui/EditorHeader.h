#pragma once

#include "ui/beat/HeardBeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    What a window that holds the editor may show above the editor's rows: the window owns it and
    hands it to the editor, which places it at the top, hides it while the feedback form is open,
    hands it what is heard at every frame and the keys the editor does not use itself.

    A plug-in window has none. The Standalone's is its audio output line, transport strip and
    large count: the editor knows nothing of them beyond this.
*/
class EditorHeader : public juce::Component
{
public:
    /** The height it takes above the rows at 1x, its own margins included. */
    virtual int getHeaderHeight() const = 0;

    /** Shows what is heard now: the beat, and the bar as the Standalone's own transport played it. */
    virtual void showHeard (const HeardBeat&, const HeardBar&) = 0;

    /** Shows whether the engine is playing a count-in now. */
    virtual void showCountingIn (bool countingIn) = 0;

    /** Whether it shows the bar and beat itself: the editor's own small display then hides, so
        that the bar and beat show once. */
    virtual bool showsBarAndBeat() const = 0;

    /** The bars of count-in of the run playing now, which the editor's own display counts too. */
    virtual int getCountInBarsOfRun() const = 0;

    /** The editor opened or closed the pattern editor: a header may give up room for it. */
    virtual void patternEditorShown (bool shown) = 0;

    /** Set by the editor: called when the header's height changes. */
    std::function<void()> onHeightChanged;
    /** Set by the editor: called when the header gives the keys back to the window (typing ended). */
    std::function<void()> onKeysReleased;
};

} // namespace tandrel::ui
