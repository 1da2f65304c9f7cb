/*
 * Saves the processor's state as raw bytes to a file, and loads it back, through three replaceable
 * callbacks that choose a file, confirm a replace and show an error. The constructor fills the
 * callbacks with the framework's dialogs. Both askToSave and askToLoad end in callbacks that may
 * come after this object is gone, so each captures a shared alive flag that the destructor clears,
 * and a late answer does nothing. The last file saved or loaded is kept in the settings and shapes
 * the next suggestions.
 */
#include "ui/standalone/StateFileDialogs.h"

namespace
{
    /** The documents folder when there is one, else the home folder (a fresh account may have neither
        Documents nor Music, and a dialog given a missing folder offers its name as the file's). */
    juce::File documentsFolder()
    {
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        return documents.isDirectory() ? documents : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }
}

namespace tandrel::ui
{

StateFileDialogs::StateFileDialogs (juce::AudioProcessor& processorToUse, juce::PropertySet* settingsToUse)
    : processor (processorToUse), settings (settingsToUse)
{
    // The chooser is kept as a member so it lives while its dialog is open; a new request replaces
    // it.
    chooseFile = [this] (const Request& request, std::function<void (const juce::File&)> done)
    {
        chooser = std::make_unique<juce::FileChooser> (request.title, request.suggested, request.patterns);
        const auto flags = (request.saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                           : juce::FileBrowserComponent::openMode)
                         | juce::FileBrowserComponent::canSelectFiles;
        // A cancelled dialog yields an empty File, which the callers treat as no choice.
        chooser->launchAsync (flags, [done = std::move (done)] (const juce::FileChooser& fc) { done (fc.getResult()); });
    };

    confirm = [] (const juce::String& question, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "Replace the file?", question,
                                            "Replace", "Cancel", nullptr,
                                            juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result)
                                            {
                                                // Replace answers 1 and Cancel answers 0.
                                                answer (result != 0);
                                            }));
    };

    warn = [] (const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
    };
}

// Clearing the flag turns pending dialog callbacks into no-ops; their own shared copies keep the
// flag itself alive.
StateFileDialogs::~StateFileDialogs()
{
    *alive = false;
}

juce::File StateFileDialogs::getLastFile() const
{
    if (settings == nullptr)
        return {};

    const auto path = settings->getValue (lastFileKey);
    // A relative or empty stored path counts as no last file.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

juce::File StateFileDialogs::suggestedSaveFile() const
{
    const auto last = getLastFile();

    // A last file "/home/a/take" in a folder that still exists suggests
    // "/home/a/take.tandrelstate"; a vanished folder, or a path that is now a folder, falls back
    // to the documents folder.
    if (last != juce::File() && last.getParentDirectory().isDirectory() && ! last.isDirectory())
        return withStateSuffix (last);

    return documentsFolder().getChildFile (defaultFileName);
}

juce::File StateFileDialogs::suggestedLoadFile() const
{
    const auto last = getLastFile();

    // A load opens on the file itself if it is still there, else on its folder, else on the
    // documents folder.
    if (last.existsAsFile())
        return last;

    if (last != juce::File() && last.getParentDirectory().isDirectory())
        return last.getParentDirectory();

    return documentsFolder();
}

juce::File StateFileDialogs::withStateSuffix (const juce::File& chosen)
{
    // An empty file stays empty, so a cancelled choice passes through unchanged.
    if (chosen == juce::File() || chosen.hasFileExtension (suffix))
        return chosen;

    // Added, not swapped: "take 2.1" stays "take 2.1.tandrelstate".
    return chosen.getSiblingFile (chosen.getFileName() + "." + suffix);
}

void StateFileDialogs::askToSave()
{
    chooseFile ({ "Save Tandrel Settings", suggestedSaveFile(), juce::String ("*.") + suffix, true },
                [this, alive = alive] (const juce::File& chosen)
    {
        // A cancelled dialog, or an answer that arrives after destruction, saves nothing.
        if (! *alive || chosen == juce::File())
            return;

        const auto file = withStateSuffix (chosen);

        // The dialog asked about the name as typed; a file that only the suffix names is asked about here.
        if (file != chosen && file.exists())
        {
            confirm ("\"" + file.getFileName() + "\" already exists in " + file.getParentDirectory().getFullPathName()
                         + ". Replace it?",
                     [this, alive, file] (bool replace)
                     {
                         // An answer that arrives after destruction is dropped, as is a Cancel.
                         if (*alive && replace)
                             save (file);
                     });
            return;
        }

        save (file);
    });
}

void StateFileDialogs::askToLoad()
{
    chooseFile ({ "Load Tandrel Settings", suggestedLoadFile(), juce::String ("*.") + suffix, false },
                [this, alive = alive] (const juce::File& chosen)
    {
        if (*alive && chosen != juce::File())
            load (chosen);
    });
}

void StateFileDialogs::save (const juce::File& file)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);

    // A failed write warns and leaves the remembered last file unchanged.
    if (! file.replaceWithData (data.getData(), data.getSize()))
    {
        warn ("The settings could not be saved", "Could not write " + file.getFullPathName() + ".");
        return;
    }

    if (settings != nullptr)
        settings->setValue (lastFileKey, file.getFullPathName());
}

void StateFileDialogs::load (const juce::File& file)
{
    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
    {
        warn ("The settings could not be loaded", "Could not read " + file.getFullPathName() + ".");
        return;
    }

    // Remembered once the bytes are read, before the processor takes them.
    if (settings != nullptr)
        settings->setValue (lastFileKey, file.getFullPathName());

    processor.setStateInformation (data.getData(), (int) data.getSize());
}

} // namespace tandrel::ui
