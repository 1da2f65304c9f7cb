/*
 * Each test builds a real ClickTrackProcessor, attaches one control to it, and changes the
 * control's state only through the processor's settings and parameters or through synthetic mouse
 * events. It then writes snapshot images and samples pixels of a 1:1 render at coordinates worked
 * out from the layout. Colour checks go through sameRgb's per-channel tolerance, and presence
 * checks use alpha thresholds, because antialiasing shifts edge pixels. Where a state change
 * matters, renders taken before and after it are compared at the same pixel.
 */
#include "ui/style/AppStyle.h"
#include "ui/controls/DoubleTimeButton.h"
#include "ui/controls/HiCutKnob.h"
#include "ui/controls/MasterVolumeKnob.h"
#include "ui/controls/BottomControlsPanel.h"
#include "ui/style/EditorLookAndFeel.h"
#include "ui/controls/FeelPanel.h"
#include "ui/controls/VolumeStrip.h"
#include "ui/controls/VolumePanel.h"
#include "ui/controls/PitchKnob.h"
#include "ui/UiTestSupport.h"
#include "support/PollUntil.h"

#include "ui/controls/EditorValues.h"

#include <gtest/gtest.h>

// Renders each control headless in its main states: the pictures land in ui-snapshots/ under
// the working directory (or $TANDREL_SNAPSHOT_DIRECTORY) for a person to look at, and a few
// pixels of each are checked here.

using namespace tandrel::uitest;

namespace
{
    namespace Palette = AppStyle::Palette;
}

TEST (Snapshots, volumePanelShowsMutesSilenceAndTheActivityGlow)
{
    ClickTrackProcessor processor;
    tandrel::ui::VolumePanel panel (processor);
    panel.setSize (292, 210);

    // Mute 0 is turned on with normalised 1.0, and the panel is expected to show it twice: a lit
    // button in the first strip at x 8 and a greyed role fader below it.
    processor.getSettings().getMuteParameter (0)->setValueNotifyingHost (1.0f);
    // Only the normal sound is marked as sounding, so the glow is expected around the middle
    // strip's dot and not around the third strip's.
    panel.showSounding (tandrel::SubdivisionSound::normal);
    writeSnapshot (panel, "volume-panel-accent-muted-normal-playing");

    const auto playing = renderAtOneToOne (panel);
    // Strips at x 8, 106, 204; centre x 40 inside each; groove from y 42, dot at y 191 in panel coordinates.
    EXPECT_TRUE (sameRgb (playing.getPixelAt (8 + 27, 2 + 16), Palette::mutedFill));         // accent mute lit
    EXPECT_TRUE (sameRgb (playing.getPixelAt (106 + 27, 2 + 16), Palette::canvasBackground));
    EXPECT_TRUE (sameRgb (playing.getPixelAt (8 + 40, 2 + 100), Palette::mutedControl));     // muted role greys out
    EXPECT_TRUE (sameRgb (playing.getPixelAt (106 + 40, 2 + 140), Palette::soundAccentGreen));
    EXPECT_GT (playing.getPixelAt (106 + 40 + 12, 2 + 189).getAlpha(), 0);                   // glow around the dot
    EXPECT_EQ (playing.getPixelAt (204 + 40 + 12, 2 + 189).getAlpha(), 0);                   // ghost is not playing

    // Master gain at normalised 0 is expected to grey every strip and drop the glow, even though
    // the normal sound was last shown as sounding.
    processor.getSettings().getMasterGainParameter()->setValueNotifyingHost (0.0f);
    writeSnapshot (panel, "volume-panel-silent-master");

    const auto silent = renderAtOneToOne (panel);
    for (const auto x : { 8, 106, 204 })
        EXPECT_TRUE (sameRgb (silent.getPixelAt (x + 40, 2 + 140), Palette::mutedControl)) << x;
    EXPECT_EQ (silent.getPixelAt (106 + 40 + 12, 2 + 189).getAlpha(), 0);                     // no glow in silence
}

