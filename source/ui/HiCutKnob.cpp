/*
 * Draws and drives a rotary control for the processor's hi-cut frequency. The face is painted from
 * the parameter's current value, and a vertical drag is turned into a frequency measured from
 * where the press began. A double-click sets the frequency to the maximum. A press opens a host
 * gesture that the release closes, or the destructor closes if no release arrives. gestureActive
 * records whether a gesture is open, so each begin is paired with exactly one end. Each write
 * calls onChange and repaints.
 */
#include "ui/HiCutKnob.h"

#include "ui/AppStyle.h"
#include "ui/ControlMappings.h"
#include "ui/DoubleTimeStatus.h"
#include "ui/LevelControlsLayout.h"
#include "ui/ParameterEdits.h"

namespace
{
    constexpr float footerPointerThickness = 2.1f;

    constexpr float footerPointerLength = 0.29f;

    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> bounds, juce::Colour colour)
    {
        UiHelpers::drawText (g, text, bounds.toFloat(),
                             { AppStyle::smallTextHeight, colour, juce::Justification::centredBottom, juce::Font::bold }, 1);
    }
} // namespace

namespace tandrel::ui
{

//==============================================================================
HiCutKnob::HiCutKnob (ClickTrackProcessor& p)
    : processor (p)
{
    setTooltip ("Hi cut: drag up or down; double-click to open it fully.");
}

HiCutKnob::~HiCutKnob()
{
    // A host that closes the window mid-drag sends no release.
    if (gestureActive)
        tandrel::ui::endGesture (processor.getSettings().getHiCutParameter());
}

float HiCutKnob::readHz() const
{
    const auto* parameter = processor.getSettings().getHiCutParameter();
    // A missing parameter reads as fully open, and a value outside the range is clamped so the
    // pointer stays inside its arc.
    return parameter != nullptr ? juce::jlimit (tandrel::ui::minimumHiCutHz, tandrel::ui::maximumHiCutHz, parameter->get())
                                : tandrel::ui::maximumHiCutHz;
}

void HiCutKnob::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto face = tandrel::ui::footerKnobFace (getWidth(), getHeight());

    UiHelpers::CircularControlStyle style;
    style.fillTop = Palette::hiCutTop;
    style.fillBottom = Palette::hiCutBottom;
    style.outerBorder = Palette::hiCutBorder;
    style.innerBorder = juce::Colours::transparentBlack;
    style.outerBorderThickness = 1.4f;
    UiHelpers::drawCircularControlShell (g, face, style);

    // The pointer angle comes from the frequency mapped to a knob position, the same mapping that
    // drags are measured in.
    UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::hiCutHzToPosition (readHz()),
                                                juce::Colours::white.withAlpha ((juce::uint8) 0xF2),
                                                footerPointerThickness, footerPointerLength,
                                                UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
    // While held, the caption gives way to the frequency.
    if (const auto readout = getReadoutText(); readout.isNotEmpty())
        drawCaption (g, readout, getLocalBounds(), Palette::textPrimary);
    else
        drawCaption (g, "HI CUT", getLocalBounds(), Palette::textSecondary);
}

juce::String HiCutKnob::getReadoutText() const
{
    const auto* parameter = processor.getSettings().getHiCutParameter();
    // Returns text only during a press, so paint shows the frequency while the knob is held and
    // the caption otherwise.
    return gestureActive && parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

void HiCutKnob::mouseDown (const juce::MouseEvent& event)
{
    // The press point and the starting position are kept so that each drag step is computed from
    // the press, not added to the previous step, and no rounding builds up.
    dragStart = event.position;
    dragStartPosition = tandrel::ui::hiCutHzToPosition (readHz());

    // The check keeps a second press, such as the one inside a double-click, from opening a second
    // gesture over the first.
    if (! gestureActive)
    {
        tandrel::ui::beginGesture (processor.getSettings().getHiCutParameter());
        gestureActive = true;
    }

    repaint();
}

void HiCutKnob::mouseDrag (const juce::MouseEvent& event)
{
    // The new position depends only on the vertical distance from the press point; the frequency
    // written is that position mapped back to hertz.
    const auto position = tandrel::ui::knobPositionAfterDrag (dragStartPosition, dragStart.y, event.position.y);
    tandrel::ui::writeParameterValue (processor.getSettings().getHiCutParameter(), tandrel::ui::hiCutPositionToHz (position));
    notifyChanged();
}

void HiCutKnob::mouseUp (const juce::MouseEvent&)
{
    if (gestureActive)
    {
        tandrel::ui::endGesture (processor.getSettings().getHiCutParameter());
        gestureActive = false;
    }

    repaint();
}

void HiCutKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // The second press of the double-click has opened a gesture already: reset inside it
    // rather than nesting a second one, which hosts do not expect.
    const auto ownGesture = ! gestureActive;

    if (ownGesture)
        tandrel::ui::beginGesture (processor.getSettings().getHiCutParameter());

    // Sets the frequency straight to the top of the range, the knob's fully open position.
    tandrel::ui::writeParameterValue (processor.getSettings().getHiCutParameter(), tandrel::ui::maximumHiCutHz);

    if (ownGesture)
        tandrel::ui::endGesture (processor.getSettings().getHiCutParameter());

    notifyChanged();
}

void HiCutKnob::notifyChanged()
{
    // onChange is optional; the repaint happens either way, so the pointer follows every write.
    if (onChange != nullptr)
        onChange();

    repaint();
}

} // namespace tandrel::ui
