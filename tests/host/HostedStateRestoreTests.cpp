#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

// A host that compares its parameters after restoring a saved state, as validators do: set
// random values, save, set other random values, restore, and every parameter must read as it
// did when the state was saved. Switches are the hard part: a host may leave one between its
// steps (0.2 reads "Unmuted"), and it expects that value back, not the step.

namespace
{
    using tandrel::hosttest::Format;

    std::string formatName (const testing::TestParamInfo<Format>& info)
    {
        return info.param == Format::vst3 ? "VST3" : "LV2";
    }

    juce::Array<juce::AudioProcessorParameter*> hostParameters (juce::AudioPluginInstance& plugin)
    {
        juce::Array<juce::AudioProcessorParameter*> parameters;

        for (auto* parameter : plugin.getParameters())
            if (parameter->isAutomatable() && parameter != plugin.getBypassParameter())
                parameters.add (parameter);

        return parameters;
    }

    juce::MemoryBlock save (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    }

    /** One block, as a host runs between edits: LV2 hands the plug-in's values to the host
        through its output port, so the host's view is current only after a run. */
    void runOneBlock (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }

    std::vector<float> readValues (const juce::Array<juce::AudioProcessorParameter*>& parameters)
    {
        std::vector<float> values;

        for (auto* parameter : parameters)
            values.push_back (parameter->getValue());

        return values;
    }

    class HostedStateRestore : public testing::TestWithParam<Format> {};
} // namespace

TEST_P (HostedStateRestore, everyParameterReadsAsSavedAfterARestoreWhateverTheValues)
{
    auto plugin = tandrel::hosttest::loadPlugin (GetParam());
    ASSERT_NE (plugin, nullptr);
    // The eight of the plug-in, and in VST3 the program parameter JUCE's wrapper adds.
    const auto parameters = hostParameters (*plugin);
    ASSERT_GE (parameters.size(), 8);

    for (const auto seed : { 1, 2, 3, 0x2a, 0x5eed, 977, 31337, 123456789 })
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        juce::Random random (seed);

        for (auto* parameter : parameters)
            parameter->setValue (random.nextFloat());

        // Floats hold their legal values (the master moves in 0.1 dB steps): the host learns
        // them at its first restore, as when a project is opened. What it reads then is what
        // every later restore of that save must give back.
        const auto current = save (*plugin);
        plugin->setStateInformation (current.getData(), (int) current.getSize());
        runOneBlock (*plugin);
        const auto saved = save (*plugin);
        const auto expected = readValues (parameters);

        for (auto* parameter : parameters)
            parameter->setValue (random.nextFloat());

        runOneBlock (*plugin);
        plugin->setStateInformation (saved.getData(), (int) saved.getSize());
        runOneBlock (*plugin);
        const auto restored = readValues (parameters);

        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_NEAR (restored[(size_t) i], expected[(size_t) i], 1.0e-6f) << parameters[i]->getName (64);

        EXPECT_EQ (save (*plugin), saved) << "the state read back differs from the one restored";
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltBinaries, HostedStateRestore, testing::Values (Format::vst3, Format::lv2), formatName);
