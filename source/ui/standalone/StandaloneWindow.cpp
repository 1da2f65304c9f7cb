/*
 * Wraps the framework's standalone window around a click-track processor that plays out only, and
 * adds a header above the editor, Save and Load dialogs for the plug-in's state, and its own
 * Options menu. connectEditorToSettings builds the header and the dialogs for the current
 * processor. It runs again after a reset, because the reset makes a new processor that both of
 * them would otherwise outlive, so they are dropped before the reset runs. Device change messages
 * and the output watch feed the editor's latency and the header's output line. The window's height
 * is capped by a limit function handed to the editor, which weighs the frame against the free
 * screen area, and resized and moved keep the window fitted to its screen.
 */
#include "ui/standalone/StandaloneWindow.h"

#if JucePlugin_Build_Standalone

#include "ui/style/AppStyle.h"
#include "ui/ClickTrackEditor.h"
#include "ui/DiagnosticLines.h"

#include "engine/plugin/ClickTrackProcessor.h"

#include <cmath>

namespace tandrel::ui
{

StandaloneWindow::StandaloneWindow (const juce::String& applicationName, juce::PropertySet* settings)
    : juce::StandaloneFilterWindow (applicationName, AppStyle::Palette::canvasBackground, settings, false,
                                    {}, nullptr, channelConfiguration())
{
    // Each change of device refreshes the editor's latency through changeListenerCallback; the
    // destructor removes this listener again.
    getDeviceManager().addChangeListener (this);
    // Set before connectEditorToSettings, which refreshes the watch and reads its state.
    outputWatch.onChange = [this] (const AudioOutputState& state) { showOutput (state); };
    connectEditorToSettings();
}

StandaloneWindow::~StandaloneWindow()
{
    getDeviceManager().removeChangeListener (this);
    // Released in the body, after the listener is gone and while everything the base window owns
    // still exists; the dialogs go first, then the header.
    stateFiles = nullptr;
    header = nullptr;
}

void StandaloneWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // With no editor yet, or no open device, the editor's latency is left as it was.
    if (auto* editor = getEditor())
        if (auto* device = getDeviceManager().getCurrentAudioDevice())
            editor->setOutputLatencySamples (device->getOutputLatencyInSamples());
}

void StandaloneWindow::connectEditorToSettings()
{
    // Only this processor type has the standalone transport; with any other, the window keeps no
    // header and no dialogs.
    auto* processor = dynamic_cast<ClickTrackProcessor*> (getAudioProcessor());

    if (processor == nullptr)
        return;

    // The old header drove the old processor's transport: it goes before anything else is made.
    header = nullptr;
    header = std::make_unique<StandaloneHeader> (processor->getStandaloneTransport());
    header->onAudioSettingsRequested = [this] { showOutputSettingsDialog(); };
    // The dialogs save and load this processor's state and remember the last file in the holder's
    // settings.
    stateFiles = std::make_unique<StateFileDialogs> (*processor, pluginHolder->settings.get());

    if (auto* editor = getEditor())
    {
        header->attachTo (*editor, pluginHolder->settings.get());
        // The editor asks again at each scale. For example, at scale 1.5 with a 30-pixel frame on
        // a 1050-pixel free area, the window may be min(1050, 1080) = 1050 high, so the editor
        // gets (1050 − 30) / 1.5 = 680.
        editor->setHeightLimit ([this] (float scale)
        {
            return maximumEditorHeight (scale, getFrameHeight(), getScreenArea().getHeight());
        });
    }
    else
    {
        // Without an editor, the header still reads the settings, so its preferences are in place.
        header->useSettings (pluginHolder->settings.get());
    }

    // The output line and the latency are pushed at once, so a new header does not wait for the
    // next device change to show them.
    outputWatch.refresh();
    showOutput (outputWatch.getState());
    changeListenerCallback (nullptr);
}

void StandaloneWindow::showOutput (const AudioOutputState& state)
{
    if (header == nullptr)
        return;

    header->showOutput (state);

    // Starts empty, so the first state is always written; a repeat of the same state is not.
    if (lastOutputWritten != state)
    {
        lastOutputWritten = state;
        writeDiagnosticLine ("Tandrel audio output: " + state.describe());
    }
}

