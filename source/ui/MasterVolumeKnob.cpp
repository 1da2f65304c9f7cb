/*
 * Draws a rotary master level control and turns vertical drags into writes to the processor's
 * master gain parameter, wrapped in a host gesture. A press begins the gesture, shows the value
 * instead of the pointer and starts a timer. mouseUp, a mouseExit with no button held, or the
 * timer finding the buttons released all end in endPress, which closes the gesture and goes back
 * to the pointer. gestureActive keeps begin and end paired across these paths. readDb clamps the
 * parameter into the master range so painting and the drag start agree.
 */
#include "ui/MasterVolumeKnob.h"

#include "ui/AppStyle.h"
#include "ui/ControlMappings.h"
#include "ui/DoubleTimeStatus.h"
#include "ui/LevelControlsLayout.h"
#include "ui/ParameterEdits.h"

namespace
{
    // About 30 ticks a second. timerCallback ends the press on the third idle tick in a row, so a
    // lost release is noticed after roughly 100 ms.
    constexpr int refreshTimerMs = 33;

    constexpr float footerPointerThickness = 2.1f;

    constexpr float footerPointerLength = 0.29f;

    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> bounds, juce::Colour colour)
    {
        UiHelpers::drawText (g, text, bounds.toFloat(),
                             { AppStyle::smallTextHeight, colour, juce::Justification::centredBottom, juce::Font::bold }, 1);
    }

    /** A lying figure eight for a master level that silences everything, relative to the face's centre. */
    void drawSilenceGlyph (juce::Graphics& g, juce::Point<float> centre)
    {
        juce::Path glyph;
        glyph.startNewSubPath (-5.913f, 0.0f);
        glyph.lineTo (-3.326f, 0.0f);
        glyph.cubicTo (0.370f, -2.957f, 2.217f, -2.957f, 4.065f, 0.0f);
        glyph.cubicTo (5.913f, 2.957f, 7.761f, 2.957f, 9.609f, 0.0f);
        glyph.cubicTo (7.761f, -2.957f, 5.913f, -2.957f, 4.065f, 0.0f);
        glyph.cubicTo (2.217f, 2.957f, 0.370f, 2.957f, -1.848f, 0.0f);

        g.setColour (AppStyle::Palette::textPrimary);
        g.strokePath (glyph, juce::PathStrokeType (1.1456521749f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (centre));
    }
} // namespace

namespace tandrel::ui
{

//==============================================================================
MasterVolumeKnob::MasterVolumeKnob (ClickTrackProcessor& p)
    : processor (p)
{
    setTooltip ("Master level: drag up or down; double-click for 0 dB.");
}

MasterVolumeKnob::~MasterVolumeKnob()
{
    // Stopped first so no tick can reach endPress while the knob is being torn down.
    stopTimer();

    // A host that closes the window mid-drag sends no release.
    if (gestureActive)
        tandrel::ui::endGesture (processor.getSettings().getMasterGainParameter());
}

float MasterVolumeKnob::readDb() const
{
    const auto* parameter = processor.getSettings().getMasterGainParameter();
    // A missing parameter reads as 0 dB. Otherwise the value is clamped into the knob's range, so
    // an out-of-range stored value still draws inside the arc.
    return parameter != nullptr ? juce::jlimit (tandrel::ui::minimumMasterDb, tandrel::ui::maximumMasterDb, parameter->get())
                                : 0.0f;
}

void MasterVolumeKnob::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto face = tandrel::ui::footerKnobFace (getWidth(), getHeight());

    UiHelpers::CircularControlStyle style;
    style.fillTop = Palette::neutralKnobFill;
    style.fillBottom = Palette::neutralKnobFill;
    style.outerBorder = Palette::textSecondary.withAlpha ((juce::uint8) 0xD9);
    style.innerBorder = juce::Colours::transparentBlack;
    style.outerBorderThickness = 1.4f;
    UiHelpers::drawCircularControlShell (g, face, style);

    const auto db = readDb();

