#pragma once

#include "ui/controls/ControlledValue.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tandrel::ui
{

//==============================================================================
/**
    A host parameter as a control's value: edits are the host's change gestures, writes are
    sent only when the parameter would hold something new, and the text is the parameter's own.
    A gesture still open when the value goes away is closed, because a host that closes the
    window mid-drag sends no release, and an open gesture would keep the parameter in touch
    mode for the rest of the session.
*/
class ParameterValue : public ControlledValue
{
public:
    ParameterValue (juce::AudioParameterFloat& parameterToMove, float defaultValue);
    ~ParameterValue() override;

    float get() const override;
    juce::Range<float> getRange() const override;
    float getDefault() const override { return defaultValue; }
    juce::String getText() const override;
    std::optional<float> parse (const juce::String& text) const override;
    bool set (float newValue) override;
    void beginEdit() override;
    void endEdit() override;
    bool isEditing() const override { return gestureOpen; }

    juce::AudioParameterFloat& getParameter() const noexcept { return parameter; }

private:
    juce::AudioParameterFloat& parameter;
    const float defaultValue;
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterValue)
};

} // namespace tandrel::ui
