#include "ui/controls/MasterVolumeKnob.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/controls/DoubleTimeStatus.h"
#include "ui/style/FooterControlPainting.h"
#include "ui/style/LevelControlsLayout.h"
#include "ui/controls/ParameterEdits.h"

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
        g.strokePath (glyph, juce::PathStrokeType (1.1456521749f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (centre));
    }
} // namespace

namespace tandrel::ui
{

//==============================================================================
MasterVolumeKnob::MasterVolumeKnob (ClickTrackProcessor& p)
    : processor (p), gesture (p.getSettings().getMasterGainParameter())
{
    setTooltip ("Master level: drag up or down; double-click for 0 dB.");
}

float MasterVolumeKnob::readDb() const
{
    const auto* parameter = gesture.getParameter();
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

    if (isShowingValue())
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

    drawFooterCaption (g, "MASTER", getLocalBounds(), Palette::footerLabel);
}

void MasterVolumeKnob::mouseDown (const juce::MouseEvent& event)
{
    beginPress();
    dragStart = event.position;
    dragStartPosition = gesture.getParameter() != nullptr ? tandrel::ui::masterDbToPosition (readDb()) : 0.5f;
    gesture.begin();
}

void MasterVolumeKnob::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = tandrel::ui::knobPositionAfterDrag (dragStartPosition, dragStart.y, event.position.y);
    const auto db = juce::jlimit (tandrel::ui::minimumMasterDb, tandrel::ui::maximumMasterDb,
                                  tandrel::ui::masterPositionToDb (position));
    tandrel::ui::writeParameterValue (gesture.getParameter(), db);
    notifyChange();
}

void MasterVolumeKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    const auto pressWasOpen = gesture.isOpen();

    gesture.editInsideAGesture ([this]
    {
        auto* parameter = gesture.getParameter();

        if (parameter != nullptr && ! tandrel::ui::approximatelyEqualValues (parameter->get(), 0.0f))
            tandrel::ui::writeParameterValue (parameter, 0.0f);
    });

    if (! pressWasOpen)
        endPress();

    notifyChange();
}

} // namespace tandrel::ui
