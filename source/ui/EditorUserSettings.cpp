#include "ui/EditorUserSettings.h"

#include "ui/style/EditorScale.h"

namespace
{
    const juce::String scaleKey { "editorScalePercent" };

    juce::PropertiesFile::Options fileOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Tandrel";
        options.folderName = "Tandrel";
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // Written when changed, not from a timer that a closing editor could outlive.
        options.millisecondsBeforeSaving = -1;
        return options;
    }
}

EditorUserSettings::EditorUserSettings (const juce::File& file)
    : properties (file, fileOptions())
{
}

EditorUserSettings::~EditorUserSettings() = default;

juce::File EditorUserSettings::defaultFile()
{
   #if JUCE_LINUX || JUCE_BSD
    // The framework's own default on Linux is a dot folder in the home folder; settings
    // belong in the XDG configuration folder.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("Tandrel").getChildFile ("Editor.settings");
   #else
    auto options = fileOptions();
    options.applicationName = "Editor";
    return options.getDefaultFile();
   #endif
}

int EditorUserSettings::getScalePercent()
{
    properties.reload();

    if (! properties.containsKey (scaleKey))
        return tandrel::ui::defaultEditorScalePercent;

    const auto stored = properties.getValue (scaleKey).trim();

    // Anything but a plain number (a hand-edited or damaged file) falls back to the natural size.
    if (stored.isEmpty() || ! stored.containsOnly ("0123456789.+-eE"))
        return tandrel::ui::defaultEditorScalePercent;

    return tandrel::ui::nearestEditorScalePercent (stored.getDoubleValue());
}

void EditorUserSettings::setScalePercent (int percent)
{
    properties.setValue (scaleKey, tandrel::ui::nearestEditorScalePercent ((double) percent));
    properties.getFile().getParentDirectory().createDirectory();
    properties.saveIfNeeded();
}
