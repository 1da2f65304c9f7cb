#pragma once

#include "ui/controls/SettingValue.h"
#include "ui/controls/ValueControl.h"

#include <functional>

namespace tandrel::ui
{

namespace detail
{
    /** Holds a practice number's value ahead of the control that moves it, so that it exists first. */
    struct PracticeNumberValue
    {
        explicit PracticeNumberValue (SettingValue::Access access) : value (std::move (access)) {}
        SettingValue value;
    };
}

//==============================================================================
/**
    One number of the Standalone's practice tools (a trainer tempo, its step, a count of bars) as a
    small box: drag it up or down (a step per few pixels, Shift: the fine step), or, once Tab has
    brought the focus here, the arrow keys step it (Shift: finely), Page Up and Down ten steps, Home
    and End go to the ends and Delete to the default. A screen reader reads and sets it as a slider.
    Only values in its range, on its fine step, can be reached.
*/
class PracticeNumber : private detail::PracticeNumberValue,
                       public ValueControl
{
public:
    struct Range
    {
        float lowest = 0.0f;
        float highest = 1.0f;
        /** What a key or a few pixels of drag move it by, and the finest step (every value is on it). */
        float step = 1.0f;
        float fineStep = 1.0f;
        float defaultValue = 0.0f;
    };

    /** The value is read from and written to its owner, which keeps it. */
    PracticeNumber (const juce::String& title, Range, std::function<float()> read, std::function<void (float)> write);

    /** The value as it shows: "87.5", "100", "4". */
    static juce::String format (float value);

    void paint (juce::Graphics&) override;

    /** Pixels of vertical drag per step. */
    static constexpr float pixelsPerStep = 4.0f;

private:
    std::optional<float> valueForDrag (const juce::MouseEvent&) override;
    float roundKeyedValue (float keyed, bool fine) const override;

    const Range range;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PracticeNumber)
};

} // namespace tandrel::ui
