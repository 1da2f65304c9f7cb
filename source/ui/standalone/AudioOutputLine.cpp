/*
 * Shows an AudioOutputState as one line of text, with a settings button at its right edge. show
 * keeps a new state only when it differs from the current one, updates the accessible description
 * and repaints. paint draws the state's text, on a filled band with white text whenever the output
 * is not playing. The button forwards its clicks to onSettingsRequested.
 */
#include "ui/standalone/AudioOutputLine.h"

#include "ui/controls/ClickOnlyButton.h"
#include "ui/style/AppStyle.h"

namespace
{
    namespace Palette = AppStyle::Palette;

    constexpr float textHeight = 13.0f;
    constexpr int gapBeforeButton = 8;
}

namespace tandrel::ui
{

AudioOutputLine::AudioOutputLine()
{
    styleClickOnlyButton (settingsButton);
    settingsButton.setTooltip ("Choose the audio output device, its sample rate and its buffer size");
    settingsButton.onClick = [this]
    {
        if (onSettingsRequested != nullptr)
            onSettingsRequested();
    };
    addAndMakeVisible (settingsButton);

    setTitle ("Audio output");
    // The line itself ignores clicks, but its children still get them, so the button stays live.
    setInterceptsMouseClicks (false, true);
}

AudioOutputLine::~AudioOutputLine() = default;

void AudioOutputLine::show (const AudioOutputState& state)
{
    // An equal state returns early, so repeated calls with an unchanged state cost no repaint.
    if (state == shown)
        return;

    shown = state;
    setDescription (shown.describe());
    repaint();
}

juce::Rectangle<float> AudioOutputLine::getTextArea() const
{
    // Drops the button's 118 px and an 8 px gap, then insets 8 px on each side. A 400 px line gets
    // text from x 8 to x 266.
    return getLocalBounds().withTrimmedRight (buttonWidth + gapBeforeButton).toFloat().reduced (8.0f, 0.0f);
}

void AudioOutputLine::paint (juce::Graphics& g)
{
    const auto problem = ! shown.isPlaying();

    // A problem is a lit band the width of the line: the one thing on the window that is wrong.
    if (problem)
    {
        g.setColour (Palette::mutedFill);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    }

    UiHelpers::drawText (g, shown.describe(), getTextArea(),
                         { textHeight, problem ? juce::Colours::white : Palette::textSecondary,
                           juce::Justification::centredLeft, problem ? 1 : 0 }, 1);
}

void AudioOutputLine::resized()
{
    // The button takes the rightmost buttonWidth pixels, inset 1 px at top and bottom.
    settingsButton.setBounds (getLocalBounds().removeFromRight (buttonWidth).reduced (0, 1));
}

} // namespace tandrel::ui
