#pragma once

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/**
    What the editor remembers for the user rather than for a project: the window size. Kept
    in a properties file in the platform's settings folder, shared by every Tandrel window of
    every host the user runs.
*/
class EditorUserSettings
{
public:
    explicit EditorUserSettings (const juce::File& file);
    ~EditorUserSettings();

    /** The user's settings file: Tandrel/Editor.settings in the platform's settings folder
        (on Linux $XDG_CONFIG_HOME, else ~/.config). */
    static juce::File defaultFile();

    /** The remembered window size in percent, one of the offered sizes (100 when none is stored). */
    int getScalePercent();

    /** Remembers a window size and writes the file at once, so a host that is killed keeps it. */
    void setScalePercent (int percent);

private:
    juce::PropertiesFile properties;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorUserSettings)
};
