#pragma once

#include "ui/controls/SwitchControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace tandrel::ui
{

//==============================================================================
/**
    A role's mute. Its volume strip draws its face and passes it the strip's clicks on it, so
    this component takes no mouse itself: it is what the keys and a screen reader reach. A press
    toggles the role's mute; with Alt every role takes the new state, each inside a gesture of
    its own, and only the roles whose state differs are written.
*/
class MuteButton : public SwitchControl
{
public:
    MuteButton (juce::AudioParameterBool& mute, std::vector<juce::AudioParameterBool*> otherRolesMutes,
                const juce::String& roleName);

    juce::String getStateText() const override;
    juce::StringArray getStateNames() const override;
    bool isOn() const override;

private:
    bool performPress (bool allLinked) override;

    juce::AudioParameterBool& mute;
    std::vector<juce::AudioParameterBool*> otherMutes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MuteButton)
};

} // namespace tandrel::ui
