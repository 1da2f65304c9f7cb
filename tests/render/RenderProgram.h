#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

/** tandrel-render started in a world of the test's making: what the child does to itself before
    it runs (a resource limit, say), and standard output either in the output or a pipe nobody
    reads, as when `head` has stopped reading. Standard error is always read. */
class RunningRenderer
{
public:
    struct Options
    {
        /** Runs in the child before the program starts; only async-signal-safe calls. */
        std::function<void()> prepareChild;
        bool stdoutWithoutReader = false;
    };

    RunningRenderer (const juce::StringArray& arguments, const Options& options)
    {
        int toRead[2] {}, unread[2] {};

        if (::pipe (toRead) != 0 || ::pipe (unread) != 0)
            return;

        std::vector<std::string> words { TANDREL_RENDER_EXECUTABLE };
        for (const auto& argument : arguments)
            words.push_back (argument.toStdString());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back (word.data());
        argv.push_back (nullptr);

        pid = ::fork();

        if (pid == 0)
        {
            for (auto signalNumber : { SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGXFSZ })
                std::signal (signalNumber, SIG_DFL);

            ::dup2 (toRead[1], STDERR_FILENO);
            ::dup2 (options.stdoutWithoutReader ? unread[1] : toRead[1], STDOUT_FILENO);

            for (auto fd : { toRead[0], toRead[1], unread[0], unread[1] })
                ::close (fd);

            if (options.prepareChild)
                options.prepareChild();

            ::execv (argv[0], argv.data());
            ::_exit (127);
        }

        // Closing every read end of the unread pipe makes the child's first write to it fail.
        for (auto fd : { toRead[1], unread[0], unread[1] })
            ::close (fd);

        outputFd = toRead[0];
    }

    ~RunningRenderer()
    {
        if (pid > 0 && exitCode < 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }

        if (outputFd >= 0)
            ::close (outputFd);
    }

    bool started() const noexcept { return pid > 0 && outputFd >= 0; }
    void sendSignal (int signalNumber) const { ::kill (pid, signalNumber); }

    /** Reads until the output holds the text or the program closes it (a minute at most). */
    bool readUntil (const juce::String& text)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        while (! output.contains (text))
        {
            const auto now = juce::Time::getMillisecondCounter();
            pollfd waiting { outputFd, POLLIN, 0 };

            if (now >= deadline || ::poll (&waiting, 1, (int) (deadline - now)) <= 0)
                return false;

            char bytes[4096];
            const auto count = ::read (outputFd, bytes, sizeof (bytes));

            if (count <= 0)
            {
                closed = true;
                return false;
            }

            output += juce::String::fromUTF8 (bytes, (int) count);
        }

        return true;
    }

    /** Reads the rest and waits for the program: its exit status, or 128 + N when signal N ended it. */
    ProgramRun finish()
    {
        readUntil (juce::String::fromUTF8 ("\x01\x02 never printed"));

        if (! closed)
            ::kill (pid, SIGKILL);   // a minute without closing its output: hung

        int status = 0;

        if (::waitpid (pid, &status, 0) == pid)
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        return { exitCode, output };
    }

private:
    pid_t pid = -1;
    int outputFd = -1;
    int exitCode = -1;
    bool closed = false;
    juce::String output;
};

/** A test with a scratch folder of its own, removed afterwards, for the program's files. */
class RenderScratchFolderTest : public testing::Test
{
protected:
    explicit RenderScratchFolderTest (const char* prefix) : folder (juce::File::createTempFile (prefix)) { folder.createDirectory(); }
    ~RenderScratchFolderTest() override { folder.deleteRecursively(); }

    juce::File file (const char* name) const { return folder.getChildFile (name); }
    juce::String path (const char* name) const { return file (name).getFullPathName(); }

    juce::File folder;
};

} // namespace tandrel::rendertesting
