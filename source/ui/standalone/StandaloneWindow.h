#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#if JucePlugin_Build_Standalone

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

class ClickTrackEditor;

namespace tandrel::ui
{

//==============================================================================
/**
    The Standalone's window, made for a click track: the plug-in's output only. No input
    device is opened, so there is no feedback loop to warn about and no input to mute, and the
    title bar and the Options menu name Tandrel. The editor shows the Standalone's transport strip,
    which keeps its tempo, meter and count-in, and the window size, in the application's settings,
    and the large bar and beat count, switched in the Options menu. The audio device (ALSA or JACK)
    tells the editor its output latency, so that the beat shows when it is heard.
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

    static constexpr short outputChannels = 2;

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
    /** Hands the application's settings to the editor (made anew by a reset). */
    void connectEditorToSettings();
    /** The Tandrel window inside, when there is one. */
    ClickTrackEditor* getEditor() const;
    /** Tells the editor how late the audio device plays what the processor makes. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};

#endif

} // namespace tandrel::ui
