#pragma once

#include <juce_core/juce_core.h>

namespace tandrel
{

//==============================================================================
/**
    The rotating JSON-lines file that every recorder in the process appends to.

    All writers share one process-wide lock, so records of different instances never
    interleave within a line. Every file problem (folder not creatable, file not
    openable, a rename failing) drops the record silently: the log is a support tool
    and must never disturb the host.
*/
namespace DiagnosticsLogFile
{
    /** The log file's name inside the log folder; rotated copies append ".1" to ".4". */
    inline constexpr const char* fileName = "Tandrel.jsonl";

    /** Size at which the log file is rotated before the next record. */
    inline constexpr juce::int64 maxLogFileBytes = 1048576;

    /** The current file plus at most four rotated ones. */
    inline constexpr int maxLogFiles = 5;

    /** The environment variable that moves the log folder. */
    inline constexpr const char* directoryEnvironmentVariable = "TANDREL_DIAGNOSTICS_DIRECTORY";

    /** The lock every instance holds while it touches the log files. */
    juce::CriticalSection& getProcessWideLock() noexcept;

    /** The log folder: the environment variable's path when set and not empty, else the
        platform's user log folder with "Tandrel" in it. */
    juce::File resolveLogDirectory();

    /** The folder named by the environment variable's value ("~" is the home folder;
        a relative path is taken from the working folder). */
    juce::File directoryFromSetting (const juce::String& value);

    /** The platform's own per-user log folder for Tandrel. */
    juce::File getDefaultLogDirectory();

    /** Under the process-wide lock: creates the folder, rotates when the file has reached
        maxBytes, and appends the line followed by a line feed. Failures are ignored.
        Returns true when the line was written and flushed. */
    bool appendLine (const juce::File& directory, const juce::String& line,
                     juce::int64 maxBytes = maxLogFileBytes, int maxFiles = maxLogFiles);

    /** Renames "Tandrel.jsonl" to ".1", shifting older files up by one suffix and dropping
        the oldest, so that at most maxFiles files remain. Call it under the lock. */
    void rotate (const juce::File& directory, int maxFiles);
} // namespace DiagnosticsLogFile

} // namespace tandrel
