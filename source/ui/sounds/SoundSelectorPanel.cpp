/*
 * Builds the per-role sound picker. For accent, normal and ghost it shows a sample menu and a
 * pitch knob, and it shows the feel panel in their place when the mode toggle leaves sounds mode.
 * A menu choice goes through handleSelection, which writes the role's sample choice and custom
 * flag into the processor's settings, tells the host when saved state changed, then resyncs every
 * menu and fires onChange. Importing happens in two steps: requestCustomSampleImport opens a
 * dialog through chooseFileToImport, and completeCustomSampleImport later decodes the chosen file
 * through createCustomSample and installs it. Each combo stores a signature of the menu it was
 * built for, so a refresh rebuilds a menu only when its custom sample changes.
 */
#include "ui/sounds/SoundSelectorPanel.h"

#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/CustomSampleFile.h"
#include "ui/style/AppStyle.h"
#include "ui/sounds/SampleImport.h"
#include "ui/sounds/SelectorPanelLayout.h"
#include <utility>

namespace
{
    namespace Palette = AppStyle::Palette;

    using SoundRole = ClickTrackProcessor::SoundRole;

    /** What an operation on all roles iterates, in this order. */
    constexpr std::array<SoundRole, 3> soundRoles { SoundRole::accent, SoundRole::normal, SoundRole::ghost };

    /** The first twelve built-in sounds are listed at the top; the rest are drums. */
    constexpr int topLevelSampleCount = 12;

    // Property key under which each combo keeps the signature of the menu it was last built for;
    // refreshSampleSelector compares against it to decide whether to rebuild.
    const juce::Identifier menuSignatureKey { "sampleMenuSignature" };

    /** The second line of every sound menu's tooltip. */
    const juce::String altChoiceHint { "Hold Alt while choosing to give all three sounds this one." };

    size_t indexOf (SoundRole role) noexcept
    {
        // The result indexes three-element per-role arrays and the settings' per-role slots, so
        // each role's underlying value must lie in 0 to 2.
        return (size_t) static_cast<int> (role);
    }

    bool isUsable (const ClickTrackProcessor::SamplePointer& sample) noexcept
    {
        // A sample counts only when it exists and holds at least one frame. A loaded sample with
        // an empty buffer is treated like no sample when the use-custom flag is set.
        return sample != nullptr && sample->buffer.getNumSamples() > 0;
    }

} // namespace

namespace
{
    /** Where the import dialog opens: the music folder, or the home folder on an account without
        one (a dialog given a missing folder offers the folder's name as the file to open). */
    juce::File importFolder()
    {
        const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
        return music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }
}

namespace tandrel::ui
{

//==============================================================================
SoundSelectorPanel::SoundSelectorPanel (ClickTrackProcessor& p, juce::LookAndFeel& editorLookAndFeel)
    : processor (p),
      lookAndFeel (editorLookAndFeel),
      pitches { makePitchValue (p, 0), makePitchValue (p, 1), makePitchValue (p, 2) },
      swing (makeSwingValue (p)),
      pocket (makePocketValue (p)),
      feelPanel (*swing, *pocket),
      accentPitchKnob (*pitches[0], { pitches[1].get(), pitches[2].get() }, "Accent", Palette::soundAccentOrange),
      normalPitchKnob (*pitches[1], { pitches[0].get(), pitches[2].get() }, "Normal", Palette::soundAccentGreen),
      ghostPitchKnob (*pitches[2], { pitches[0].get(), pitches[1].get() }, "Ghost", Palette::soundAccentBlue)
{
    // The chooser is kept in fileChooser so it outlives this call while it runs asynchronously; a
    // second import replaces it. The completion gets every URL result, and an empty array when the
    // dialog was cancelled.
    chooseFileToImport = [this] (const juce::String& title, const juce::File& initialDirectory,
                                 const juce::String& filePattern, ImportCompletion completion)
    {
        fileChooser = std::make_unique<juce::FileChooser> (title, initialDirectory, filePattern, true);
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [completion = std::move (completion)] (const juce::FileChooser& chooser)
                                  {
                                      completion (chooser.getURLResults());
                                  });
    };

