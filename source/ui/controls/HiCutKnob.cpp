/*
 * Paints the hi-cut knob and converts between hertz and knob travel through the shared hi-cut
 * mapping, while ValueControl handles dragging and the held state. The pointer is drawn at the
 * current travel, and the caption turns into the frequency while the knob is held.
 */
#include "ui/controls/HiCutKnob.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/style/FooterControlPainting.h"
#include "ui/style/LevelControlsLayout.h"

namespace tandrel::ui
{

//==============================================================================
HiCutKnob::HiCutKnob (ControlledValue& hiCutHz)
    : ValueControl (hiCutHz, "Hi cut")
{
    setTooltip ("Hi cut: drag up or down; double-click to open it fully.");
}

float HiCutKnob::toTravel (float hz) const
{
    // toTravel and fromTravel are a pair of inverse mappings ValueControl uses to turn drags into
    // hertz and back.
    return tandrel::ui::hiCutHzToPosition (hz);
}

float HiCutKnob::fromTravel (float travel) const
{
    return tandrel::ui::hiCutPositionToHz (travel);
}

void HiCutKnob::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto face = tandrel::ui::footerKnobFace (getWidth(), getHeight());

    UiHelpers::CircularControlStyle style;
    style.fillTop = Palette::hiCutTop;
    style.fillBottom = Palette::hiCutBottom;
    style.outerBorder = Palette::hiCutBorder;
    // The inner border is transparent, so only the outer ring is drawn.
    style.innerBorder = juce::Colours::transparentBlack;
    style.outerBorderThickness = 1.4f;
    UiHelpers::drawCircularControlShell (g, face, style);

    UiHelpers::drawRotaryPointerWithAngleRange (g, face, getTravel(),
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
    // Empty while not held, which paint uses to choose between the frequency and the fixed
    // caption.
    return isShowingValue() ? getControlledValue().getText() : juce::String();
}

} // namespace tandrel::ui
