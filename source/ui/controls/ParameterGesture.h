#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tandrel::ui
{

//==============================================================================
/**
    The host gesture around a knob's edits of one parameter: opened on the press, closed on the
    release, and closed when the knob goes away mid-drag, because a host that closes the window
    then sends no release. A missing (null) parameter makes every call do nothing to the host.
*/
class ParameterGesture
{
public:
    explicit ParameterGesture (juce::AudioParameterFloat* parameterToEdit) noexcept : parameter (parameterToEdit) {}
    ~ParameterGesture() { end(); }

    /** Opens the gesture unless one is open already: hosts do not expect nested gestures. */
    void begin();
    void end();
    bool isOpen() const noexcept { return open; }

    /** Runs the edit inside the open gesture, or inside one of its own when none is open: the second
        press of a double-click has opened one already, and the reset belongs in it. */
    void editInsideAGesture (const std::function<void()>& edit);

    juce::AudioParameterFloat* getParameter() const noexcept { return parameter; }

private:
    juce::AudioParameterFloat* const parameter;
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (ParameterGesture)
};

} // namespace tandrel::ui
