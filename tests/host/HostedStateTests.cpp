#include "HostedPlugin.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

// The saved state and the program list through the built VST3, as a host sees them: save
// from one instance, restore into a new one, read the same values back.

namespace
{
    using tandrel::hosttest::findParameter;
    using tandrel::hosttest::letTheHostTakeInThePluginsValues;

    std::unique_ptr<juce::AudioPluginInstance> loadVst3() { return tandrel::hosttest::loadPlugin (tandrel::hosttest::Format::vst3); }

    const char* const parameterNames[] { "Accent Volume", "Normal Volume", "Ghost Volume", "Master Volume",
                                         "Hi Cut", "Accent Mute", "Normal Mute", "Ghost Mute" };
} // namespace

TEST (HostedVst3State, theProgramListShowsTheTwelvePresets)
{
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    const juce::StringArray expected { "Tandrel Default", "Cowbell Fun Swing", "Neon Shuffle", "Tight Funk Tick",
                                       "Late-Night Hip Hop", "Disco Bell Bounce", "Micro House Pulse", "Wood & Glass",
                                       "Broken Beat Sparks", "Marching Tambo", "Tandrel Percussion", "Blue Ghost Parade" };

    ASSERT_EQ (plugin->getNumPrograms(), expected.size());

    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));

    EXPECT_EQ (names, expected);
}

TEST (HostedVst3State, aSavedInstanceRestoresIntoANewOneWithTheSameValues)
{
    auto original = loadVst3();
    ASSERT_NE (original, nullptr);

    original->setCurrentProgram (4); // "Late-Night Hip Hop"
    letTheHostTakeInThePluginsValues (*original);

    const float edited[] { 0.25f, 0.5f, 0.9f, 0.3f, 0.6f, 1.0f, 0.0f, 1.0f };
    for (size_t i = 0; i < std::size (parameterNames); ++i)
    {
        auto* parameter = findParameter (*original, parameterNames[i]);
        ASSERT_NE (parameter, nullptr) << parameterNames[i];
        parameter->setValueNotifyingHost (edited[i]);
    }

    juce::MemoryBlock saved;
    original->getStateInformation (saved);
    ASSERT_GT (saved.getSize(), (size_t) 0);

    auto restored = loadVst3();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    for (auto* name : parameterNames)
    {
        SCOPED_TRACE (name);
        auto* before = findParameter (*original, name);
        auto* after = findParameter (*restored, name);
        ASSERT_NE (after, nullptr);
        EXPECT_NEAR (after->getValue(), before->getValue(), 1.0e-4f);
        EXPECT_EQ (after->getCurrentValueAsText(), before->getCurrentValueAsText());
    }

    EXPECT_EQ (restored->getCurrentProgram(), 4);

    // The restored instance saves what it was given.
    juce::MemoryBlock savedAgain;
    restored->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
}

TEST (HostedVst3State, aStateChangeOutsideTheParametersReachesTheHostAsOne)
{
    // The editor's pattern, swing, pocket, pitch and double-time edits and the program list
    // all tell the host through the same call; a program change is the one a host can make
    // without a window.
    auto plugin = loadVst3();
    ASSERT_NE (plugin, nullptr);

    struct SavedStateListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
                ++notifications;
        }

        std::atomic<int> notifications { 0 };
    } listener;

    plugin->addListener (&listener);
    plugin->setCurrentProgram (4);

    // The plug-in's framework hands the news over from its own message thread: wait for it
    // rather than for a fixed time.
    tandrel::testing::pollUntil ([&] { return listener.notifications.load() > 0; });

    plugin->removeListener (&listener);
    EXPECT_GE (listener.notifications.load(), 1);
}
