#include "ui/controls/ParameterValue.h"

#include "ui/controls/ParameterEdits.h"

namespace tandrel::ui
{

ParameterValue::ParameterValue (juce::AudioParameterFloat& parameterToMove, float defaultValueToUse)
    : parameter (parameterToMove), defaultValue (defaultValueToUse)
{
}

ParameterValue::~ParameterValue()
{
    endEdit();
}

float ParameterValue::get() const
{
    return clamp (parameter.get());
}

juce::Range<float> ParameterValue::getRange() const
{
    return { parameter.range.start, parameter.range.end };
}

juce::String ParameterValue::getText() const
{
    return parameter.getCurrentValueAsText();
}

std::optional<float> ParameterValue::parse (const juce::String& text) const
{
    // A text with no number names no value, unless it is the silence of a level ("-inf dB").
    if (! text.trim().containsAnyOf (juce::String ("0123456789") + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) + "iI"))
        return std::nullopt;

    // The parameter reads its own text ("-6.0 dB"), so what a screen reader shows can be typed back.
    const auto& asHostSeesIt = static_cast<const juce::AudioProcessorParameter&> (parameter);
    return parameter.convertFrom0to1 (asHostSeesIt.getValueForText (text.trim()));
}

bool ParameterValue::set (float newValue)
{
    return writeParameterValue (&parameter, clamp (newValue));
}

void ParameterValue::beginEdit()
{
    if (std::exchange (gestureOpen, true))
        return;

    parameter.beginChangeGesture();
}

void ParameterValue::endEdit()
{
    if (! std::exchange (gestureOpen, false))
        return;

    parameter.endChangeGesture();
}

} // namespace tandrel::ui
