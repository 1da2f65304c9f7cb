/*
 * Text with no digit names nothing rather than reading as 0; any other text is read as a float and
 * clamped.
 */
#include "ui/controls/ControlledValue.h"

namespace tandrel::ui
{

std::optional<float> ControlledValue::parse (const juce::String& text) const
{
    const auto trimmed = text.trim();

    if (! trimmed.containsAnyOf ("0123456789"))
        return std::nullopt;

    return clamp (trimmed.getFloatValue());
}

} // namespace tandrel::ui