    showWarning = [this] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK", this);
    };

    // Hands ownership of the reader to the processor. The processor fills result on success, or
    // returns a failed Result whose message becomes the warning text.
    createCustomSample = [] (std::unique_ptr<juce::AudioFormatReader> reader, const juce::String& fileName,
                             SamplePointer& result)
    {
        return ClickTrackProcessor::createCustomSampleFromReader (std::move (reader), fileName, nullptr, result);
    };

    // The feel panel is added hidden; applyMode at the end of the constructor decides which set is
    // visible.
    addAndMakeVisible (modeToggle);
    addChildComponent (feelPanel);

    // Each call also adds the combo as a child and builds its first menu from the processor's
    // state.
    configureSampleSelector (accentSelector, tandrel::getRoleTitle (SoundRole::accent), SoundRole::accent, tandrel::SubdivisionSound::accent);
    addAndMakeVisible (accentPitchKnob);
    configureSampleSelector (normalSelector, tandrel::getRoleTitle (SoundRole::normal), SoundRole::normal, tandrel::SubdivisionSound::normal);
    addAndMakeVisible (normalPitchKnob);
    configureSampleSelector (ghostSelector, tandrel::getRoleTitle (SoundRole::ghost), SoundRole::ghost, tandrel::SubdivisionSound::ghost);
    addAndMakeVisible (ghostPitchKnob);

    modeToggle.onModeChanged = [this] (Mode newMode) { applyMode (newMode); };
    feelPanel.onChange = [this] { notifyChanged(); };

    // Knob edits are reported through the same onChange as menu choices, so the owner handles both
    // alike.
    for (auto role : soundRoles)
        getPitchKnob (role).onChange = [this] { notifyChanged(); };

    // Tab reads the panel as it is laid out: the mode switch, then each role's menu and its knob.
    modeToggle.setExplicitFocusOrder (1);
    feelPanel.setExplicitFocusOrder (2);

    for (auto role : soundRoles)
    {
        // Menus get focus orders 3, 5 and 7, and knobs 4, 6 and 8. For example, normal has index
        // 1, which gives 2 + 2 + 1 = 5 for its menu and 6 for its knob.
        getSampleSelector (role).setExplicitFocusOrder (2 + 2 * (int) indexOf (role) + 1);
        getPitchKnob (role).setExplicitFocusOrder (2 + 2 * (int) indexOf (role) + 2);
    }

    // Applies the toggle's starting mode (visibility and layout), then aligns menus, selections
    // and tooltips with what the processor already holds.
    applyMode (modeToggle.getMode());
    refreshAfterSampleChange();
}

SoundSelectorPanel::~SoundSelectorPanel()
{
    // Each combo was pointed at the editor's look-and-feel in configureSampleSelector. Detaching
    // it here leaves no child still referring to that object once the panel goes.
    for (auto role : soundRoles)
        getSampleSelector (role).setLookAndFeel (nullptr);
}

SampleComboBox& SoundSelectorPanel::getSampleSelector (SoundRole role) noexcept
{
    // Only accent and normal return early; every other value falls through to the ghost control,
    // so a reference is always returned.
    switch (role)
    {
        case SoundRole::accent: return accentSelector;
        case SoundRole::normal: return normalSelector;
        case SoundRole::ghost:  break;
    }

    return ghostSelector;
}

PitchKnob& SoundSelectorPanel::getPitchKnob (SoundRole role) noexcept
{
    switch (role)
    {
        case SoundRole::accent: return accentPitchKnob;
        case SoundRole::normal: return normalPitchKnob;
        case SoundRole::ghost:  break;
    }

    return ghostPitchKnob;
}

//==============================================================================
void SoundSelectorPanel::resized()
{
    // Bounds are set for every child in both modes, hidden ones included; only the layout's flag
    // changes with the mode.
    const auto layout = tandrel::ui::computeSelectorPanelLayout (getWidth(), getHeight(), mode == Mode::sounds);

    modeToggle.setBounds (layout.modeToggle);
    feelPanel.setBounds (layout.feelPanel);

    for (auto role : soundRoles)
    {
        getSampleSelector (role).setBounds (layout.sampleMenus[indexOf (role)]);
        getPitchKnob (role).setBounds (layout.pitchKnobs[indexOf (role)]);
    }
}

