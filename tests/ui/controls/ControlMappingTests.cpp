/*
 * Checks the pure mapping and layout functions behind the editor's controls with table-driven
 * cases. The mappings turn dB, hertz and semitones into knob positions and back, and pointer
 * movement into knob, fader, swing and pocket values. Other cases cover the pixel geometry of the
 * volume strips, footer and feel panel, the feel lanes' texts, the transport liveness rule behind
 * the double-time status, and the tolerance used to compare parameter values. Each call takes
 * plain numbers or a transport state, and most tables include out-of-range inputs to pin down
 * clamping.
 */
#include "ui/controls/ControlMappings.h"
#include "ui/controls/DoubleTimeStatus.h"
#include "ui/style/LevelControlsLayout.h"
#include "ui/controls/FeelPanelLayout.h"
#include "ui/controls/ParameterEdits.h"

#include <gtest/gtest.h>

namespace ui = tandrel::ui;

TEST (ControlMappings, masterKnobPositionsFollowTheAttenuationCurveBelowZero)
{
    // The listed points split the lower half unevenly: -100 to -70 dB takes 1/32 of the travel,
    // and each later point (-50, -32, -14, -7, 0) adds 3/32, 1/8, 1/8, 1/16 and 1/16. Above 0 dB
    // the travel is linear at 1/12 per dB, so +3 dB sits at 0.75.
    struct Case { float db; float position; };
    const Case table[] {
        { -100.0f, 0.0f }, { -70.0f, 0.03125f }, { -50.0f, 0.125f }, { -32.0f, 0.25f }, { -14.0f, 0.375f },
        { -7.0f, 0.4375f }, { 0.0f, 0.5f }, { 3.0f, 0.75f }, { 6.0f, 1.0f }, { -400.0f, 0.0f }, { 12.0f, 1.0f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.db);
        EXPECT_NEAR (ui::masterDbToPosition (c.db), c.position, 1.0e-6f);

        // Only in-range rows are inverted, because -400 and +12 clamp to the ends, and the ends
        // map back to -100 and +6 rather than to the original values.
        if (c.db >= -100.0f && c.db <= 6.0f)
        {
            EXPECT_NEAR (ui::masterPositionToDb (c.position), c.db, 1.0e-4f);
        }
    }
}

TEST (ControlMappings, hiCutKnobIsLogarithmicBetween300HzAnd20kHz)
{
    // 2449.49 Hz is the geometric mean sqrt(300 × 20000), and 1000 Hz gives ln(1000/300) /
    // ln(20000/300) ≈ 0.28668, as a log scale between the limits yields. 100 Hz and 40 kHz clamp
    // to the ends.
    struct Case { float hz; float position; };
    const Case table[] {
        { 300.0f, 0.0f }, { 20000.0f, 1.0f }, { 2449.49f, 0.5f }, { 1000.0f, 0.28668f }, { 100.0f, 0.0f }, { 40000.0f, 1.0f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.hz);
        EXPECT_NEAR (ui::hiCutHzToPosition (c.hz), c.position, 1.0e-4f);
    }

    EXPECT_NEAR (ui::hiCutPositionToHz (0.0f), 300.0f, 0.01f);
    EXPECT_NEAR (ui::hiCutPositionToHz (0.5f), 2449.49f, 0.1f);
    EXPECT_FLOAT_EQ (ui::hiCutPositionToHz (1.0f), 20000.0f);
    EXPECT_FLOAT_EQ (ui::hiCutPositionToHz (-1.0f), 300.0f);
    EXPECT_FLOAT_EQ (ui::hiCutPositionToHz (2.0f), 20000.0f);
}

