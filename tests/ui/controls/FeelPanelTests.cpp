#include "ui/controls/FeelPanel.h"
#include "ui/UiTestSupport.h"

#include "ui/controls/EditorValues.h"

#include <gtest/gtest.h>

using namespace tandrel::uitest;

namespace
{
    // A 293 × 210 panel: both tracks run from x 12 to 281 (269 wide); the swing track at
    // y 50, the pocket track at y 124; hit bands y 36..70 and 110..144, x -6..299.
    constexpr float swingY = 53.0f;
    constexpr float pocketY = 127.0f;
    constexpr float trackStart = 12.0f;
    constexpr float trackCentre = 12.0f + 269.0f / 2.0f;
    constexpr float trackEnd = 281.0f;

    struct FeelPanelTest : public ::testing::Test
    {
        ClickTrackProcessor processor;
        HostView host { processor };
        std::unique_ptr<tandrel::ui::ControlledValue> swingValue { tandrel::ui::makeSwingValue (processor) };
        std::unique_ptr<tandrel::ui::ControlledValue> pocketValue { tandrel::ui::makePocketValue (processor) };
        tandrel::ui::FeelPanel panel { *swingValue, *pocketValue };
        int changes = 0;

        FeelPanelTest()
        {
            panel.setSize (293, 210);
            panel.onChange = [this] { ++changes; };
        }

        int swing() const { return processor.getSettings().getSwingAmount(); }
        int pocket() const { return processor.getSettings().getPocketOffsetMs(); }
    };
}

TEST_F (FeelPanelTest, pressesSetTheLaneUnderThePointer)
{
    struct Case { juce::Point<float> at; int swing; int pocket; bool draggingSwing; bool draggingPocket; };
    const Case table[] {
        { { -6.0f, swingY }, 0, 0, true, false },           // left of the track, inside the hit area
        { { trackEnd + 17.0f, swingY }, 45, 0, true, false },
        { { trackCentre, 37.0f }, 23, 0, true, false },     // top of the swing hit band
        { { -5.0f, pocketY }, 23, -100, false, true },
        { { trackEnd, 143.0f }, 23, 100, false, true },     // bottom of the pocket hit band
        { { trackCentre, pocketY }, 23, 0, false, true },
        { { trackCentre + 1.3f, pocketY }, 23, 0, false, true },   // raw +1 ms snaps to 0
        { { -7.0f, swingY }, 23, 0, false, false },          // outside every hit area
        { { trackCentre, 90.0f }, 23, 0, false, false },     // between the lanes
        { { trackCentre, 170.0f }, 23, 0, false, false },    // on the summary
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (juce::String (c.at.x) + ", " + juce::String (c.at.y));
        panel.mouseDown (mouseAt (panel, c.at));
        EXPECT_EQ (swing(), c.swing);
        EXPECT_EQ (pocket(), c.pocket);
        EXPECT_EQ (panel.isDraggingSwing(), c.draggingSwing);
        EXPECT_EQ (panel.isDraggingPocket(), c.draggingPocket);
        panel.mouseUp (mouseAt (panel, c.at));
        EXPECT_FALSE (panel.isDraggingSwing() || panel.isDraggingPocket());
    }

    // Swing and pocket are plain settings: the host hears nothing of them.
    EXPECT_EQ (host.totalWrites() + host.totalBegins(), 0);
}

TEST_F (FeelPanelTest, dragsFollowTheirOwnLaneAndFreezeOnceTheyLeaveIt)
{
    const juce::Point<float> start { trackStart, pocketY };
    panel.mouseDown (mouseAt (panel, start));
    EXPECT_EQ (pocket(), -100);

    panel.mouseDrag (mouseAt (panel, { trackCentre + 67.25f, pocketY }, left, start));
    EXPECT_EQ (pocket(), 50);

    // Onto the swing lane: still a pocket drag, and outside the pocket band nothing changes.
    panel.mouseDrag (mouseAt (panel, { trackStart, swingY }, left, start));
    EXPECT_EQ (pocket(), 50);
    EXPECT_EQ (swing(), 0);

    panel.mouseDrag (mouseAt (panel, { trackEnd + 19.0f, pocketY }, left, start));
    EXPECT_EQ (pocket(), 50);

    panel.mouseDrag (mouseAt (panel, { trackEnd + 17.0f, pocketY }, left, start));
    EXPECT_EQ (pocket(), 100);
    panel.mouseUp (mouseAt (panel, { trackEnd + 17.0f, pocketY }, left, start));

    // A press outside both lanes drags nothing.
    processor.getSettings().setSwingAmount (10);
    const juce::Point<float> nowhere { trackCentre, 90.0f };
    panel.mouseDown (mouseAt (panel, nowhere));
    panel.mouseDrag (mouseAt (panel, { trackCentre, swingY }, left, nowhere));
    panel.mouseDrag (mouseAt (panel, { trackCentre, pocketY }, left, nowhere));
    EXPECT_EQ (swing(), 10);
    EXPECT_EQ (pocket(), 100);
}

TEST_F (FeelPanelTest, doubleClicksResetOnlyTheLaneUnderThePointer)
{
    processor.getSettings().setSwingAmount (30);
    processor.getSettings().setPocketOffsetMs (-40);

    panel.mouseDoubleClick (mouseAt (panel, { trackCentre, 90.0f }, left, { trackCentre, 90.0f }, 2));
    panel.mouseDoubleClick (mouseAt (panel, { trackCentre, 15.0f }, left, { trackCentre, 15.0f }, 2));
    EXPECT_EQ (swing(), 30);
    EXPECT_EQ (pocket(), -40);
    EXPECT_EQ (changes, 0);

    doubleClick (panel, { 40.0f, pocketY });
    EXPECT_EQ (swing(), 30);
    EXPECT_EQ (pocket(), 0);

    doubleClick (panel, { 200.0f, swingY });
    EXPECT_EQ (swing(), 0);
}

TEST (FeelPanel, tinyPanelsTakePressesWithoutDividingByZero)
{
    ClickTrackProcessor processor;
    auto swing = tandrel::ui::makeSwingValue (processor);
    auto pocket = tandrel::ui::makePocketValue (processor);
    tandrel::ui::FeelPanel panel (*swing, *pocket);

    for (const auto& size : { juce::Point<int> (0, 0), juce::Point<int> (19, 15), juce::Point<int> (10, 60) })
    {
        panel.setSize (size.x, size.y);
        panel.mouseDown (mouseAt (panel, { 12.0f, 50.0f }));
        panel.mouseDrag (mouseAt (panel, { 13.0f, 50.0f }, left, { 12.0f, 50.0f }));
        panel.mouseUp (mouseAt (panel, { 13.0f, 50.0f }));

        juce::Image image (juce::Image::ARGB, 40, 80, true);
        juce::Graphics g (image);
        panel.paint (g);
    }

    // Only the last panel has room for a lane; its zero-width track maps one pixel onto the whole range.
    EXPECT_EQ (processor.getSettings().getSwingAmount(), 45);
}
