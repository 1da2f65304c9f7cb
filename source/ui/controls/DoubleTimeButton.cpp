/*
 * Keeps the double-time switch's shown state in step with the stored request and the audio thread.
 * showEngineState folds the stored setting, the snapshot's active flag and the host transport into
 * requested, active and pending. While a switch waits, it also advances the rim's pulse by the
 * real time since the previous call, then repaints. A press re-reads a fresh snapshot, does
 * nothing while a live switch is already waiting, and otherwise flips the stored request and tells
 * the host. paint fills the face and writes ON or OFF from active, not requested, so the face
 * changes only when the audio thread has switched.
 */
#include "ui/controls/DoubleTimeButton.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/controls/DoubleTimeStatus.h"
#include "ui/style/FooterControlPainting.h"
#include "ui/style/LevelControlsLayout.h"
#include "ui/controls/ParameterEdits.h"

namespace tandrel::ui
{

//==============================================================================
DoubleTimeButton::DoubleTimeButton (ClickTrackProcessor& p)
    : SwitchControl ("Double time", Kind::toggle), processor (p)
{
    setName ("2X time");
    setTooltip ("Double time: twice the clicks. While the host plays, it switches at the next bar line.");
    // Refreshes and presses both read through this function, so replacing it feeds every decision
    // the same snapshots.
    readEngineSnapshot = [&p] { return p.readEngineSnapshot(); };
    // Reading once here lets the first paint show the stored request instead of the member
    // defaults.
    refreshFromProcessor();
}

void DoubleTimeButton::refreshFromProcessor()
{
    showEngineState (readEngineSnapshot());
}

void DoubleTimeButton::showEngineState (const tandrel::EngineSnapshot& snapshot)
{
    const auto status = tandrel::ui::computeDoubleTimeStatus (processor.getSettings().getDoubleTimeEnabled(),
                                                              snapshot.doubleTimeActive, snapshot.transport);
    const auto nowMs = juce::Time::getMillisecondCounterHiRes();

    // The phase carries on only while the same pending switch is still waiting; any new wait
    // starts at phase 0, where the rim is at its dimmest.
    const auto keepsPulsing = pending && status.pending && requested == status.requested;
    const auto newPhase = keepsPulsing ? tandrel::ui::advancePulsePhase (pulsePhase, nowMs - lastRefreshMs,
                                                                         status.clicksPerMinute)
                                       : 0.0;

    // A tempo change alone also counts as a change.
    const auto changed = status.requested != requested || status.active != active || status.pending != pending
                      || status.clicksPerMinute != clicksPerMinute;

    requested = status.requested;
    active = status.active;
    pending = status.pending;
    clicksPerMinute = status.clicksPerMinute;
    pulsePhase = newPhase;
    lastRefreshMs = nowMs;

    // A disabled JUCE component receives no mouse or key events, so no second switch can be asked
    // for until the bar line.
    setEnabled (! pending);

    // While pending, every call repaints so the pulse moves even when nothing else changed.
    if (changed || pending)
        repaint();
}

void DoubleTimeButton::mouseUp (const juce::MouseEvent& event)
{
    // Only a left-button release presses; Alt is passed on, but performPress ignores that
    // argument.
    if (event.mods.isLeftButtonDown())
        press (event.mods.isAltDown());
}

bool DoubleTimeButton::performPress (bool)
{
    // The button may not have been refreshed since the audio thread last moved on: decide on
    // what holds now, so a press never stacks a second switch onto one that waits for its bar.
    const auto snapshot = readEngineSnapshot();

    // With a live host, a stored request that differs from what the audio thread plays means a
    // switch is already waiting, so the press returns false and changes nothing. Without a live
    // host the request flips at once.
    if (tandrel::ui::isTransportLive (snapshot.transport)
        && processor.getSettings().getDoubleTimeEnabled() != snapshot.doubleTimeActive)
        return false;

    processor.getSettings().setDoubleTimeEnabled (! processor.getSettings().getDoubleTimeEnabled());
    // The host is told only after the setting has changed, then the button refreshes at once
    // rather than waiting for the next frame.
    tandrel::ui::tellHostSavedStateChanged (processor);
    refreshFromProcessor();
    return true;
}

juce::String DoubleTimeButton::getStateText() const
{
    const auto state = juce::String (requested ? "On" : "Off");
    // e.g. "On, from the next bar line".
    return pending ? state + ", from the next bar line" : state;
}

void DoubleTimeButton::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto face = tandrel::ui::footerKnobFace (getWidth(), getHeight());

    UiHelpers::CircularControlStyle style;
    style.fillTop = active ? Palette::doubleTimeEnabledTop : Palette::doubleTimeDisabledTop;
    style.fillBottom = active ? Palette::selectedFill : Palette::doubleTimeDisabledBottom;
    style.outerBorder = Palette::doubleTimeBorder;
    style.innerBorder = Palette::controlHighlight;
    style.outerBorderThickness = 1.4f;
    style.innerBorderInset = 1.7f;
    style.innerBorderThickness = 0.8f;

    if (pending)
    {
        // The pulse runs 0 to 1 and back over one phase: at phase 0.5 the border is 60% of the way
        // to the warm colour and 2.0 thick; at phase 0 it is 15% and 1.7.
        const auto pulse = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * pulsePhase));
        style.outerBorder = Palette::doubleTimeBorder.interpolatedWith (juce::Colour ((juce::uint8) 255, (juce::uint8) 220, (juce::uint8) 110),
                                                                        0.15f + 0.45f * pulse);
        style.outerBorderThickness = 1.7f + 0.3f * pulse;
    }

    UiHelpers::drawCircularControlShell (g, face, style);
    UiHelpers::drawText (g, active ? "ON" : "OFF", face,
                         { AppStyle::smallTextHeight, Palette::textPrimary.withAlpha ((juce::uint8) 0xEB), juce::Justification::centred, juce::Font::bold }, 1);
    drawFooterCaption (g, "2X TIME", getLocalBounds(), Palette::footerLabel);
}

} // namespace tandrel::ui