void SoundSelectorPanel::applyMode (Mode newMode)
{
    mode = newMode;
    const auto showSounds = mode == Mode::sounds;

    for (auto role : soundRoles)
    {
        getSampleSelector (role).setVisible (showSounds);
        getPitchKnob (role).setVisible (showSounds);
    }

    feelPanel.setVisible (! showSounds);
    // Changing visibility does not lay children out again, so the layout for the new mode is
    // applied here.
    resized();
}

//==============================================================================
void SoundSelectorPanel::configureSampleSelector (SampleComboBox& combo, const juce::String& label,
                                                    SoundRole role, tandrel::SubdivisionSound sound)
{
    combo.setLookAndFeel (&lookAndFeel);

    combo.setTitle (label + " sound");
    combo.setDescription ("Choose the " + label.toLowerCase() + " sample");

    const auto colour = AppStyle::colourForSound (sound);
    combo.setColour (juce::ComboBox::backgroundColourId, Palette::controlBackground);
    combo.setColour (juce::ComboBox::outlineColourId, colour);
    combo.setColour (juce::ComboBox::textColourId, Palette::textPrimary);
    combo.setColour (juce::ComboBox::arrowColourId, colour);

    // The combo is captured by reference. That is sound only because every combo passed here is a
    // member of this panel and lives as long as the handler.
    combo.onChange = [this, &combo, role] { handleSelection (combo, role); };

    addAndMakeVisible (combo);
    refreshSampleSelector (combo, role);
}

void SoundSelectorPanel::refreshSampleSelector (SampleComboBox& combo, SoundRole role)
{
    const auto custom = processor.getCustomSample (role);
    const auto hasCustom = isUsable (custom);
    const auto customName = custom != nullptr ? custom->displayName : juce::String();
    // For example, a custom sample named Rim gives "custom:Rim" when its buffer has frames and
    // "bundled:Rim" when it is empty. Loading, replacing or emptying the sample therefore changes
    // the signature.
    const auto signature = juce::String (hasCustom ? "custom:" : "bundled:") + customName;
    const auto labels = tandrel::getBundledSampleChoiceLabels();

    // A new combo has no stored property. Since every signature starts with a prefix, the first
    // call always rebuilds.
    if (combo.getProperties()[menuSignatureKey].toString() != signature)
    {
        combo.clear (juce::dontSendNotification);

        // Ids are index + 1 because ComboBox reserves id 0 for no selection; bundled index 0
        // becomes id 1. An empty label among the first twelve leaves a gap in the ids.
        for (int i = 0; i < juce::jmin (topLevelSampleCount, labels.size()); ++i)
            if (labels[i].isNotEmpty())
                combo.addItem (labels[i].toUpperCase(), i + 1);

        juce::PopupMenu drums;

        // Labels from index 12 on go into the DRUMS submenu with the same index + 1 ids, so
        // handleSelection treats them by id like top-level items.
        for (int i = topLevelSampleCount; i < labels.size(); ++i)
            drums.addItem (i + 1, labels[i].toUpperCase());

        combo.addSeparator();
        combo.getRootMenu()->addSubMenu ("DRUMS", drums);

        if (hasCustom)
        {
            combo.addSeparator();

            // A custom sample with no display name still gets replace and remove entries, but no
            // item to select.
            if (customName.isNotEmpty())
                combo.addItem (customName.toUpperCase(), customSampleItemId);
        }

        combo.addSeparator();
        combo.addItem (hasCustom ? "REPLACE CUSTOM SAMPLE..." : "IMPORT CUSTOM SAMPLE...", importSampleItemId);

        if (hasCustom)
            combo.addItem ("REMOVE CUSTOM SAMPLE", removeSampleItemId);

        combo.getProperties().set (menuSignatureKey, signature);
    }

    // Selection and tooltip are updated on every call, rebuilt or not. Without notification,
    // setting them does not run handleSelection again.
    const auto usingCustom = processor.isUsingCustomSample (role);
    // The clamp keeps a stored choice inside the bundled range before it becomes an id. For
    // example, choice 3 selects id 4.
    const auto bundledIndex = tandrel::clampBundledChoice (processor.getSettings().getSampleChoice (indexOf (role)));
    combo.setSelectedId (usingCustom ? customSampleItemId : bundledIndex + 1, juce::dontSendNotification);

    // The tooltip names the custom file while it is in use, otherwise the bundled label. An index
    // past the label list gives no name line.
    const auto soundName = usingCustom && custom != nullptr ? custom->fileName
                         : bundledIndex < labels.size() ? labels[bundledIndex] : juce::String();
    combo.setTooltip (soundName + "\n" + altChoiceHint);
}

