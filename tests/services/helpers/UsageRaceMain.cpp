// One host process of a race for the daily usage ping: it makes one attempt, over plain http
// to a loopback stand-in service, as soon as the go file appears, and prints how it ended.
//
//   tandrel-usage-race <race folder> <service port> <ready file>
//
// It creates the ready file once it waits at the start line; the race starts when
// <race folder>/go appears. Prints "OUTCOME <n>", n an UsageAnalytics::AttemptOutcome.

#include "services/UsageAnalytics.h"
#include "support/PollUntil.h"

#include <juce_events/juce_events.h>

#include <future>
#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: tandrel-usage-race <race folder> <service port> <ready file>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceRunning;
    const juce::File raceFolder (juce::String::fromUTF8 (argv[1]));
    const auto port = juce::String (argv[2]).getIntValue();

    tandrel::analytics::UsageAnalytics::Settings settings;
    // The product only sends to https; the stream underneath goes to the loopback service in
    // plain http, the test's stand-in for a trusted TLS service.
    settings.serviceBaseUrl = "https://127.0.0.1:" + juce::String (port);
    settings.stateFolder = raceFolder.getChildFile ("Oribel/Tandrel");
    settings.pluginVersion = "1.0.2";
    settings.openStream = [] (const juce::URL& url, bool sendsPostData)
    {
        const auto plain = juce::URL ("http://" + url.toString (false).fromFirstOccurrenceOf ("https://", false, false))
                               .withPOSTData (url.getPostDataAsMemoryBlock());
        return std::make_unique<juce::WebInputStream> (plain, sendsPostData);
    };
    tandrel::analytics::UsageAnalytics analytics (settings);

    if (! juce::File (juce::String::fromUTF8 (argv[3])).create().wasOk()
        || ! tandrel::testing::pollUntil ([&] { return raceFolder.getChildFile ("go").exists(); }))
    {
        std::cerr << "the race never started\n";
        return 3;
    }

    // Off the main thread, as the product's own thread makes its attempts.
    const auto outcome = std::async (std::launch::async, [&] { return analytics.makeAttempt(); }).get();
    std::cout << "OUTCOME " << (int) outcome << std::endl;
    return 0;
}
