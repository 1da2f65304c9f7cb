/*
 * Draws the FEEL / SOUNDS switch and sends every change through selectMode. selectMode ignores the
 * current mode, repaints, then calls onModeChanged, so the callback fires only on a real change
 * and a click on the selected half does nothing.
 */
#include "ui/sounds/SelectorModeToggle.h"

#include "ui/style/AppStyle.h"

namespace
{
    namespace Palette = AppStyle::Palette;
} // namespace

namespace tandrel::ui
{

//==============================================================================
SelectorModeToggle::SelectorModeToggle()
    : SwitchControl ("Sound selector mode", Kind::button)
{
}

juce::String SelectorModeToggle::getStateText() const
{
    return mode == Mode::feel ? "Feel" : "Sounds";
}

void SelectorModeToggle::mouseUp (const juce::MouseEvent& event)
{
    // The split is at half the full width, and the middle counts as SOUNDS: on a 100-wide switch,
    // x 50 selects sounds. A release left of the switch picks feel, and one right of it picks
    // sounds.
    selectMode (event.position.x >= (float) getWidth() / 2.0f ? Mode::sounds : Mode::feel);
}

bool SelectorModeToggle::performPress (bool)
{
    selectMode (mode == Mode::sounds ? Mode::feel : Mode::sounds);
    return true;
}

void SelectorModeToggle::selectMode (Mode newMode)
{
    if (newMode == mode)
        return;

    mode = newMode;
    repaint();

    if (onModeChanged != nullptr)
        onModeChanged (mode);
}

void SelectorModeToggle::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (Palette::borderStrong);

    const juce::Rectangle<int> inner { 2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0) };
    g.setColour (Palette::controlBackground);
    g.fillRect (inner);

    // Inside the 2-pixel border, an odd inner width gives the spare column to SOUNDS: 97 splits
    // into 48 and 49. The divider then covers the first two columns of the sounds half.
    const auto feelSegment = inner.withWidth (inner.getWidth() / 2);
    const auto soundsSegment = inner.withLeft (feelSegment.getRight());

    const auto paintSegment = [&g] (juce::Rectangle<int> segment, const juce::String& text, bool selected)
    {
        g.setColour (selected ? Palette::selectedFill : Palette::controlBackground);
        g.fillRect (segment);
        UiHelpers::drawText (g, text, segment.toFloat(),
                             { 11.5f, selected ? Palette::textPrimary : Palette::textSecondary,
                               juce::Justification::centred, 1 }, 1);
    };

    paintSegment (feelSegment, "FEEL", mode == Mode::feel);
    paintSegment (soundsSegment, "SOUNDS", mode == Mode::sounds);

    g.setColour (Palette::borderStrong);
    g.fillRect (2 + feelSegment.getWidth(), 0, 2, h);
}

} // namespace tandrel::ui
