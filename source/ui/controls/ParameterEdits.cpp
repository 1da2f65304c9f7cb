#include "ui/controls/ParameterEdits.h"

#include <cmath>
#include <limits>

namespace tandrel::ui
{

void beginGesture (juce::AudioProcessorParameter* parameter)
{
    if (parameter != nullptr)
        parameter->beginChangeGesture();
}

void endGesture (juce::AudioProcessorParameter* parameter)
{
    if (parameter != nullptr)
        parameter->endChangeGesture();
}

bool approximatelyEqualValues (float a, float b) noexcept
{
    if (a == b)
        return true;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min()
        || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}

bool writeParameterValue (juce::AudioParameterFloat* parameter, float newValue)
{
    if (parameter == nullptr)
        return false;

    // Compare what the parameter would hold, so a drag inside one step of a stepped range
    // does not send the host the same value again and again.
    const auto normalised = parameter->convertTo0to1 (newValue);

    if (approximatelyEqualValues (parameter->convertFrom0to1 (normalised), parameter->get()))
        return false;

    parameter->setValueNotifyingHost (normalised);
    return true;
}

bool isMuted (const juce::AudioParameterBool* parameter) noexcept
{
    return parameter != nullptr && parameter->get();
}

bool writeMuteState (juce::AudioParameterBool* parameter, bool muted)
{
    if (parameter == nullptr || isMuted (parameter) == muted)
        return false;

    parameter->setValueNotifyingHost (muted ? 1.0f : 0.0f);
    return true;
}

void tellHostSavedStateChanged (juce::AudioProcessor& processor)
{
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

bool isAnyMouseButtonDownNow()
{
    // With no display at all (a headless run) there is no system pointer to ask.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();

    return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
}

} // namespace tandrel::ui
