#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <mutex>
#include <vector>

namespace tandrel::testing
{

/** A server on 127.0.0.1 that accepts connections and reads what arrives, but never answers:
    a request to it stays in flight until its client gives up or is cancelled. */
class SilentServer : private juce::Thread
{
public:
    SilentServer() : juce::Thread ("Silent server")
    {
        // Port 0 lets the system pick a free port, which getBaseUrl reads back.
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    ~SilentServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (10000);
    }

    // True only while the thread runs, and the thread starts only when binding succeeded.
    bool isListening() const            { return isThreadRunning(); }
    juce::String getBaseUrl() const     { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }

    /** Everything received so far, on all connections. */
    juce::String getReceived() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }

private:
    void run() override
    {
        std::vector<std::unique_ptr<juce::StreamingSocket>> connections;

        while (! threadShouldExit())
        {
            // Waits at most 20 ms for a new connection, so exit requests and open connections are
            // checked often.
            if (listener.waitUntilReady (true, 20) == 1)
                if (auto* connection = listener.waitForNextConnection())
                    connections.emplace_back (connection);

            for (auto& connection : connections)
            {
                char buffer[4096];

                // A zero timeout reads only bytes already waiting, so a quiet connection does not
                // hold up the others.
                while (connection->isConnected() && connection->waitUntilReady (true, 0) == 1)
                {
                    const auto bytesRead = connection->read (buffer, (int) sizeof (buffer), false);

                    // Zero or fewer bytes means the peer closed or the read failed; the socket is
                    // closed, and isConnected skips it from then on while it stays in the vector
                    // until the thread ends.
                    if (bytesRead <= 0)
                    {
                        connection->close();
                        break;
                    }

                    const std::lock_guard<std::mutex> guard (lock);
                    received += juce::String::fromUTF8 (buffer, bytesRead);
                }
            }
        }
    }

    juce::StreamingSocket listener;
    mutable std::mutex lock;
    juce::String received;
};

} // namespace tandrel::testing
