#pragma once

#include "ui/standalone/AudioOutputWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    One line at the top of the Standalone's window: the device the click plays on, or, lit as a
    warning, that it plays on none and why, with a button that opens the audio settings either way.
*/
class AudioOutputLine : public juce::Component
{
public:
    AudioOutputLine();
    ~AudioOutputLine() override;

    void show (const AudioOutputState&);
    const AudioOutputState& getShownState() const noexcept { return shown; }
    /** The text of the line as shown. */
    juce::String getText() const                           { return shown.describe(); }

    /** Called when the button is pressed. */
    std::function<void()> onSettingsRequested;

    juce::TextButton& getSettingsButton() noexcept         { return settingsButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Height of the line at 1x, and its button's width. */
    static constexpr int height = 24;
    static constexpr int buttonWidth = 118;

private:
    juce::Rectangle<float> getTextArea() const;

    AudioOutputState shown;
    juce::TextButton settingsButton { juce::String::fromUTF8 ("Audio Settings\xe2\x80\xa6") };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutputLine)
};

} // namespace tandrel::ui
