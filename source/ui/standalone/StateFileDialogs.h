#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tandrel::ui
{

//==============================================================================
/**
    The Standalone's Save and Load of the plug-in's settings as a file of its own. The dialogs open
    on a real file or folder (the last state saved or loaded, else a "Tandrel.tandrelstate" in the
    documents folder, or the home folder where there is none), so that they never offer a folder's
    name as the file's; and a save always ends in .tandrelstate, asking before it replaces a file
    of that name the dialog did not show.
*/
class StateFileDialogs
{
public:
    /** What a dialog is asked for: its title, the file it suggests, the files it lists, save or open. */
    struct Request
    {
        juce::String title;
        juce::File suggested;
        juce::String patterns;
        bool saving = false;
    };

    /** Shows a dialog and calls back with the chosen file (none when cancelled). Tests hand in their own. */
    using ChooseFile = std::function<void (const Request&, std::function<void (const juce::File&)>)>;
    /** Asks whether to replace an existing file, and calls back with the answer. */
    using Confirm = std::function<void (const juce::String& question, std::function<void (bool)>)>;
    /** Shows an error. */
    using Warn = std::function<void (const juce::String& title, const juce::String& message)>;

    /** Saves and loads the processor's state, remembering the last file in the settings (kept by the caller). */
    StateFileDialogs (juce::AudioProcessor&, juce::PropertySet* settings);
    ~StateFileDialogs();

    void askToSave();
    void askToLoad();

    /** The file the save dialog suggests now, and the file or folder the load dialog opens on. */
    juce::File suggestedSaveFile() const;
    juce::File suggestedLoadFile() const;

    /** The file a save writes: the chosen one, with the suffix added unless it has it already. */
    static juce::File withStateSuffix (const juce::File& chosen);

    /** The state suffix, without its dot, and the file name a first save suggests. */
    static constexpr const char* suffix = "tandrelstate";
    static constexpr const char* defaultFileName = "Tandrel.tandrelstate";
    /** Where the last file saved or loaded is remembered (the key the framework has always used). */
    static constexpr const char* lastFileKey = "lastStateFile";

    ChooseFile chooseFile;
    Confirm confirm;
    Warn warn;

private:
    juce::File getLastFile() const;
    void save (const juce::File&);
    void load (const juce::File&);

    juce::AudioProcessor& processor;
    juce::PropertySet* settings = nullptr;
    std::unique_ptr<juce::FileChooser> chooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateFileDialogs)
};

} // namespace tandrel::ui
