#include "ui/controls/HiCutKnob.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/controls/DoubleTimeStatus.h"
#include "ui/style/FooterControlPainting.h"
#include "ui/style/LevelControlsLayout.h"
#include "ui/controls/ParameterEdits.h"

namespace tandrel::ui
{

//==============================================================================
HiCutKnob::HiCutKnob (ClickTrackProcessor& p)
    : processor (p), gesture (p.getSettings().getHiCutParameter())
{
    setTooltip ("Hi cut: drag up or down; double-click to open it fully.");
}

float HiCutKnob::readHz() const
{
    const auto* parameter = processor.getSettings().getHiCutParameter();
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

    UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::hiCutHzToPosition (readHz()),
                                                juce::Colours::white.withAlpha ((juce::uint8) 0xF2),
                                                footerPointerThickness, footerPointerLength,
                                                UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
    // While held, the caption gives way to the frequency.
    if (const auto readout = getReadoutText(); readout.isNotEmpty())
        drawFooterCaption (g, readout, getLocalBounds(), Palette::textPrimary);
    else
        drawFooterCaption (g, "HI CUT", getLocalBounds(), Palette::textSecondary);
}

juce::String HiCutKnob::getReadoutText() const
{
    const auto* parameter = gesture.getParameter();
    return gesture.isOpen() && parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

void HiCutKnob::mouseDown (const juce::MouseEvent& event)
{
    dragStart = event.position;
    dragStartPosition = tandrel::ui::hiCutHzToPosition (readHz());
    gesture.begin();
    repaint();
}

void HiCutKnob::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = tandrel::ui::knobPositionAfterDrag (dragStartPosition, dragStart.y, event.position.y);
    tandrel::ui::writeParameterValue (gesture.getParameter(), tandrel::ui::hiCutPositionToHz (position));
    notifyChanged();
}

void HiCutKnob::mouseUp (const juce::MouseEvent&)
{
    gesture.end();
    repaint();
}

void HiCutKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    gesture.editInsideAGesture ([this] { tandrel::ui::writeParameterValue (gesture.getParameter(), tandrel::ui::maximumHiCutHz); });
    notifyChanged();
}

void HiCutKnob::notifyChanged()
{
    if (onChange != nullptr)
        onChange();

    repaint();
}

} // namespace tandrel::ui
