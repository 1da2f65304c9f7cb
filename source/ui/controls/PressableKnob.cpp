/*
 * Runs a 33 ms timer while the knob is pressed and ends the press after three ticks in a row with
 * no button down, about 99 ms, so a release that a host never delivers still ends it.
 */
#include "ui/controls/PressableKnob.h"

#include "ui/controls/ParameterEdits.h"

namespace tandrel::ui
{

namespace
{
    constexpr int pressTimerMs = 33;
    constexpr int idleTicksBeforeRelease = 3;
}

PressableKnob::~PressableKnob()
{
    stopTimer();
}

void PressableKnob::beginPress()
{
    showValue = true;
    idleTicks = 0;
    startTimer (pressTimerMs);
    repaint();
}

void PressableKnob::endPress()
{
    // The timer stops first so that no tick can end the press a second time, and pressEnded runs
    // before the pointer is shown again.
    stopTimer();
    pressEnded();
    showValue = false;
    repaint();
}

void PressableKnob::mouseUp (const juce::MouseEvent&)
{
    endPress();
}

void PressableKnob::mouseExit (const juce::MouseEvent&)
{
    if (! isAnyMouseButtonDownNow())
        endPress();
}

void PressableKnob::timerCallback()
{
    if (isAnyMouseButtonDownNow())
    {
        idleTicks = 0;
        return;
    }

    if (++idleTicks >= idleTicksBeforeRelease)
        endPress();
}

void PressableKnob::notifyChange()
{
    if (onChange != nullptr)
        onChange();

    repaint();
}

} // namespace tandrel::ui
