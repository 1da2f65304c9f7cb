#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#if JucePlugin_Build_Standalone

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "ui/standalone/AudioOutputWatch.h"
#include "ui/standalone/StandaloneHeader.h"
#include "ui/standalone/StateFileDialogs.h"

#include <optional>

class ClickTrackEditor;

namespace tandrel::ui
{

//==============================================================================
/**
    The Standalone's window, made for a click track: the plug-in's output only. No input
    device is opened, so there is no feedback loop to warn about and no input to mute, and the
    title bar and the Options menu name Tandrel.

    The window owns what the Standalone shows above the editor's rows (the audio output line, the
    transport strip, the large count) and hands it to the editor; the strip keeps its tempo, meter
    and count-in, and the window size, in the application's settings. The audio device (ALSA or
    JACK) tells the editor its output latency, so that the beat shows when it is heard; with no
    device, or one that stops, the output line says so and the transport does not run.

    The window is never higher than the screen it is on, nor than 720 pixels at 100 %: past that
    the pattern grid takes compact cells, then scrolls.
*/
class StandaloneWindow : public juce::StandaloneFilterWindow,
                         private juce::ChangeListener
{
public:
    /** The application's name in the title bar and its settings (window place, audio device,
        plug-in state) in the given property set, which the caller keeps. */
    StandaloneWindow (const juce::String& applicationName, juce::PropertySet* settings);
    ~StandaloneWindow() override;

    /** The Options menu; the large count's item ticked while it shows. */
    static juce::PopupMenu createOptionsMenu (bool largeCountShown = true);

    /** The one channel layout the Standalone runs: no inputs, a stereo output. */
    static juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfiguration();

    /** Carries out an Options menu choice. */
    void handleOptionsMenuResult (int result);

    /** The audio settings: output device and channels only. */
    void showOutputSettingsDialog();

    /** The space bar reaches the transport even when no part of the window holds the keys. */
    bool keyPressed (const juce::KeyPress&) override;

    /** The highest the editor may be at 1x at a scale, for a window whose frame takes frameHeight
        on a screen whose free area is screenHeight high: 720 pixels at 100 % at most. */
    static int maximumEditorHeight (float scale, int frameHeight, int screenHeight) noexcept;

    StandaloneHeader* getHeader() const noexcept { return header.get(); }

    static constexpr short outputChannels = 2;
    /** The highest the window may be at 100 %: a laptop screen of 768 pixels, less its panel. */
    static constexpr int mostWindowHeightAtOneX = 720;

private:
    enum MenuItem
    {
        audioSettingsItem = 1,
        saveStateItem,
        loadStateItem,
        resetItem,
        largeCountItem
    };

    void buttonClicked (juce::Button*) override;
    void resized() override;
    void moved() override;
    /** Makes the header and the state dialogs for the processor, and hands the header and the
        application's settings to the editor (the processor and its editor are made anew by a reset). */
    void connectEditorToSettings();
    /** Shows the output in the header, and writes it as a diagnostic line when it changed. */
    void showOutput (const AudioOutputState&);
    /** The height the frame (title bar and borders) adds to the editor's. */
    int getFrameHeight();
    /** The free area of the screen the window is on. */
    juce::Rectangle<int> getScreenArea() const;
    /** The Tandrel window inside, when there is one. */
    ClickTrackEditor* getEditor() const;
    /** Tells the editor how late the audio device plays what the processor makes. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    AudioOutputWatch outputWatch { getDeviceManager() };
    std::unique_ptr<StandaloneHeader> header;
    std::unique_ptr<StateFileDialogs> stateFiles;
    juce::Rectangle<int> lastScreenArea;
    std::optional<AudioOutputState> lastOutputWritten;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};

} // namespace tandrel::ui

#endif
