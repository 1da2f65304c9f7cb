/*
 * A switch that keeps no state of its own. isOn asks the owner through read, and a press writes
 * the opposite state back and repaints. A mouse release presses only when it ends inside the
 * switch and has not been dragged. paint fills the box and picks its colours from the state it
 * reads.
 */
#include "ui/standalone/PracticeSwitch.h"

#include "ui/style/AppStyle.h"

namespace
{
    namespace Palette = AppStyle::Palette;
}

namespace tandrel::ui
{

PracticeSwitch::PracticeSwitch (const juce::String& title, const juce::String& captionToShow, std::function<bool()> readState,
                                std::function<void (bool)> writeState)
    : SwitchControl (title, Kind::toggle), caption (captionToShow), read (std::move (readState)), write (std::move (writeState))
{
}

bool PracticeSwitch::performPress (bool)
{
    // Toggles whatever the owner holds now, so the switch cannot drift from the owner's state. The
    // allLinked flag is not used.
    write (! read());
    repaint();
    return true;
}

void PracticeSwitch::mouseUp (const juce::MouseEvent& event)
{
    // A release outside the switch, or one after a drag, cancels the press. Alt is passed on to
    // press.
    if (isEnabled() && getLocalBounds().contains (event.getPosition()) && ! event.mouseWasDraggedSinceMouseDown())
        press (event.mods.isAltDown());
}

void PracticeSwitch::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    const auto on = isOn();
    g.setColour (on ? Palette::selectedFill : Palette::controlBackground);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (on ? Palette::borderStrong : Palette::borderSubtle);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    UiHelpers::drawText (g, caption, area.reduced (4.0f, 0.0f),
                         { AppStyle::smallTextHeight + 1.0f, on ? Palette::textPrimary : Palette::textSecondary, juce::Justification::centred, on ? 1 : 0 }, 1);
}

} // namespace tandrel::ui
