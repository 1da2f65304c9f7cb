/*
 * Finds the folder for the rotating log and appends records to it under one process-wide lock.
 * resolveLogDirectory prefers the environment variable, expanded by directoryFromSetting, over the
 * platform default. appendLine takes the lock, creates the folder, calls rotate once the current
 * file has reached the size limit, and then appends one line. rotate shifts the numbered copies up
 * by one so that the current file becomes ".1" and a fresh file is started.
 */
#include "diagnostics/DiagnosticsLogFile.h"

namespace tandrel::DiagnosticsLogFile
{

juce::CriticalSection& getProcessWideLock() noexcept
{
    // A function-local static, built on the first call and shared by every caller in the process;
    // C++ makes its initialisation thread-safe.
    static juce::CriticalSection lock;
    return lock;
}

juce::File directoryFromSetting (const juce::String& value)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Expanded here rather than left to the file class: Windows paths have no "~".
    if (value == "~")
        return home;

    // Both separators are accepted after the tilde: "~/logs" and "~\logs" both give the "logs"
    // folder in home.
    if (value.startsWith ("~/") || value.startsWith ("~\\"))
        return home.getChildFile (value.substring (2));

    // Every other value goes through getChildFile on the working folder, so a relative value such
    // as "logs" lands there.
    return juce::File::getCurrentWorkingDirectory().getChildFile (value);
}

juce::File getDefaultLogDirectory()
{
   #if JUCE_MAC
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
               .getChildFile ("Library").getChildFile ("Logs").getChildFile ("Tandrel");
   #elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::windowsLocalAppData).getChildFile ("Tandrel");
   #else
    // The XDG base-directory rules: a relative XDG_STATE_HOME is invalid and ignored.
    const auto stateHome = juce::SystemStats::getEnvironmentVariable ("XDG_STATE_HOME", {});

    // Only an absolute value is honoured; an unset, empty or relative value falls back to
    // ~/.local/state.
    if (stateHome.startsWithChar ('/'))
        return juce::File (stateHome).getChildFile ("Tandrel");

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
               .getChildFile (".local").getChildFile ("state").getChildFile ("Tandrel");
   #endif
}

juce::File resolveLogDirectory()
{
    const auto setting = juce::SystemStats::getEnvironmentVariable (directoryEnvironmentVariable, {});

    // A variable that is set but empty counts as unset.
    if (setting.isNotEmpty())
        return directoryFromSetting (setting);

    return getDefaultLogDirectory();
}

namespace
{
    juce::File numberedFile (const juce::File& directory, int suffix)
    {
        // For example, suffix 3 gives "Tandrel.jsonl.3".
        return directory.getChildFile (juce::String (fileName) + "." + juce::String (suffix));
    }

    void deleteIfFile (const juce::File& file)
    {
        if (file.existsAsFile())
            file.deleteFile();
    }
} // namespace

void rotate (const juce::File& directory, int maxFiles)
{
    const auto logFile = directory.getChildFile (fileName);

    // With one file or fewer, no copies are kept: the current file is deleted and the next append
    // starts a new one.
    if (maxFiles <= 1)
    {
        deleteIfFile (logFile);
        return;
    }

    // Goes from the highest suffix down so that no copy is moved onto one not yet shifted. With
    // maxFiles 5: .4 is dropped and .3 becomes .4, then .2 becomes .3, then .1 becomes .2.
    for (int i = maxFiles - 2; i >= 1; --i)
    {
        deleteIfFile (numberedFile (directory, i + 1));

        if (const auto older = numberedFile (directory, i); older.existsAsFile())
            older.moveFileTo (numberedFile (directory, i + 1));
    }

    deleteIfFile (numberedFile (directory, 1));
    logFile.moveFileTo (numberedFile (directory, 1));
}

bool appendLine (const juce::File& directory, const juce::String& line, juce::int64 maxBytes, int maxFiles)
{
    const juce::ScopedLock lock (getProcessWideLock());

    if (! directory.isDirectory())
        directory.createDirectory();

    const auto logFile = directory.getChildFile (fileName);

    // The size is checked before the write, so a file can exceed maxBytes by up to one record.
    if (logFile.existsAsFile() && logFile.getSize() >= maxBytes)
        rotate (directory, maxFiles);

    juce::FileOutputStream stream (logFile);

    if (! stream.openedOk())
        return false;

    // The stream starts at the end of an existing file: records are only ever appended.
    const auto written = stream.writeText (line, false, false, nullptr)
                         && stream.writeByte ('\n');
    // Flushed before the status check so that a failed write shows up in the returned result.
    stream.flush();

    return written && stream.getStatus().wasOk();
}

} // namespace tandrel::DiagnosticsLogFile
