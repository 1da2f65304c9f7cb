#pragma once

#include "services/CancellableWebRequest.h"
#include "support/PollUntil.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <future>

namespace tandrel::testing
{

/** tools/reference_service.py, started on 127.0.0.1 for one test and killed after it. The
    script also exits by itself once idle, so a crashed test leaves nothing running. */
class ReferenceService
{
public:
    explicit ReferenceService (const juce::StringArray& options = {})
    {
        const auto script = juce::File (TANDREL_TEST_FIXTURES_DIR).getParentDirectory().getParentDirectory()
                                .getChildFile ("tools/reference_service.py");

        juce::StringArray command { "python3", script.getFullPathName(), "--port", "0",
                                    "--log", logFile.getFile().getFullPathName(),
                                    "--idle-exit", "30", "--lifetime", "90" };
        command.addArray (options);

        if (! process.start (command, juce::ChildProcess::wantStdOut))
            return;

        // The script prints "PORT <n>" once it listens.
        juce::String line;
        char c = 0;

        while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
            line += c;

        port = line.fromFirstOccurrenceOf ("PORT ", false, false).getIntValue();
    }

    ~ReferenceService()
    {
        process.kill();
    }

    bool isRunning() const noexcept            { return port > 0; }
    int getPort() const noexcept               { return port; }
    juce::String getBaseUrl() const            { return "http://127.0.0.1:" + juce::String (port); }

    /** Every request received so far, in order, each {method, path, headers, body}. */
    juce::Array<juce::var> getRequests() const
    {
        juce::Array<juce::var> requests;

        for (const auto& line : juce::StringArray::fromLines (logFile.getFile().loadFileAsString()))
            if (line.isNotEmpty())
                requests.add (juce::JSON::parse (line));

        return requests;
    }

    /** Waits (bounded) until at least the given number of requests has arrived. */
    bool waitForRequests (int count) const
    {
        return pollUntil ([&] { return getRequests().size() >= count; });
    }

private:
    juce::TemporaryFile logFile { ".jsonl" };
    juce::ChildProcess process;
    int port = 0;
};

/** The https request the product builds, delivered over plain http to a loopback server: the
    test's stand-in for a trusted TLS service. Records whether it ever ran on the message thread. */
inline services::WebStreamFactory makeLoopbackStreamFactory (std::atomic<int>& callsOnMessageThread,
                                                             std::atomic<int>& calls)
{
    return [&callsOnMessageThread, &calls] (const juce::URL& url, bool sendsPostData)
    {
        ++calls;

        if (juce::MessageManager::existsAndIsCurrentThread())
            ++callsOnMessageThread;

        const auto address = url.toString (false);
        jassert (address.startsWith ("https://127.0.0.1:"));   // never anything but loopback

        const auto plain = juce::URL ("http://" + address.fromFirstOccurrenceOf ("https://", false, false))
                               .withPOSTData (url.getPostDataAsMemoryBlock());
        return std::make_unique<juce::WebInputStream> (plain, sendsPostData);
    };
}

/** Runs a blocking call on a thread of its own, as the product does, and returns its result. */
template <typename Function>
auto runOffMessageThread (Function&& function)
{
    return std::async (std::launch::async, std::forward<Function> (function)).get();
}

/** Seconds taken by a call. */
template <typename Function>
double secondsTakenBy (Function&& function)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    function();
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}

/** A fresh folder under the temporary folder, removed with the object. */
class TemporaryFolder
{
public:
    TemporaryFolder()    { folder.createDirectory(); }
    ~TemporaryFolder()   { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tandrel-services-test-" + juce::Uuid().toDashedString());
};

} // namespace tandrel::testing
