// A process that quits while feedback is being sent, as a Standalone or a host does when the
// window closes during a send: it sends one feedback request to the address given, waits
// until the quit file appears, then shuts JUCE down and returns from main.
//
//   tandrel-feedback-quit <service base address> <quit file>
//
// It prints "sending" once the request is queued and "result <status>" once JUCE has shut
// down; how the process ends (and how long it takes) is for the caller to judge.

#include "services/FeedbackSender.h"
#include "support/PollUntil.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: tandrel-feedback-quit <service base address> <quit file>\n";
        return 2;
    }

    const juce::String baseUrl (argv[1]);
    const juce::File quitFile (juce::String::fromUTF8 (argv[2]));
    tandrel::feedback::FeedbackResultCell cell;

    {
        const juce::ScopedJuceInitialiser_GUI juceRunning;

        cell = tandrel::feedback::sendFeedbackInBackground (
            [baseUrl] (const juce::String& body) { return tandrel::feedback::postFeedbackTo (baseUrl, body); },
            R"({"source":"general","pluginVersion":"1.0.2","message":"quitting","id":"quit"})");
        std::cout << "sending" << std::endl;

        if (! tandrel::testing::pollUntil ([&] { return quitFile.existsAsFile(); }))
        {
            std::cerr << "the quit file never appeared\n";
            return 3;
        }
    }

    std::cout << "result " << cell->load() << std::endl;
    return 0;
}
