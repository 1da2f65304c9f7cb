#pragma once

#include <juce_core/juce_core.h>

// The tandrel-render program run as a user runs it, its output and exit status collected.
namespace tandrel::rendertesting
{

struct ProgramRun
{
    int exitCode = -1;
    juce::String output;
};

/** Runs tandrel-render with the arguments and waits for it (a minute at most). */
inline ProgramRun runRenderer (const juce::StringArray& arguments,
                               int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    juce::StringArray command { TANDREL_RENDER_EXECUTABLE };
    command.addArray (arguments);

    juce::ChildProcess process;
    ProgramRun run;

    if (! process.start (command, streams))
        return run;

    run.output = process.readAllProcessOutput();

    if (process.waitForProcessToFinish (60000))
        run.exitCode = (int) process.getExitCode();

    return run;
}

} // namespace tandrel::rendertesting