int StandaloneWindow::maximumEditorHeight (float scale, int frameHeight, int screenHeight) noexcept
{
    // A zero, negative, NaN or infinite scale counts as 1, so the division below never divides by
    // zero.
    if (! (scale > 0.0f) || ! std::isfinite (scale))
        scale = 1.0f;

    const auto windowHeight = juce::jmin (screenHeight, juce::roundToInt ((float) mostWindowHeightAtOneX * scale));
    // At scale 1 with a 40-pixel frame on a 1000-pixel area: min(1000, 720) = 720, giving 680. At
    // scale 2 on a 900-pixel area: min(900, 1440) = 900, giving (900 − 40) / 2 = 430.
    return (int) std::floor ((float) (windowHeight - frameHeight) / scale);
}

int StandaloneWindow::getFrameHeight()
{
    auto frame = getContentComponentBorder().getTopAndBottom();

    // The native frame is added only while the window has a peer that reports one.
    if (auto* peer = getPeer())
        if (const auto nativeFrame = peer->getFrameSizeIfPresent())
            frame += nativeFrame->getTopAndBottom();

    return frame;
}

juce::Rectangle<int> StandaloneWindow::getScreenArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();

    if (const auto* display = displays.getDisplayForRect (getScreenBounds()))
        return display->userArea;

    if (const auto* primary = displays.getPrimaryDisplay())
        return primary->userArea;

    // With no display at all, a very large area leaves the height limited by the 720-pixel cap
    // alone.
    return { 0, 0, 1 << 16, 1 << 16 };
}

void StandaloneWindow::resized()
{
    juce::StandaloneFilterWindow::resized();

    // A window that grew keeps its bottom on the screen: it moves up as far as the screen allows.
    const auto area = getScreenArea();

    // A window 800 high at y 400 on an area whose bottom is 1040 ends at 1200, so it moves to y
    // 240; a window taller than the area goes to the area's top.
    if (isOnDesktop() && getBottom() > area.getBottom())
        setTopLeftPosition (getX(), juce::jmax (area.getY(), area.getBottom() - getHeight()));
}

void StandaloneWindow::moved()
{
    juce::StandaloneFilterWindow::moved();

    // On another screen the window may be allowed a different height.
    const auto area = getScreenArea();

    // The editor's size is refreshed only when the screen area changes, as when the window crosses
    // to another display.
    if (area != lastScreenArea)
    {
        lastScreenArea = area;

        if (auto* editor = getEditor())
            editor->refreshSize();
    }
}

bool StandaloneWindow::keyPressed (const juce::KeyPress& key)
{
    // The header gets the keys only while it is on screen; otherwise false leaves them to the
    // framework.
    if (header != nullptr && header->isShowing())
        return header->keyPressed (key);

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
    // Item numbers come from MenuItem and start at 1, so a dismissed menu's 0 falls to the default
    // case.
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
        case saveStateItem:     if (stateFiles != nullptr) stateFiles->askToSave(); break;
        case loadStateItem:     if (stateFiles != nullptr) stateFiles->askToLoad(); break;
        case resetItem:
            // The header and the dialogs hold on to the processor the reset replaces.
            stateFiles = nullptr;
            header = nullptr;
            resetToDefaultState();
            // Builds a header and dialogs for the processor and editor the reset made.
            connectEditorToSettings();
            break;
        case largeCountItem:
            if (header != nullptr)
                header->setLargeCountShown (! header->isLargeCountShown());
            break;
        default:                break;
    }
}

void StandaloneWindow::buttonClicked (juce::Button*)
{
    // The menu answers later; if the window is deleted by then, the pointer is null and the choice
    // is dropped.
    juce::Component::SafePointer<StandaloneWindow> window (this);

    // With no header the large-count item shows ticked, matching the header's default of shown.
    createOptionsMenu (header == nullptr || header->isLargeCountShown()).showMenuAsync (juce::PopupMenu::Options(), [window] (int result)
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
    // The dialog takes ownership of the selector. The selector allows no inputs, one or two
    // outputs shown as stereo pairs, and no MIDI.
    options.content.setOwned (selector.release());
    options.dialogTitle = "Tandrel Audio Output";
    options.dialogBackgroundColour = AppStyle::Palette::canvasBackground;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // Returns at once; the dialog lives on its own until closed.
    options.launchAsync();
}

} // namespace tandrel::ui

#endif
