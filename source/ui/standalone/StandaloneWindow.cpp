#include "ui/standalone/StandaloneWindow.h"

#if JucePlugin_Build_Standalone

#include "ui/style/AppStyle.h"
#include "ui/ClickTrackEditor.h"

namespace
{
    /** The file suffix of a saved Standalone state. */
    constexpr auto stateFileSuffix = "tandrelstate";
}

namespace tandrel::ui
{

StandaloneWindow::StandaloneWindow (const juce::String& applicationName, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (applicationName, AppStyle::Palette::canvasBackground, settings, false,
                                    {}, nullptr, channelConfiguration())
{
    getDeviceManager().addChangeListener (this);
    connectEditorToSettings();
}

StandaloneWindow::~StandaloneWindow()
{
    getDeviceManager().removeChangeListener (this);
}

void StandaloneWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto* processor = getAudioProcessor())
        if (auto* editor = dynamic_cast<ClickTrackEditor*> (processor->getActiveEditor()))
            if (auto* device = getDeviceManager().getCurrentAudioDevice())
                editor->setOutputLatencySamples (device->getOutputLatencyInSamples());
}

void StandaloneWindow::connectEditorToSettings()
{
    if (auto* processor = getAudioProcessor())
        if (auto* editor = dynamic_cast<ClickTrackEditor*> (processor->getActiveEditor()))
            editor->useStandaloneSettings (pluginHolder->settings.get());

    changeListenerCallback (nullptr);
}

bool StandaloneWindow::keyPressed (const juce::KeyPress& key)
{
    if (auto* editor = getEditor())
        return editor->keyPressed (key);

    return false;
}

ClickTrackEditor* StandaloneWindow::getEditor() const
{
    if (auto* processor = getAudioProcessor())
        return dynamic_cast<ClickTrackEditor*> (processor->getActiveEditor());

    return nullptr;
}

juce::Array<juce::StandalonePluginHolder::PluginInOuts> StandaloneWindow::channelConfiguration()
{
    // With no input in the layout the framework opens no input device, and so sees no
    // feedback loop to warn about.
    return { juce::StandalonePluginHolder::PluginInOuts { 0, outputChannels } };
}

juce::PopupMenu StandaloneWindow::createOptionsMenu (bool largeCountShown)
{
    juce::PopupMenu menu;
    menu.addItem (audioSettingsItem, "Tandrel Audio Output...");
    menu.addItem (largeCountItem, "Tandrel Large Count", true, largeCountShown);
    menu.addSeparator();
    menu.addItem (saveStateItem, "Save Tandrel Settings...");
    menu.addItem (loadStateItem, "Load Tandrel Settings...");
    menu.addSeparator();
    menu.addItem (resetItem, "Reset Tandrel to Its Defaults");
    return menu;
}

void StandaloneWindow::handleOptionsMenuResult (int result)
{
    switch (result)
    {
        case audioSettingsItem: showOutputSettingsDialog(); break;
        case saveStateItem:     pluginHolder->askUserToSaveState (stateFileSuffix); break;
        case loadStateItem:     pluginHolder->askUserToLoadState (stateFileSuffix); break;
        case resetItem:         resetToDefaultState(); connectEditorToSettings(); break;
        case largeCountItem:
            if (auto* editor = getEditor())
                editor->setLargeCountVisible (! editor->isLargeCountVisible());
            break;
        default:                break;
    }
}

void StandaloneWindow::buttonClicked (juce::Button*)
{
    juce::Component::SafePointer<StandaloneWindow> window (this);

    auto* editor = getEditor();
    createOptionsMenu (editor == nullptr || editor->isLargeCountVisible()).showMenuAsync (juce::PopupMenu::Options(), [window] (int result)
    {
        if (auto* w = window.getComponent())
            w->handleOptionsMenuResult (result);
    });
}

void StandaloneWindow::showOutputSettingsDialog()
{
    // The framework's dialog offers the plug-in's input bus as well; a click track plays
    // out only, so this one lists output devices and channels alone.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (getDeviceManager(), 0, 0, 1, outputChannels,
                                                                         false, false, true, false);
    selector->setSize (500, 400);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (selector.release());
    options.dialogTitle = "Tandrel Audio Output";
    options.dialogBackgroundColour = AppStyle::Palette::canvasBackground;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
}

#endif

} // namespace tandrel::ui