    // While pressed the face shows the level in dB, or the silence glyph when isMasterSilent
    // holds. At rest it shows only the pointer.
    if (showValue)
    {
        if (tandrel::ui::isMasterSilent (db))
            drawSilenceGlyph (g, face.getCentre());
        else
            UiHelpers::drawCompactControlValue (g, face, db, Palette::textPrimary);
    }
    else
    {
        UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::masterDbToPosition (db), Palette::textSecondary,
                                                    footerPointerThickness, footerPointerLength,
                                                    UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
    }

    drawCaption (g, "MASTER", getLocalBounds(), Palette::footerLabel);
}

void MasterVolumeKnob::mouseDown (const juce::MouseEvent& event)
{
    showValue = true;
    idleTicks = 0;
    startTimer (refreshTimerMs);

    dragStart = event.position;
    // The drag is measured from the knob position at press time, so the value moves relative to
    // where it was, not to where the pointer landed. With no parameter the midpoint 0.5 is used.
    dragStartPosition = processor.getSettings().getMasterGainParameter() != nullptr ? tandrel::ui::masterDbToPosition (readDb()) : 0.5f;

    // A second press before the gesture was closed reuses the open gesture instead of beginning
    // another one.
    if (! gestureActive)
    {
        tandrel::ui::beginGesture (processor.getSettings().getMasterGainParameter());
        gestureActive = true;
    }

    repaint();
}

void MasterVolumeKnob::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = tandrel::ui::knobPositionAfterDrag (dragStartPosition, dragStart.y, event.position.y);
    // Clamped after conversion so a drag past either end pins at the limit instead of writing
    // beyond it.
    const auto db = juce::jlimit (tandrel::ui::minimumMasterDb, tandrel::ui::maximumMasterDb,
                                  tandrel::ui::masterPositionToDb (position));
    tandrel::ui::writeParameterValue (processor.getSettings().getMasterGainParameter(), db);

    if (onChange != nullptr)
        onChange();

    repaint();
}

void MasterVolumeKnob::endPress()
{
    stopTimer();

    if (gestureActive)
    {
        tandrel::ui::endGesture (processor.getSettings().getMasterGainParameter());
        gestureActive = false;
    }

    showValue = false;
    repaint();
}

void MasterVolumeKnob::mouseUp (const juce::MouseEvent&)
{
    endPress();
}

void MasterVolumeKnob::mouseExit (const juce::MouseEvent&)
{
    // Leaving the knob while dragging keeps the press alive; only an exit with no button down ends
    // it.
    if (! tandrel::ui::isAnyMouseButtonDownNow())
        endPress();
}

void MasterVolumeKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    const auto resetAtZero = [this]
    {
        auto* parameter = processor.getSettings().getMasterGainParameter();

        // Writes only when the level is not already about 0 dB, so a double-click at 0 dB sends no
        // parameter change.
        if (parameter != nullptr && ! tandrel::ui::approximatelyEqualValues (parameter->get(), 0.0f))
            tandrel::ui::writeParameterValue (parameter, 0.0f);
    };

    // Inside an open gesture the reset joins it. Otherwise a full begin, write, end sequence is
    // made, so the host still sees a gesture around the change.
    if (gestureActive)
    {
        resetAtZero();
    }
    else
    {
        showValue = true;
        gestureActive = true;
        tandrel::ui::beginGesture (processor.getSettings().getMasterGainParameter());
        resetAtZero();
        endPress();
    }

    if (onChange != nullptr)
        onChange();

    repaint();
}

void MasterVolumeKnob::timerCallback()
{
    // Any held button resets the count, so only consecutive ticks with no button down can end the
    // press.
    if (tandrel::ui::isAnyMouseButtonDownNow())
    {
        idleTicks = 0;
        return;
    }

    // Post-increment: ticks see 0, 1, then 2, so endPress runs on the third idle tick.
    if (idleTicks++ >= 2)
        endPress();
}

} // namespace tandrel::ui
