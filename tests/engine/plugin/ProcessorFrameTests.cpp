/*
 * Unit tests for the click-track processor's fixed identity, its bus-layout rules, its sample-rate
 * fallback, its pass-through while stopped, and the bundled sample library's decoding, lookup and
 * clamping. Each test builds its own processor, so no state carries from one test to the next.
 */
#include "engine/plugin/ClickTrackProcessor.h"
#include "engine/sound/BundledSampleLibrary.h"

#include <gtest/gtest.h>

namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    // Builds a layout with exactly one input bus and one output bus, so each table row checks one
    // input/output pairing.
    Layout makeLayout (const juce::AudioChannelSet& input, const juce::AudioChannelSet& output)
    {
        Layout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }
} // namespace

// Pins the fixed capabilities: audio only, an editor, no tail, and by default one stereo input bus
// and one stereo output bus.
TEST (ProcessorFrame, identityAndCapabilities)
{
    ClickTrackProcessor processor;
    EXPECT_EQ (processor.getName(), "Tandrel");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorFrame, acceptsOnlyMatchingMonoOrStereoLayouts)
{
    ClickTrackProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // Only matching mono or matching stereo pairs pass; mismatched widths, a disabled input or a
    // surround set are rejected.
    struct Case { const char* name; Layout layout; bool supported; };
    const Case table[] {
        { "stereo in, stereo out", makeLayout (stereo, stereo), true },
        { "mono in, mono out", makeLayout (mono, mono), true },
        { "mono in, stereo out", makeLayout (mono, stereo), false },
        { "stereo in, mono out", makeLayout (stereo, mono), false },
        { "input disabled", makeLayout (juce::AudioChannelSet::disabled(), stereo), false },
        { "5.1", makeLayout (juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::create5point1()), false },
    };

    for (const auto& c : table)
    {
        // Labels any failure with the row name, so a failing row can be found in the loop.
        SCOPED_TRACE (c.name);
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.supported);
    }
}

TEST (ProcessorFrame, aSampleRateOfZeroFallsBackTo44100)
{
    ClickTrackProcessor processor;
    // A host rate of zero is replaced by 44100, and the next valid call overrides it, so the
    // fallback does not stick.
    processor.prepareToPlay (0.0, 512);
    EXPECT_EQ (processor.getCurrentSampleRate(), 44100.0);
    processor.prepareToPlay (96000.0, 64);
    EXPECT_EQ (processor.getCurrentSampleRate(), 96000.0);
}

TEST (ProcessorFrame, inputPassesThroughUntouchedWhileStopped)
{
    ClickTrackProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    // Each channel gets a different gain and sign, so a swap or mix of channels would change the
    // output.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (channel, i, std::sin ((float) i * 0.01f) * (channel == 0 ? 0.5f : -0.25f));

    juce::AudioBuffer<float> original (buffer);
    juce::MidiBuffer midi;
    // No transport is playing, so the block must come back bit-identical; ASSERT_EQ on floats
    // demands exact equality, not closeness.
    processor.processBlock (buffer, midi);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (channel, i), original.getSample (channel, i));
}

TEST (BundledSamples, everyBuiltInSoundDecodesAsNormalisedStereoAt48k)
{
    ClickTrackProcessor processor;
    const auto& samples = processor.getBundledSamples();
    // There is one decoded sample per definition, in definition order, so index i pairs with
    // definition i.
    ASSERT_EQ (samples.size(), (size_t) tandrel::bundledSampleCount);

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& sample = samples[i];
        SCOPED_TRACE (tandrel::bundledSampleDefinitions[i].id);
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->id, tandrel::bundledSampleDefinitions[i].id);
        EXPECT_EQ (sample->displayName, juce::String (juce::CharPointer_UTF8 (tandrel::bundledSampleDefinitions[i].label)));
        EXPECT_EQ (sample->buffer.getNumChannels(), 2);
        // More than 4800 frames at 48 kHz means each sound lasts longer than 0.1 s.
        EXPECT_GT (sample->buffer.getNumSamples(), 4800);
        EXPECT_EQ (sample->sampleRate, 48000.0);
        // Built-in sounds carry no file name and keep no encoded bytes; they exist only as decoded
        // buffers.
        EXPECT_TRUE (sample->fileName.isEmpty());
        EXPECT_EQ (sample->encodedData.getSize(), (size_t) 0);

        // The 0.95 peak applies to the loudest channel, so the check takes the maximum over all
        // channels.
        float peak = 0.0f;
        for (int channel = 0; channel < sample->buffer.getNumChannels(); ++channel)
            peak = std::max (peak, sample->buffer.getMagnitude (channel, 0, sample->buffer.getNumSamples()));

        EXPECT_NEAR (peak, 0.95f, 1.0e-6f);
    }
}

TEST (BundledSamples, idsAndLabelsLookUpExactly)
{
    struct Case { const char* id; int index; };
    // Lookup is exact and case-sensitive: a change of case, a leading space or the empty string
    // all give -1.
    const Case table[] { { "woodblock", 7 }, { "Block", -1 }, { "e-snare-hat", 21 }, { "", -1 },
                         { "click", 0 }, { "Click", -1 }, { " click", -1 }, { "shaker-1-full", 8 } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (tandrel::findBundledSampleDefinitionIndexById (c.id), c.index);
    }

    const auto labels = tandrel::getBundledSampleChoiceLabels();
    // Labels are index-aligned with definition ids; for example, index 7 holds id "woodblock" with
    // label "Block".
    ASSERT_EQ (labels.size(), 22);
    EXPECT_EQ (labels[0], "Click");
    EXPECT_EQ (labels[7], "Block");
    EXPECT_EQ (labels[21], "E-S&H");
}

TEST (BundledSamples, storedChoicesOutsideTheListAreClamped)
{
    ClickTrackProcessor processor;

    // Choice 30 is past the last index, 21, so it clamps to "e-snare-hat"; below, -4 clamps to
    // index 0, "click".
    processor.getSettings().setSampleChoice (0, 30);
    auto sample = processor.getLoadedSampleForSound (tandrel::SubdivisionSound::accent);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->id, "e-snare-hat");

    processor.getSettings().setSampleChoice (0, -4);
    sample = processor.getLoadedSampleForSound (tandrel::SubdivisionSound::accent);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->id, "click");

    // The off role never has a sample, whatever the stored choices.
    EXPECT_EQ (processor.getLoadedSampleForSound (tandrel::SubdivisionSound::off), nullptr);
}

TEST (BundledSamples, rolesStartOnTheirDefaultSounds)
{
    ClickTrackProcessor processor;
    // Roles 0, 1 and 2 start on list entries 5, 7 and 2; entry 7 is the woodblock.
    EXPECT_EQ (processor.getSettings().getSampleChoice (0), 5);
    EXPECT_EQ (processor.getSettings().getSampleChoice (1), 7);
    EXPECT_EQ (processor.getSettings().getSampleChoice (2), 2);
}
