/*
 * A toggle that flips one role's mute parameter, or every linked role's, wrapping the writes in
 * host gestures.
 */
#include "ui/controls/MuteButton.h"

#include "ui/controls/ParameterEdits.h"

namespace tandrel::ui
{

MuteButton::MuteButton (juce::AudioParameterBool& muteToToggle, std::vector<juce::AudioParameterBool*> otherRolesMutes,
                        const juce::String& roleName)
    : SwitchControl (roleName + " mute", Kind::toggle), mute (muteToToggle), otherMutes (std::move (otherRolesMutes))
{
    // Neither the button nor its children take mouse clicks.
    setInterceptsMouseClicks (false, false);
}

juce::String MuteButton::getStateText() const
{
    return mute.getCurrentValueAsText();
}

juce::StringArray MuteButton::getStateNames() const
{
    const auto& asHostSeesIt = static_cast<const juce::AudioProcessorParameter&> (mute);
    // The state names are the parameter's own texts for off (0) and on (1).
    return { asHostSeesIt.getText (0.0f, 0), asHostSeesIt.getText (1.0f, 0) };
}

bool MuteButton::isOn() const
{
    return isMuted (&mute);
}

bool MuteButton::performPress (bool allLinked)
{
    // The new state comes from this role alone, so linked roles all take it rather than each
    // flipping.
    const auto muted = ! isMuted (&mute);

    std::vector<juce::AudioParameterBool*> targets { &mute };

    if (allLinked)
        targets.insert (targets.end(), otherMutes.begin(), otherMutes.end());

    // Every gesture begins before any write and ends after all of them, so the host sees the
    // linked edits together.
    for (auto* target : targets)
        beginGesture (target);

    for (auto* target : targets)
        writeMuteState (target, muted);

    for (auto* target : targets)
        endGesture (target);

    return true;
}

} // namespace tandrel::ui
