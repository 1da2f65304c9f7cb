#include "ui/EditorTestSupport.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// What a closed or keyboard-driven editor leaves behind in the host: no control holding the
// keys a user types for the DAW, and no parameter gesture left open.

using namespace tandrel::uitest;

namespace
{
    /** Every component of the tree below the root, the root left out. */
    void collectDescendants (juce::Component& root, juce::Array<juce::Component*>& found)
    {
        for (auto* child : root.getChildren())
        {
            found.add (child);
            collectDescendants (*child, found);
        }
    }

    juce::String describe (juce::Component& component)
    {
        const auto title = component.getTitle().isNotEmpty() ? component.getTitle() : component.getName();
        return juce::String (typeid (component).name()) + " '" + title + "'";
    }
}

TEST (EditorKeyboard, noControlOutsideTheFeedbackFormTakesTheKeyboardFocusOnAClick)
{
    EditorWorld world;
    OpenEditor editor (world);
    editor->setPatternEditorVisible (true);

    juce::Array<juce::Component*> components;
    collectDescendants (*editor, components);

    juce::Array<juce::Component*> formParts;
    collectDescendants (editor->getFeedbackPanel(), formParts);
    formParts.add (&editor->getFeedbackPanel());

    // The walk reaches the controls the fault was seen on.
    auto& selector = editor->getFirstRow().getSelectorPanel();
    ASSERT_TRUE (components.contains (&selector.getSampleSelector (ClickTrackProcessor::SoundRole::normal)));
    ASSERT_TRUE (components.contains (&editor->getStatusFooter().getFeedbackButton()));

    // Tab reaches the controls, but a click never hands them the keys a user types for the DAW.
    for (auto* component : components)
    {
        if (! formParts.contains (component) && component->getWantsKeyboardFocus())
        {
            EXPECT_FALSE (component->getMouseClickGrabsKeyboardFocus()) << describe (*component);
        }
    }
}

TEST (EditorKeyboard, theSoundMenusIgnoreArrowKeysThatReachThem)
{
    EditorWorld world;
    OpenEditor editor (world);
    auto& selector = editor->getFirstRow().getSelectorPanel();
    auto& normal = selector.getSampleSelector (ClickTrackProcessor::SoundRole::normal);
    const auto before = normal.getSelectedId();

    // A press on the box is how it used to take the focus; afterwards it still must not have it.
    normal.mouseDown (mouseAt (normal, { 20.0f, 10.0f }));
    normal.mouseUp (mouseAt (normal, { 20.0f, 10.0f }));
    normal.hidePopup();

    EXPECT_FALSE (normal.hasKeyboardFocus (true));
    EXPECT_FALSE (normal.getMouseClickGrabsKeyboardFocus());
    EXPECT_EQ (normal.getSelectedId(), before);

    // Arrow keys that reach it anyway (Tab brought someone here) pass it by.
    for (const auto key : { juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey })
        EXPECT_FALSE (normal.keyPressed (juce::KeyPress (key)));

    EXPECT_EQ (normal.getSelectedId(), before);
}

//==============================================================================
namespace
{
    struct HeldControl
    {
        const char* name;
        std::function<juce::Component& (ClickTrackEditor&)> find;
        juce::Point<float> press, drag;
    };

    const HeldControl heldControls[] {
        { "normal volume strip", [] (ClickTrackEditor& e) -> juce::Component& { return e.getFirstRow().getVolumePanel().getStrip (1); },
          { 40.0f, 120.0f }, { 40.0f, 90.0f } },
        { "hi-cut knob", [] (ClickTrackEditor& e) -> juce::Component& { return e.getSecondRow().getBottomControls().getHiCutKnob(); },
          { 28.0f, 20.0f }, { 28.0f, 60.0f } },
        { "master knob", [] (ClickTrackEditor& e) -> juce::Component& { return e.getSecondRow().getBottomControls().getMasterVolumeKnob(); },
          { 28.0f, 20.0f }, { 28.0f, 50.0f } },
    };
}

TEST (EditorGestures, closingTheEditorWhileAControlIsHeldEndsItsGesture)
{
    for (const auto& control : heldControls)
    {
        SCOPED_TRACE (control.name);
        EditorWorld world;
        OpenEditor editor (world);
        HostView host (editor.processor);
        auto& component = control.find (*editor);

        component.mouseDown (mouseAt (component, control.press));
        component.mouseDrag (mouseAt (component, control.drag, left, control.press));
        ASSERT_EQ (host.openGestures(), 1);
        EXPECT_GT (host.totalWrites(), 0);

        // The host closes the window with the button still down: no release ever arrives.
        editor.close();

        EXPECT_EQ (host.openGestures(), 0);
        EXPECT_EQ (host.totalBegins(), host.totalEnds());
    }
}

TEST (EditorGestures, anAltDragOnAStripEndsAllThreeGesturesWhenTheEditorCloses)
{
    EditorWorld world;
    OpenEditor editor (world);
    HostView host (editor.processor);
    auto& strip = editor->getFirstRow().getVolumePanel().getStrip (0);

    strip.mouseDown (mouseAt (strip, { 40.0f, 120.0f }, leftAlt));
    ASSERT_EQ (host.openGestures(), 3);

    editor.close();

    EXPECT_EQ (host.openGestures(), 0);
    EXPECT_EQ (host.totalEnds(), 3);
}
