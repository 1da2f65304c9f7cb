#pragma once

#include "ui/sounds/SelectorModeToggle.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/sounds/SampleComboBox.h"
#include "ui/controls/FeelPanel.h"
#include "ui/controls/VolumeStrip.h"
#include "ui/controls/VolumePanel.h"
#include "ui/controls/PitchKnob.h"
#include "ui/controls/EditorValues.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

namespace tandrel::ui
{

//==============================================================================
/**
    The sound selector: per role a sample menu and a pitch knob, or, switched to FEEL, the
    swing and pocket lanes in their place.

    A role's menu lists the built-in sounds, the role's own custom sample when one is loaded,
    and import, replace and remove entries. With Alt a choice applies to all three roles. An
    import opens the platform's file dialog; what goes wrong is shown in a warning box.

    The panel owns its feel panel. The file dialog, the warning box and the sample decoding are
    reached through replaceable functions, so that a test can drive an import without a
    modal window.
*/
class SoundSelectorPanel : public juce::Component
{
public:
    using SoundRole = ClickTrackProcessor::SoundRole;
    using SamplePointer = ClickTrackProcessor::SamplePointer;
    using Mode = SelectorModeToggle::Mode;

    /** Menu item ids beside the built-in sounds (ids 1 to 22, index + 1). */
    static constexpr int customSampleItemId = 1001;
    static constexpr int importSampleItemId = 1002;
    static constexpr int removeSampleItemId = 1003;

    SoundSelectorPanel (ClickTrackProcessor&, juce::LookAndFeel&);
    ~SoundSelectorPanel() override;

    /** Called after a selection, import or removal has been applied, and whenever the feel
        panel or a pitch knob reports a change. */
    std::function<void()> onChange;

    /** What the import dialog hands back: the chosen files, or nothing when it was cancelled. */
    using ImportCompletion = std::function<void (const juce::Array<juce::URL>&)>;

    /** Shows the open-file dialog and calls the completion when it closes. By default the
        platform's dialog, launched asynchronously and kept alive by the panel. */
    std::function<void (const juce::String& title, const juce::File& initialDirectory,
                        const juce::String& filePattern, ImportCompletion)> chooseFileToImport;

    /** Shows an error to the user. By default an asynchronous warning box with an OK button. */
    std::function<void (const juce::String& title, const juce::String& message)> showWarning;

    /** Turns an opened file into a sample; by default the processor's own checks and decoding. */
    std::function<juce::Result (std::unique_ptr<juce::AudioFormatReader>, const juce::String& fileName,
                                SamplePointer& result)> createCustomSample;

    void resized() override;

    /** One-time setup of a role's menu: look-and-feel, accessibility texts, colours, handler. */
    void configureSampleSelector (SampleComboBox&, const juce::String& label, SoundRole, tandrel::SubdivisionSound);

    /** Brings a role's menu, selected item and tooltip in line with the processor. The menu
        itself is rebuilt only when the role's custom sample changed, so an open menu survives
        the editor's periodic refresh. */
    void refreshSampleSelector (SampleComboBox&, SoundRole);

    /** refreshSampleSelector for accent, normal and ghost. */
    void refreshAllSampleSelectors();

    /** Opens the import dialog for a role (or for all three). */
    void requestCustomSampleImport (SoundRole, bool applyToAllRoles);

    SampleComboBox& getSampleSelector (SoundRole) noexcept;
    PitchKnob& getPitchKnob (SoundRole) noexcept;
    FeelPanel& getFeelPanel() noexcept { return feelPanel; }
    SelectorModeToggle& getModeToggle() noexcept { return modeToggle; }
    Mode getMode() const noexcept { return mode; }

    static constexpr auto importDialogTitle = "Import a Tandrel sample";
    static constexpr auto importFailedTitle = "Custom sample could not be loaded";

private:
    void handleSelection (SampleComboBox&, SoundRole);
    void completeCustomSampleImport (SoundRole, bool applyToAllRoles, const juce::Array<juce::URL>& results);
    void applyMode (Mode);
    void refreshAfterSampleChange();
    void notifyHostOfSampleChange();
    void notifyChanged();

    ClickTrackProcessor& processor;
    juce::LookAndFeel& lookAndFeel;
    /** Made before the controls that move them and gone after them: a control closes its open
        edit as it goes. */
    std::array<std::unique_ptr<ControlledValue>, 3> pitches;
    std::unique_ptr<ControlledValue> swing, pocket;
    SelectorModeToggle modeToggle;
    FeelPanel feelPanel;
    SampleComboBox accentSelector;
    PitchKnob accentPitchKnob;
    SampleComboBox normalSelector;
    PitchKnob normalPitchKnob;
    SampleComboBox ghostSelector;
    PitchKnob ghostPitchKnob;
    std::unique_ptr<juce::FileChooser> fileChooser;
    Mode mode = Mode::sounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundSelectorPanel)
};

} // namespace tandrel::ui