TEST (Snapshots, pitchKnobsShowAPointerOrTheirValueWhilePressed)
{
    ClickTrackProcessor processor;
    // The value is bound to pitch setting 2, the same one written below and read back after the
    // drag, so the knob and the settings stay in step.
    auto pitch = tandrel::ui::makePitchValue (processor, 2);
    tandrel::ui::PitchKnob knob (*pitch, {}, "Ghost", Palette::soundAccentBlue);
    knob.setSize (40, 40);

    // The setting is written before the first render, so the pointer picture shows +7.
    processor.getSettings().setPitchSemitones (2, 7.0f);
    writeSnapshot (knob, "pitch-knob-plus-7");
    const auto pointer = renderAtOneToOne (knob);

    const juce::Point<float> press { 20.0f, 20.0f };
    // The drag event below carries this press point, so the knob measures its travel from it.
    knob.mouseDown (mouseAt (knob, press));
    knob.mouseDrag (mouseAt (knob, { 20.0f, 59.375f }, left, press));  // 39.375 pixels down: 7 - 10.5, written -4
    writeSnapshot (knob, "pitch-knob-pressed-showing-value");
    const auto pressed = renderAtOneToOne (knob);
    // The release comes after the pressed render, so that picture catches the value display that
    // replaces the pointer.
    knob.mouseUp (mouseAt (knob, press));

    EXPECT_FLOAT_EQ (processor.getSettings().getPitchSemitones (2), -4.0f);

    // At +7 the white pointer reaches up and to the right of the centre; the value display has none.
    const auto angle = UiHelpers::rotaryPointerAngle (19.0f / 24.0f, UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
    // The tip is sampled a quarter of 36 pixels, that is 9 pixels, from the centre (20, 20) along
    // the angle the test gives for 19/24 of the knob's travel.
    const auto tipX = juce::roundToInt (20.0f + 36.0f * 0.25f * std::cos (angle));
    const auto tipY = juce::roundToInt (20.0f + 36.0f * 0.25f * std::sin (angle));
    // The same pixel is bright in the pointer render and dim in the pressed render, which shows
    // the pointer is hidden while the knob is held.
    EXPECT_GT (pointer.getPixelAt (tipX, tipY).getBrightness(), 0.9f);
    EXPECT_LT (pressed.getPixelAt (tipX, tipY).getBrightness(), 0.9f);
}

TEST (Snapshots, bottomControlsInTheirStates)
{
    ClickTrackProcessor processor;
    tandrel::ui::BottomControlsPanel panel (processor);
    panel.setSize (293, 56);
    writeSnapshot (panel, "bottom-controls-default");

    auto& button = panel.getDoubleTimeButton();
    // A playing transport with tempo and position, fed to the button through the lambda below,
    // stands in for what the audio thread publishes.
    auto transport = ClickTrackProcessor::HostTransportState {};
    transport.updateCount = 1;
    transport.isPlaying = transport.hasTempo = transport.hasPpq = true;
    auto activeOnAudioThread = false;
    // The lambda captures by reference, so later writes to activeOnAudioThread change what the
    // button reads on its next refresh.
    button.readEngineSnapshot = [&]
    {
        tandrel::EngineSnapshot snapshot;
        snapshot.transport = transport;
        snapshot.doubleTimeActive = activeOnAudioThread;
        return snapshot;
    };

    const auto outlineAt = [&]
    {
        // The top of the 34-pixel face: its rim.
        return renderAtOneToOne (button).getPixelAt (28, 1);
    };
    // The baseline rim is taken before double time is enabled, and the pulse must outshine it.
    const auto restingRim = outlineAt();

    // Double time is enabled in the settings while the published snapshot still reports it
    // inactive, which should leave the button pending.
    processor.getSettings().setDoubleTimeEnabled (true);
    button.refreshFromProcessor();
    // The rim pulses at 240 per minute on the wall clock: wait until it brightens.
    const auto rimBrightens = [&] { button.refreshFromProcessor(); return outlineAt().getBrightness() > restingRim.getBrightness(); };
    // The pulse follows the wall clock, so the lambda refreshes the button before each render and
    // the test waits until one render beats the baseline.
    EXPECT_TRUE (tandrel::testing::pollUntil (rimBrightens));
    ASSERT_TRUE (button.isShowingPending());
    writeSnapshot (panel, "bottom-controls-double-time-pending");

    // The audio thread now reports double time active, so the next refresh should leave the
    // pending state.
    activeOnAudioThread = true;
    button.refreshFromProcessor();
    // convertTo0to1 turns the plain 2000 into the normalised value that setValueNotifyingHost
    // expects.
    processor.getSettings().getHiCutParameter()->setValueNotifyingHost (processor.getSettings().getHiCutParameter()->convertTo0to1 (2000.0f));
    auto& master = panel.getMasterVolumeKnob();
    // The master knob is pressed and dragged 9 pixels down, and the snapshot is taken before the
    // release so it shows the pressed look.
    master.mouseDown (mouseAt (master, { 28.0f, 18.0f }));
    master.mouseDrag (mouseAt (master, { 28.0f, 27.0f }, left, { 28.0f, 18.0f }));
    writeSnapshot (panel, "bottom-controls-double-time-on-master-pressed");
    master.mouseUp (mouseAt (master, { 28.0f, 27.0f }));

    processor.getSettings().getMasterGainParameter()->setValueNotifyingHost (0.0f);
    // This is a press with no drag on a silent master, photographed while held and again after
    // release.
    master.mouseDown (mouseAt (master, { 28.0f, 18.0f }));
    writeSnapshot (panel, "bottom-controls-silent-master-pressed");
    master.mouseUp (mouseAt (master, { 28.0f, 18.0f }));
    writeSnapshot (panel, "bottom-controls-silent-master");
}

TEST (Snapshots, feelPanelAtRestAndWhileDragging)
{
    ClickTrackProcessor processor;
    auto swing = tandrel::ui::makeSwingValue (processor);
    auto pocket = tandrel::ui::makePocketValue (processor);
    // Both values are bound to the processor, so the setting writes below reach the panel through
    // them.
    tandrel::ui::FeelPanel panel (*swing, *pocket);
    panel.setSize (293, 210);

    processor.getSettings().setSwingAmount (12);
    processor.getSettings().setPocketOffsetMs (-20);
    writeSnapshot (panel, "feel-panel-at-rest");
    const auto atRest = renderAtOneToOne (panel);

    // The press lands on the swing track with no drag, so only the dragging look changes, not the
    // swing amount.
    const juce::Point<float> onSwing { 200.0f, 53.0f };
    panel.mouseDown (mouseAt (panel, onSwing));
    writeSnapshot (panel, "feel-panel-dragging-swing");
    panel.mouseUp (mouseAt (panel, onSwing));

    const juce::Point<float> pocketCentre { 146.5f, 127.0f };
    // Pressing the pocket at its centre is expected to move the offset from -20 straight to 0, as
    // the assert checks.
    panel.mouseDown (mouseAt (panel, pocketCentre));
    ASSERT_EQ (processor.getSettings().getPocketOffsetMs(), 0);
    writeSnapshot (panel, "feel-panel-dragging-pocket-at-zero");
    const auto guideAtZero = renderAtOneToOne (panel);

    // A drag 40.35 pixels right of the press point is expected to land exactly on 30.
    panel.mouseDrag (mouseAt (panel, { 146.5f + 40.35f, 127.0f }, left, pocketCentre));
    ASSERT_EQ (processor.getSettings().getPocketOffsetMs(), 30);
    writeSnapshot (panel, "feel-panel-dragging-pocket-late");
    const auto guideOffZero = renderAtOneToOne (panel);
    panel.mouseUp (mouseAt (panel, pocketCentre));

    // The dotted zero guide: three dots above the handle, only while the pocket is dragged,
    // highlighted when the pocket sits exactly at zero.
    const auto dotAtZero = guideAtZero.getPixelAt (146, 103);
    const auto dotOffZero = guideOffZero.getPixelAt (146, 103);
    // The same guide pixel is compared across three renders: it is absent at rest, above 200 alpha
    // at zero, and faint but present (between 30 and 100) off zero.
    EXPECT_EQ (atRest.getPixelAt (146, 103).getAlpha(), 0);
    EXPECT_GT (dotAtZero.getAlpha(), 200);
    EXPECT_LT (dotOffZero.getAlpha(), 100);
    EXPECT_GT (dotOffZero.getAlpha(), 30);

    // The handles sit where the values put them: swing 12 of 45, pocket -20 of ±100.
    EXPECT_TRUE (sameRgb (atRest.getPixelAt (12 + juce::roundToInt (258.0f * 12.0f / 45.0f) + 5, 44), Palette::controlBackground));
    // Pocket handle: -20 on ±100 is (−20 + 100) / 200 = 0.4, and 258 × 0.4 = 103.2 rounds to 103,
    // so the pixel is x 120.
    EXPECT_TRUE (sameRgb (atRest.getPixelAt (12 + juce::roundToInt (258.0f * 0.4f) + 5, 118), Palette::controlBackground));
}

TEST (Snapshots, comboBoxInTheEditorLookAndFeel)
{
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    // The app typeface becomes the default sans-serif, so the item text renders in the app's font.
    lookAndFeel.setDefaultSansSerifTypeface (AppStyle::typeface());

    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setColour (juce::ComboBox::backgroundColourId, Palette::controlBackground);
    box.setColour (juce::ComboBox::outlineColourId, Palette::borderStrong);
    box.setColour (juce::ComboBox::arrowColourId, Palette::textPrimary);
    box.setColour (juce::ComboBox::textColourId, Palette::textPrimary);
    box.addItem ("Woodblock high", 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setSize (180, 30);

    // writeSnapshot returns the 2x picture, 360 × 60 for a 180 × 30 box, which is why (300, 30)
    // lies inside it.
    const auto image = writeSnapshot (box, "combo-box");
    EXPECT_TRUE (sameRgb (image.getPixelAt (300, 30), Palette::controlBackground));
    // The look and feel is detached before either object is destroyed.
    box.setLookAndFeel (nullptr);
}