void SoundSelectorPanel::refreshAllSampleSelectors()
{
    for (auto role : soundRoles)
        refreshSampleSelector (getSampleSelector (role), role);
}

void SoundSelectorPanel::refreshAfterSampleChange()
{
    refreshAllSampleSelectors();

    for (auto role : soundRoles)
        getPitchKnob (role).repaint();

    feelPanel.repaint();
}

void SoundSelectorPanel::notifyHostOfSampleChange()
{
    // Flags a change to non-parameter state so the host sees the saved state change; no parameter
    // value moves.
    processor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

void SoundSelectorPanel::notifyChanged()
{
    if (onChange != nullptr)
        onChange();
}

//==============================================================================
void SoundSelectorPanel::handleSelection (SampleComboBox& combo, SoundRole role)
{
    const auto id = combo.getSelectedId();
    // Reads the combo's all-roles flag and clears it in the same step, so a later plain choice
    // does not inherit it.
    const auto allRoles = std::exchange (combo.applyToAllRoles, false);

    std::vector<SoundRole> targets;

    if (allRoles)
        targets.assign (soundRoles.begin(), soundRoles.end());
    else
        targets.push_back (role);

    // Ids 1 to bundledSampleCount map to index id - 1. The host is told per role, and only when
    // that role's sound really changes: picking the bundled item already in use sends nothing,
    // while leaving a custom sample does.
    if (id >= 1 && id <= tandrel::bundledSampleCount)
    {
        const auto index = id - 1;

        for (auto target : targets)
        {
            const auto r = indexOf (target);
            const auto wasUsingCustom = processor.isUsingCustomSample (target);
            const auto previous = tandrel::clampBundledChoice (processor.getSettings().getSampleChoice (r));
            processor.getSettings().setSampleChoice (r, index);
            processor.getSettings().setUseCustomSample (r, false);

            if (previous != index || wasUsingCustom)
                notifyHostOfSampleChange();
        }
    }
    else if (id == customSampleItemId)
    {
        // The source is always this role's own custom sample. Without one, nothing is changed and
        // only the refresh below runs.
        if (const auto source = processor.getCustomSample (role))
        {
            auto changed = false;

            for (auto target : targets)
            {
                const auto wasUsingCustom = processor.isUsingCustomSample (target);

                // Applied to all, the roles share the one object, which a saved project stores once.
                if (allRoles && processor.getCustomSample (target) != source)
                {
                    processor.setCustomSample (target, source);
                    changed = true;
                }

                // The flag follows the target's sample after the copy above, so a source with an
                // empty buffer leaves custom use off.
                processor.getSettings().setUseCustomSample (indexOf (target), isUsable (processor.getCustomSample (target)));

                if (! wasUsingCustom && processor.isUsingCustomSample (target))
                    changed = true;
            }

            // Runs once after all targets are updated, whether or not any sample was replaced.
            processor.collectRetiredSamples();

            if (changed)
                notifyHostOfSampleChange();
        }
    }
    else if (id == removeSampleItemId)
    {
        auto changed = false;

        for (auto target : targets)
        {
            // A removal counts as a change only if at least one target held a usable sample.
            // Removing from roles that had none leaves the host unnotified.
            changed = isUsable (processor.getCustomSample (target)) || changed;
            processor.getSettings().setUseCustomSample (indexOf (target), false);
            processor.setCustomSample (target, nullptr);
        }

        processor.collectRetiredSamples();

        if (changed)
            notifyHostOfSampleChange();
    }
    else if (id == importSampleItemId)
    {
        // Back to the role's current sample while the dialog is open, rather than the command.
        refreshSampleSelector (combo, role);
        // Returns before the refresh and onChange; completeCustomSampleImport runs both once the
        // dialog closes.
        requestCustomSampleImport (role, allRoles);
        return;
    }

    // Runs even when nothing changed. This puts the combo back on the role's real sound, for
    // example after choosing the custom item of a role with no sample.
    refreshAfterSampleChange();
    notifyChanged();
}

//==============================================================================
void SoundSelectorPanel::requestCustomSampleImport (SoundRole role, bool applyToAllRoles)
{
    // The pattern is built from the format manager's extensions, so the dialog offers only files
    // the processor can open.
    const auto pattern = tandrel::ui::makeImportFilePattern (
        tandrel::ui::collectFormatExtensions (processor.getFormatManager()));

    // The SafePointer turns null if the panel is deleted before the dialog closes, and the
    // completion then does nothing.
    ImportCompletion completion = [weakPanel = juce::Component::SafePointer<SoundSelectorPanel> (this),
                                   role, applyToAllRoles] (const juce::Array<juce::URL>& results)
    {
        // The dialog may close after the editor has gone.
        if (auto* panel = weakPanel.getComponent())
            panel->completeCustomSampleImport (role, applyToAllRoles, results);
    };

    // With chooseFileToImport cleared, the request does nothing and the completion is dropped.
    if (chooseFileToImport != nullptr)
        chooseFileToImport (importDialogTitle, importFolder(),
                            pattern, std::move (completion));
}

void SoundSelectorPanel::completeCustomSampleImport (SoundRole role, bool applyToAllRoles,
                                                       const juce::Array<juce::URL>& results)
{
    const juce::URL* chosen = nullptr;

    // Takes the first local-file URL and ignores any others.
    for (const auto& url : results)
    {
        if (url.isLocalFile())
        {
            chosen = &url;
            break;
        }
    }

    // Cancelled: nothing to do and nothing to say.
    if (chosen == nullptr || chosen->getLocalFile().getFullPathName().isEmpty())
        return;

    const auto file = chosen->getLocalFile();
    juce::String error;

    // Each failure path (missing file, unreadable format, decoding refused) only sets error and
    // leaves the processor untouched.
    if (! file.existsAsFile())
    {
        error = "The selected audio file no longer exists.";
    }
    else if (auto reader = tandrel::createReaderForFile (processor.getFormatManager(), file); reader == nullptr)
    {
        error = "Tandrel could not read that audio format.";
    }
    else
    {
        SamplePointer sample;
        // A cleared createCustomSample is reported as an unreadable format.
        const auto result = createCustomSample != nullptr
                              ? createCustomSample (std::move (reader), file.getFileName(), sample)
                              : juce::Result::fail ("Tandrel could not read that audio format.");

        if (result.failed())
        {
            error = result.getErrorMessage();
        }
        else
        {
            // The same sample object goes into the chosen role, or into all three; each role's
            // flag then depends on whether that object has frames.
            for (auto target : soundRoles)
            {
                if (! applyToAllRoles && target != role)
                    continue;

                processor.setCustomSample (target, sample);
                processor.getSettings().setUseCustomSample (indexOf (target), isUsable (processor.getCustomSample (target)));
            }

            processor.collectRetiredSamples();
            // The host is told on every successful import, even when the same file is loaded
            // again.
            notifyHostOfSampleChange();
        }
    }

    // The refresh runs on failure too, so the menus show the current state behind the warning.
    refreshAfterSampleChange();

    // onChange fires only on success; a failure shows a warning instead.
    if (error.isNotEmpty())
    {
        if (showWarning != nullptr)
            showWarning (importFailedTitle, error);
    }
    else
    {
        notifyChanged();
    }
}

} // namespace tandrel::ui
