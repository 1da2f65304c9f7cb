/*
 * Holds its value in the detail::PracticeNumberValue base, which is built before ValueControl so
 * the control can be handed a value that already exists. Each write goes to the owner through the
 * write callback and then repaints. Drags and keys are turned into values on the range's steps.
 * The key steps are kept as fractions of the range's span.
 */
#include "ui/standalone/PracticeNumber.h"

#include "ui/style/AppStyle.h"

#include <cmath>

namespace
{
    namespace Palette = AppStyle::Palette;

    constexpr float numberTextHeight = 14.0f;
}

namespace tandrel::ui
{

PracticeNumber::PracticeNumber (const juce::String& title, Range rangeToUse, std::function<float()> read, std::function<void (float)> write)
    : detail::PracticeNumberValue ({ std::move (read),
                                     [this, write = std::move (write)] (float newValue)
                                     {
                                         // Compared before write runs, so the result says whether
                                         // the new value differs from the one held before the
                                         // owner was told.
                                         const auto changed = newValue != value.get();
                                         write (newValue);
                                         repaint();
                                         return changed;
                                     },
                                     [] (float newValue) { return format (newValue); },
                                     nullptr,
                                     { rangeToUse.lowest, rangeToUse.highest },
                                     rangeToUse.defaultValue,
                                     rangeToUse.fineStep }),
      ValueControl (value, title),
      range (rangeToUse)
{
    // The span is at least one fine step, so a range whose ends are equal never divides by zero.
    // For example, 1 to 16 gives a span of 15.
    const auto travel = juce::jmax (range.fineStep, range.highest - range.lowest);
    // Normal, fine and page steps as fractions of the span. With a span of 15 and steps of 1,
    // these are 1/15, 1/15 and 10/15.
    keySteps = { range.step / travel, range.fineStep / travel, 10.0f * range.step / travel };
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

juce::String PracticeNumber::format (float value)
{
    // Rounds to tenths and drops ".0" on whole numbers. For example, 87.5 gives 875, which is not
    // a multiple of 10, so "87.5" shows; 100 gives 1000, so "100" shows.
    const auto tenths = (int) std::lround (value * 10.0f);
    return tenths % 10 == 0 ? juce::String (tenths / 10) : juce::String (value, 1);
}

std::optional<float> PracticeNumber::valueForDrag (const juce::MouseEvent& event)
{
    const auto pixels = event.mouseDownPosition.y - event.position.y;

    // A press that has not moved two pixels is not yet a drag, so a click does not change the
    // value.
    if (! event.mouseWasDraggedSinceMouseDown() && std::abs (pixels) < 2.0f)
        return std::nullopt;

    const auto atPress = fromTravel (getTravelAtPress());
    const auto step = event.mods.isShiftDown() ? range.fineStep : range.step;
    // Upward movement is positive because screen y grows downward. For example, 10 pixels up gives
    // 10 / 4 = 2.5, which rounds to 3 steps above the value at the press.
    return atPress + std::round (pixels / pixelsPerStep) * step;
}

float PracticeNumber::roundKeyedValue (float keyed, bool fine) const
{
    const auto step = fine ? range.fineStep : range.step;
    // Snaps a keyed value to the step in use. For example, 87.34 becomes 87 with a step of 1, and
    // 87.3 with a fine step of 0.1.
    return std::round (keyed / step) * step;
}

void PracticeNumber::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (Palette::controlBackground);
    g.fillRoundedRectangle (area, 4.0f);
    // A stronger border marks the box while isShowingValue() holds.
    g.setColour (isShowingValue() ? Palette::borderStrong : Palette::borderSubtle);
    g.drawRoundedRectangle (area, 4.0f, 1.0f);
    UiHelpers::drawText (g, getControlledValue().getText(), area.reduced (2.0f, 0.0f),
                         { numberTextHeight, isEnabled() ? Palette::textPrimary : Palette::textMuted, juce::Justification::centred, 0 }, 1);
}

} // namespace tandrel::ui