TEST (ControlMappings, pitchKnobAndPitchDrags)
{
    struct Position { float semitones; float position; };
    // The range is twelve semitones each side of the centre, mapped linearly, so +6 is three
    // quarters of the travel and ±30 clamps.
    for (const auto& c : { Position { -12.0f, 0.0f }, Position { 0.0f, 0.5f }, Position { 6.0f, 0.75f },
                           Position { 12.0f, 1.0f }, Position { 30.0f, 1.0f }, Position { -30.0f, 0.0f } })
        EXPECT_FLOAT_EQ (ui::pitchToPosition (c.semitones), c.position) << c.semitones;

    // running is the unrounded value the drag carries on with, and written is what pitchToWrite
    // stores. Plain drags store whole semitones, so 2 px up (0.5333) stores 1 and 1 px (0.2667)
    // stores 0, while fine drags keep hundredths. 10 + 8 clamps to 12, and -11 - 9 clamps to -12.
    struct Drag { float start; float upward; bool fine; float running; float written; };
    const Drag table[] {
        { 0.0f, 30.0f, false, 8.0f, 8.0f },     // 4/15 semitone per pixel
        { 0.0f, 30.0f, true, 0.3f, 0.3f },      // 0.01 with Shift
        { 0.0f, 2.0f, false, 0.5333f, 1.0f },   // written rounded, halves away from zero
        { 0.0f, -2.0f, false, -0.5333f, -1.0f },
        { 0.0f, 1.0f, false, 0.2667f, 0.0f },
        { 10.0f, 30.0f, false, 12.0f, 12.0f },  // clamped at the top
        { -11.0f, -90.0f, true, -11.9f, -11.9f },
        { -11.0f, -900.0f, true, -12.0f, -12.0f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.upward);
        const auto running = ui::pitchAfterDragStep (c.start, c.upward, c.fine);
        EXPECT_NEAR (running, c.running, 1.0e-3f);
        EXPECT_NEAR (ui::pitchToWrite (running, c.fine), c.written, 1.0e-3f);
    }

    // A NaN pitch falls back to 0 instead of propagating.
    EXPECT_FLOAT_EQ (ui::clampPitch (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (ControlMappings, knobDragsCoverTheWholeRangeIn120Pixels)
{
    // Full travel takes 120 px, so each pixel upward adds 1/120. From 0.25, 30 px up gives 0.5,
    // and from 0.5, 60 px up reaches 1. Results clamp to 0..1.
    struct Case { float start; float pressY; float y; float position; };
    const Case table[] {
        { 0.5f, 100.0f, 40.0f, 1.0f }, { 0.5f, 100.0f, 160.0f, 0.0f }, { 0.0f, 100.0f, -20.0f, 1.0f },
        { 0.25f, 100.0f, 70.0f, 0.5f }, { 0.9f, 100.0f, 0.0f, 1.0f }, { 0.1f, 0.0f, 100.0f, 0.0f },
    };

    for (const auto& c : table)
        EXPECT_FLOAT_EQ (ui::knobPositionAfterDrag (c.start, c.pressY, c.y), c.position) << c.y;
}

TEST (ControlMappings, faderPercentFollowsThePointerAndClampsOutsideTheGroove)
{
    // The groove starts at y 40 for both lengths, and percent follows 100 × (1 - (y - 40) /
    // length). So y 106.5 on a 133 px groove is 50, y 41 is 99.25 and reads 99, and y 146 on 212
    // px is again 50.
    struct Case { float y; float length; int percent; };
    const Case table[] {
        { 40.0f, 133.0f, 100 }, { 0.0f, 133.0f, 100 }, { 173.0f, 133.0f, 0 }, { 300.0f, 133.0f, 0 },
        { 106.5f, 133.0f, 50 }, { 41.0f, 133.0f, 99 }, { 146.0f, 212.0f, 50 },
    };

    for (const auto& c : table)
        EXPECT_EQ (ui::volumePercentForPointerY (c.y, c.length), c.percent) << c.y;
}

TEST (ControlMappings, silenceStartsAtMinus99Point9999Decibels)
{
    // The silence threshold includes -99.9999 dB itself, while -99.99 is not silent.
    struct Case { float db; bool silent; };
    for (const auto& c : { Case { -100.0f, true }, Case { -99.9999f, true }, Case { -150.0f, true },
                           Case { -99.99f, false }, Case { 0.0f, false } })
        EXPECT_EQ (ui::isMasterSilent (c.db), c.silent) << c.db;
}

TEST (LevelControlsLayout, volumeStripGeometryByHeight)
{
    // Fader length is the height minus 88 but never under 133 (221 gives 133, 222 gives 134, 300
    // gives 212). centreX is half the width, and the dot sits at y 40 + length + 16.
    struct Case { int width; int height; float length; float centreX; float dotY; };
    const Case table[] {
        { 80, 200, 133.0f, 40.0f, 189.0f }, { 80, 300, 212.0f, 40.0f, 268.0f }, { 80, 40, 133.0f, 40.0f, 189.0f },
        { 10, 206, 133.0f, 10.0f, 189.0f }, { 100, 221, 133.0f, 50.0f, 189.0f }, { 100, 222, 134.0f, 50.0f, 190.0f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.height);
        const auto g = ui::computeVolumeStripGeometry (c.width, c.height);
        EXPECT_FLOAT_EQ (g.faderLength, c.length);
        EXPECT_FLOAT_EQ (g.centreX, c.centreX);
        EXPECT_EQ (g.dotCentre, juce::Point<float> (c.centreX, c.dotY));
    }

    // At 80 × 300 the press area is the mute button grown by 2 px each way, and the drag and
    // double-click areas are the groove grown by 28/8 and 26/10 px. The 12 px thumb travels length
    // - 12 = 200 px, so 0.5 puts its top at 140.
    const auto g = ui::computeVolumeStripGeometry (80, 300);
    EXPECT_EQ (g.muteButton, juce::Rectangle<float> (23.0f, 4.0f, 34.0f, 24.0f));
    EXPECT_EQ (g.mutePressArea, juce::Rectangle<float> (21.0f, 2.0f, 38.0f, 28.0f));
    EXPECT_EQ (g.groove, juce::Rectangle<float> (36.0f, 40.0f, 8.0f, 212.0f));
    EXPECT_EQ (g.faderDragArea, juce::Rectangle<float> (8.0f, 32.0f, 64.0f, 228.0f));
    EXPECT_EQ (g.doubleClickArea, juce::Rectangle<float> (10.0f, 30.0f, 60.0f, 232.0f));
    EXPECT_EQ (g.thumbFor (1.0f), juce::Rectangle<float> (20.0f, 40.0f, 40.0f, 12.0f));
    EXPECT_EQ (g.thumbFor (0.0f), juce::Rectangle<float> (20.0f, 240.0f, 40.0f, 12.0f));
    EXPECT_EQ (g.thumbFor (1.5f), g.thumbFor (1.0f));
    EXPECT_EQ (g.thumbFor (0.5f).getY(), 140.0f);

    // Edges: the press area counts its left and top edge but not its right and bottom.
    EXPECT_TRUE (ui::containsPoint (g.mutePressArea, { 21.0f, 2.0f }));
    // 59 = 21 + 38 is the right edge and 30 = 2 + 28 is the bottom edge, and both are excluded.
    EXPECT_FALSE (ui::containsPoint (g.mutePressArea, { 59.0f, 10.0f }));
    EXPECT_FALSE (ui::containsPoint (g.mutePressArea, { 30.0f, 30.0f }));
}

TEST (LevelControlsLayout, volumePanelSplitsItsWidthIntoThreeStrips)
{
    // Each strip is (width - 16 - 36) / 3 wide, with 8 px margins and 18 px gaps, and height - 4
    // tall from y 2. A width of 292 gives 80, and the odd pixel of 293 goes to the third strip. At
    // 30 × 2 the sizes clamp to 0 while x still steps by 18.
    struct Case { int width; int height; juce::Rectangle<int> first, second, third; };
    const Case table[] {
        { 292, 210, { 8, 2, 80, 206 }, { 106, 2, 80, 206 }, { 204, 2, 80, 206 } },
        { 293, 210, { 8, 2, 80, 206 }, { 106, 2, 80, 206 }, { 204, 2, 81, 206 } },
        { 214, 100, { 8, 2, 54, 96 }, { 80, 2, 54, 96 }, { 152, 2, 54, 96 } },
        { 30, 2, { 8, 2, 0, 0 }, { 26, 2, 0, 0 }, { 44, 2, 0, 0 } },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.width);
        const auto strips = ui::layOutVolumeStrips (c.width, c.height);
        EXPECT_EQ (strips[0], c.first);
        EXPECT_EQ (strips[1], c.second);
        EXPECT_EQ (strips[2], c.third);
    }
}

TEST (LevelControlsLayout, bottomControlsSitAroundTheCentre)
{
    // Three 56 × 52 controls with 10 px gaps make 188 px, which centre in 293 at x 52. The knob
    // face is a 34 px square centred across the width, 1 px from the top.
    const auto controls = ui::layOutBottomControls (293, 56);
    EXPECT_EQ (controls[0], juce::Rectangle<int> (52, 2, 56, 52));
    EXPECT_EQ (controls[1], juce::Rectangle<int> (118, 2, 56, 52));
    EXPECT_EQ (controls[2], juce::Rectangle<int> (184, 2, 56, 52));

    EXPECT_EQ (ui::footerKnobFace (56, 52), juce::Rectangle<float> (11.0f, 1.0f, 34.0f, 34.0f));
}

TEST (FeelPanelLayout, lanesTracksAndHitAreas)
{
    // The lane is inset 10 px, and its track sits 2 px inside it and 42 px below its top. The hit
    // area grows the track by 18 px sideways and 14 px vertically, reaching x -6. The pocket lane
    // starts 12 px below the swing lane, and the summary starts 4 px below the pocket lane.
    const auto g = ui::computeFeelPanelGeometry (293, 210);

    EXPECT_EQ (g.swing.lane, juce::Rectangle<float> (10.0f, 8.0f, 273.0f, 62.0f));
    EXPECT_EQ (g.swing.leftLabel, juce::Rectangle<float> (10.0f, 8.0f, 136.5f, 18.0f));
    EXPECT_EQ (g.swing.rightLabel, juce::Rectangle<float> (146.5f, 8.0f, 136.5f, 18.0f));
    EXPECT_EQ (g.swing.track, juce::Rectangle<float> (12.0f, 50.0f, 269.0f, 6.0f));
    EXPECT_EQ (g.swing.hitArea, juce::Rectangle<float> (-6.0f, 36.0f, 305.0f, 34.0f));
    EXPECT_EQ (g.pocket.lane, juce::Rectangle<float> (10.0f, 82.0f, 273.0f, 62.0f));
    EXPECT_EQ (g.pocket.track, juce::Rectangle<float> (12.0f, 124.0f, 269.0f, 6.0f));
    EXPECT_EQ (g.pocket.hitArea, juce::Rectangle<float> (-6.0f, 110.0f, 305.0f, 34.0f));
    EXPECT_EQ (g.summary, juce::Rectangle<float> (10.0f, 148.0f, 273.0f, 26.0f));

    // A very short panel: the lanes shrink, their hit areas overlap, nothing goes negative.
    const auto tiny = ui::computeFeelPanelGeometry (10, 40);
    EXPECT_EQ (tiny.swing.lane, juce::Rectangle<float> (10.0f, 8.0f, 0.0f, 24.0f));
    EXPECT_EQ (tiny.swing.track.getWidth(), 0.0f);
    EXPECT_EQ (tiny.pocket.lane.getHeight(), 0.0f);
    EXPECT_EQ (tiny.summary.getHeight(), 0.0f);
}

TEST (FeelPanelLayout, pointerToSwingAndPocket)
{
    const juce::Rectangle<float> track (12.0f, 50.0f, 400.0f, 6.0f);

    // Swing maps the 400 px track onto 0..45 and pocket onto -100..100 ms, both rounding halves
    // away from zero, so 212 gives 22.5 → 23. Pocket values rounding to 2 ms or less in magnitude
    // snap to 0 (216 gives 2, which becomes 0), while 217 gives 2.5 → 3.
    struct Case { float x; int swing; int pocket; };
    const Case table[] {
        { -6.0f, 0, -100 },  { 11.9f, 0, -100 },  { 12.0f, 0, -100 }, { 212.0f, 23, 0 },
        { 208.0f, 22, 0 },   { 216.0f, 23, 0 },   { 217.0f, 23, 3 },   { 207.0f, 22, -3 },
        { 412.0f, 45, 100 }, { 430.0f, 45, 100 }, { 112.0f, 11, -50 },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.x);
        EXPECT_EQ (ui::swingForPointerX (c.x, track), c.swing);
        EXPECT_EQ (ui::pocketForPointerX (c.x, track), c.pocket);
    }

    // A raw value of -2.5 ms rounds away from zero to -3 and escapes the snap zone.
    EXPECT_EQ (ui::pocketForPointerX (207.0f, track), -3);
    // A zero-width track never divides by zero.
    EXPECT_EQ (ui::swingForPointerX (13.0f, { 12.0f, 0.0f, 0.0f, 6.0f }), 45);
    // On the zero-width track, a point at its x gives the minimum, while any point to its right
    // gives the maximum, as the swing row shows.
    EXPECT_EQ (ui::pocketForPointerX (12.0f, { 12.0f, 0.0f, 0.0f, 6.0f }), -100);
}

TEST (FeelPanelLayout, laneAndSummaryTexts)
{
    // While dragging, swing reads as a rounded percentage of 45 (22 gives 48.9, shown as 49%), and
    // at rest the right label is the word.
    struct Case { int swing; bool dragging; juce::String text; };
    for (const auto& c : { Case { 22, true, "49%" }, Case { 45, true, "100%" }, Case { 0, true, "0%" },
                           Case { 45, false, "SWUNG" } })
        EXPECT_EQ (ui::swingRightText (c.swing, c.dragging), c.text) << c.swing;

    struct PocketCase { int pocket; bool dragging; juce::String left, right; };
    const PocketCase pockets[] {
        // Dragged, the value reads with the summary's sign: late is plus, early is minus.
        { -12, true, "-12 ms", "DRAGGY" }, { 12, true, "RUSHY", "+12 ms" }, { 0, true, "RUSHY", "0 ms" },
        { 30, true, "RUSHY", "+30 ms" },   { -12, false, "RUSHY", "DRAGGY" }, { 30, false, "RUSHY", "DRAGGY" },
    };

    for (const auto& c : pockets)
    {
        SCOPED_TRACE (c.pocket);
        EXPECT_EQ (ui::pocketLeftText (c.pocket, c.dragging), c.left);
        EXPECT_EQ (ui::pocketRightText (c.pocket, c.dragging), c.right);
    }

    // The summary shows the pocket signed, with + for late, nothing for zero and - for early.
    EXPECT_EQ (ui::feelSummaryText (45, 30), "SWING 45 | POCKET +30 ms | shifts click audio, not host cursor");
    EXPECT_EQ (ui::feelSummaryText (0, -12), "SWING 0 | POCKET -12 ms | shifts click audio, not host cursor");
    EXPECT_EQ (ui::feelSummaryText (10, 0), "SWING 10 | POCKET 0 ms | shifts click audio, not host cursor");

    // Only DRAGGY leans right, and SWUNG and RUSHY lean left. Any other text, including live
    // values, is unsheared.
    EXPECT_FLOAT_EQ (ui::feelLabelShear ("DRAGGY"), 0.22f);
    EXPECT_FLOAT_EQ (ui::feelLabelShear ("SWUNG"), -0.22f);
    EXPECT_FLOAT_EQ (ui::feelLabelShear ("RUSHY"), -0.22f);
    EXPECT_FLOAT_EQ (ui::feelLabelShear ("STRAIGHT"), 0.0f);
    EXPECT_FLOAT_EQ (ui::feelLabelShear ("-12 ms"), 0.0f);
}

TEST (DoubleTimeStatus, aSwitchIsPendingOnlyWhileTheHostIsLive)
{
    // Liveness needs at least one update, an age under 2000 ms, playback, a tempo and a PPQ
    // position. Each variant below drops one of these, and 1999 ms still counts as live.
    ClickTrackProcessor::HostTransportState live;
    live.updateCount = 5;
    live.ageMs = 10;
    live.isPlaying = true;
    live.hasTempo = true;
    live.bpm = 90.0;
    live.hasPpq = true;
    live.hasTimeSignature = true;
    live.denominator = 8;

    EXPECT_TRUE (ui::isTransportLive (live));

    auto stopped = live;
    stopped.isPlaying = false;
    auto stale = live;
    stale.ageMs = 2000;
    auto neverHeard = live;
    neverHeard.updateCount = 0;
    auto noPosition = live;
    noPosition.hasPpq = false;
    auto noTempo = live;
    noTempo.hasTempo = false;
    auto justInTime = live;
    justInTime.ageMs = 1999;

    for (const auto& state : { stopped, stale, neverHeard, noPosition, noTempo })
        EXPECT_FALSE (ui::isTransportLive (state));
    EXPECT_TRUE (ui::isTransportLive (justInTime));

    // When requested while the host is live, double time is pending but not yet active, and with
    // the transport stopped it is active at once. With 90 bpm and denominator 8 the rate is 90 /
    // 0.5 × 2 = 360 per minute.
    const auto pending = ui::computeDoubleTimeStatus (true, false, live);
    EXPECT_TRUE (pending.requested);
    EXPECT_FALSE (pending.active);
    EXPECT_TRUE (pending.pending);
    EXPECT_DOUBLE_EQ (pending.clicksPerMinute, 90.0 / 0.5 * 2.0);

    const auto followsRequest = ui::computeDoubleTimeStatus (true, false, stopped);
    EXPECT_TRUE (followsRequest.active);
    EXPECT_FALSE (followsRequest.pending);

    // A default state has no tempo, so the rate falls back to 120 clicks per minute.
    const auto unknownTempo = ui::computeDoubleTimeStatus (false, false, ClickTrackProcessor::HostTransportState {});
    EXPECT_DOUBLE_EQ (unknownTempo.clicksPerMinute, 120.0);

    // Phase advances by ms × rate / 60000 and wraps at 1. 500 ms at 120 per minute is one whole
    // click, so 0.25 stays 0.25, and 0.5 plus half a click wraps to 0.
    EXPECT_DOUBLE_EQ (ui::advancePulsePhase (0.25, 500.0, 120.0), 0.25);
    EXPECT_DOUBLE_EQ (ui::advancePulsePhase (0.5, 250.0, 120.0), 0.0);
    EXPECT_DOUBLE_EQ (ui::advancePulsePhase (0.0, 100.0, 60.0), 0.1);
}

TEST (ParameterEdits, closeValuesCountAsEqualOnBothSidesOfZero)
{
    // Adjacent floats on either side of zero and the pair 0 and -0 count as equal, but 1e-6
    // against 0 does not.
    EXPECT_TRUE (ui::approximatelyEqualValues (-32.0f, -32.0f));
    EXPECT_TRUE (ui::approximatelyEqualValues (-32.0f, std::nextafter (-32.0f, 0.0f)));
    EXPECT_TRUE (ui::approximatelyEqualValues (20000.0f, std::nextafter (20000.0f, 0.0f)));
    EXPECT_TRUE (ui::approximatelyEqualValues (0.0f, -0.0f));
    EXPECT_FALSE (ui::approximatelyEqualValues (-32.0f, -32.1f));
    EXPECT_FALSE (ui::approximatelyEqualValues (0.0f, 1.0e-6f));
}
