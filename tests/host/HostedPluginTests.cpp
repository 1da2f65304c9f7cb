#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

// These tests load the plug-in binaries the build produced, the way a host does, so that
// the wrappers (not only the processor class) are proven.

namespace
{
    using tandrel::hosttest::Format;
    using tandrel::hosttest::loadPlugin;
    using tandrel::hosttest::findParameter;

    std::string formatName (const testing::TestParamInfo<Format>& info)
    {
        return info.param == Format::vst3 ? "VST3" : "LV2";
    }

    struct ExpectedParameter
    {
        const char* name;
        float defaultPlainValue;
        const char* defaultText;
        const char* label;
    };

    const ExpectedParameter expectedParameters[] {
        { "Accent Volume", 100.0f, "100 %", "%" },
        { "Normal Volume", 70.0f, "70 %", "%" },
        { "Ghost Volume", 30.0f, "30 %", "%" },
        { "Master Volume", 0.0f, "0.0 dB", "dB" },
        { "Hi Cut", 20000.0f, "20 kHz", "Hz" },
        { "Accent Mute", 0.0f, "Unmuted", "" },
        { "Normal Mute", 0.0f, "Unmuted", "" },
        { "Ghost Mute", 0.0f, "Unmuted", "" },
    };

    class HostedPlugin : public testing::TestWithParam<Format> {};
} // namespace

TEST_P (HostedPlugin, loadsWithItsNameAndAStereoInPlaceLayout)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Tandrel");
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    auto mono = plugin->getBusesLayout();
    mono.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
    mono.getChannelSet (false, 0) = juce::AudioChannelSet::mono();

    // An LV2 bundle declares its ports once, in stereo; VST3 hosts may ask for mono.
    if (GetParam() == Format::vst3)
    {
        EXPECT_TRUE (plugin->checkBusesLayoutSupported (mono));
    }

    auto mixed = plugin->getBusesLayout();
    mixed.getChannelSet (true, 0) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (mixed));
}

TEST_P (HostedPlugin, exposesTheEightParametersWithTheirDefaultsAndTexts)
{
    auto plugin = loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);

    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.name);
        auto* parameter = findParameter (*plugin, expected.name);
        ASSERT_NE (parameter, nullptr);

        // A fresh instance sits at the defaults of the first factory preset. VST3 hosts ask
        // the plug-in for its texts; LV2 hosts print the plain port value themselves.
        if (GetParam() == Format::vst3)
        {
            EXPECT_EQ (parameter->getText (parameter->getValue(), 100), expected.defaultText);
            EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), expected.defaultText);
            EXPECT_EQ (parameter->getLabel(), expected.label);
        }
        else
        {
            EXPECT_NEAR (parameter->getText (parameter->getValue(), 100).getFloatValue(), expected.defaultPlainValue, 0.01f);
            EXPECT_NEAR (parameter->getText (parameter->getDefaultValue(), 100).getFloatValue(), expected.defaultPlainValue, 0.01f);
        }
    }

    // The wrappers add their own bypass parameter; ours are the eight above.
    int ours = 0;
    for (auto* parameter : plugin->getParameters())
        for (const auto& expected : expectedParameters)
            if (parameter->getName (100) == expected.name)
                ++ours;

    EXPECT_EQ (ours, 8);
}

TEST (HostedVst3, parsesParameterTextsTheWayItShowsThem)
{
    auto plugin = loadPlugin (Format::vst3);
    ASSERT_NE (plugin, nullptr);

    auto* master = findParameter (*plugin, "Master Volume");
    auto* hiCut = findParameter (*plugin, "Hi Cut");
    ASSERT_NE (master, nullptr);
    ASSERT_NE (hiCut, nullptr);

    EXPECT_EQ (master->getText (master->getValueForText ("-12.5"), 100), "-12.5 dB");
    EXPECT_EQ (master->getText (master->getValueForText ("+3"), 100), "+3.0 dB");
    EXPECT_EQ (hiCut->getText (hiCut->getValueForText ("1500"), 100), "1.5 kHz");
}

INSTANTIATE_TEST_SUITE_P (BuiltBinaries, HostedPlugin, testing::Values (Format::vst3, Format::lv2), formatName);
