/*
 * Paints the master level knob and converts between decibels and knob travel. While pressed it
 * shows the level itself instead of the pointer: a number, or a lying figure eight when the level
 * counts as silent. At rest it draws the pointer at the position mapped from the current level.
 * fromTravel clamps the mapped level to the master range, so any travel yields a level inside it.
 */
#include "ui/controls/MasterVolumeKnob.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/style/FooterControlPainting.h"
#include "ui/style/LevelControlsLayout.h"

namespace
{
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
        // The path is built around the origin; the translation moves it onto the face's centre,
        // and round caps and joins soften its ends.
        g.strokePath (glyph, juce::PathStrokeType (1.1456521749f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (centre));
    }
} // namespace

namespace tandrel::ui
{

//==============================================================================
MasterVolumeKnob::MasterVolumeKnob (ControlledValue& masterDb)
    : ValueControl (masterDb, "Master level")
{
    setTooltip ("Master level: drag up or down; double-click for 0 dB.");
}

float MasterVolumeKnob::toTravel (float db) const
{
    return tandrel::ui::masterDbToPosition (db);
}

float MasterVolumeKnob::fromTravel (float travel) const
{
    // Clamped, so travel that maps past either end still gives a level inside the minimum and
    // maximum master dB.
    return juce::jlimit (tandrel::ui::minimumMasterDb, tandrel::ui::maximumMasterDb, tandrel::ui::masterPositionToDb (travel));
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

    // Read afresh on each paint, so the knob follows changes made elsewhere.
    const auto db = getControlledValue().get();

    if (isShowingValue())
    {
        // A silent level gets the glyph rather than a number.
        if (tandrel::ui::isMasterSilent (db))
            drawSilenceGlyph (g, face.getCentre());
        else
            UiHelpers::drawCompactControlValue (g, face, db, Palette::textPrimary);
    }
    else
    {
        // The pointer's place comes from the current level through the same mapping toTravel uses.
        UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::masterDbToPosition (db), Palette::textSecondary,
                                                    footerPointerThickness, footerPointerLength,
                                                    UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
    }

    // The caption stays "MASTER" in both states, since the level shows on the face.
    drawFooterCaption (g, "MASTER", getLocalBounds(), Palette::footerLabel);
}

} // namespace tandrel::ui
