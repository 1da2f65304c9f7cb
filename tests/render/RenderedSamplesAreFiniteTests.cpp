/*
 * Checks that the tandrel-render executable only ever writes finite samples. The render helper
 * runs it as a child process with 32-bit output forced on, then reads the WAV back and counts
 * every sample that is not finite. One test sweeps sample rates against hi-cut settings. The other
 * saves a processor state whose custom samples hold an infinity, and accepts either a refusal with
 * its message and no file, or a clean file. Each test works in a fresh temporary folder.
 */
#include "ImpulseClicks.h"

#include <gtest/gtest.h>

#include <limits>

// A rendered file never holds NaN or infinity, at any sample rate: players and editors choke
// on them. When the audio would, tandrel-render fails and writes nothing.

namespace
{
// exitCode stays -1 when the process could not start or did not finish within the wait.
struct Rendered
{
    int exitCode = -1;
    juce::String output;
    // Counts samples over all channels, not frames.
    int64_t numSamples = 0;
    int64_t nonFinite = 0;
};

Rendered render (juce::StringArray arguments, const juce::File& out)
{
    // The executable goes first to form the command line; the fixed flags follow the caller's,
    // with the output path last.
    arguments.insert (0, TANDREL_RENDER_EXECUTABLE);
    arguments.addArray ({ "--bit-depth", "32", "--quiet", "--force", out.getFullPathName() });

    juce::ChildProcess process;
    Rendered rendered;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return rendered;

    rendered.output = process.readAllProcessOutput();

    // Waits at most 60 seconds.
    if (process.waitForProcessToFinish (60000))
        rendered.exitCode = (int) process.getExitCode();

    // The file is read whatever the exit code; when nothing was written the reader is null and
    // both counts stay 0.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (out.createInputStream().release(), true));

    if (reader != nullptr)
    {
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                rendered.nonFinite += std::isfinite (audio.getSample (channel, i)) ? 0 : 1;

        // For example, 2 channels of 96000 frames give 192000.
        rendered.numSamples = (int64_t) audio.getNumSamples() * audio.getNumChannels();
    }

    return rendered;
}

class RenderedSamples : public testing::Test
{
protected:
    // createTempFile only names an unused path; the constructor makes it a folder and the
    // destructor removes it with every render inside.
    juce::File folder = juce::File::createTempFile ("tandrel-finite-tests");

    RenderedSamples() { folder.createDirectory(); }
    ~RenderedSamples() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F (RenderedSamples, areFiniteAtEveryRateAndHiCut)
{
    // Nine rates by three hi-cuts give 27 renders of two bars each.
    const char* rates[] { "8000", "11025", "16000", "22050", "24000", "32000", "44100", "96000", "384000" };
    const char* hiCuts[] { "20000", "16500", "3000" };

    for (const auto* rate : rates)
    {
        for (const auto* hiCut : hiCuts)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, hi-cut " + hiCut);
            const auto out = folder.getChildFile (juce::String (rate) + "-" + hiCut + ".wav");
            const auto rendered = render ({ "--bars", "2", "--sample-rate", rate, "--hi-cut", hiCut }, out);

            // ASSERT ends the sweep at the first failed render and prints its output.
            ASSERT_EQ (rendered.exitCode, 0) << rendered.output;
            EXPECT_GT (rendered.numSamples, 0);
            EXPECT_EQ (rendered.nonFinite, 0);
        }
    }
}

TEST_F (RenderedSamples, audioThatWouldHoldNonFiniteSamplesIsNeverWritten)
{
    // A float WAV custom sample holding an infinity, saved in a state as an import saves it.
    juce::MemoryBlock file;
    {
        // The writer's scope ends before the block is read back, so the in-memory WAV is complete.
        auto* stream = new juce::MemoryOutputStream (file, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream, 48000.0, 1, 32, {}, 0));
        juce::AudioBuffer<float> poisoned (1, 64);
        poisoned.clear();
        poisoned.setSample (0, 0, 1.0f);
        // A unit impulse at sample 0, then an infinity at sample 10 of 64.
        poisoned.setSample (0, 10, std::numeric_limits<float>::infinity());
        writer->writeFromAudioSampleBuffer (poisoned, 0, poisoned.getNumSamples());
    }

    ClickTrackProcessor::SamplePointer sample;
    const auto imported = ClickTrackProcessor::createCustomSampleFromReader (
        std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (file, false), true)),
        "poisoned.wav", &file, sample);

    if (imported.failed())
        GTEST_SUCCEED() << "the import refuses such a sample: " << imported.getErrorMessage();

    const auto state = folder.getChildFile ("poisoned.state");
    {
        ClickTrackProcessor processor;

        // With no imported sample nothing is set, and the render below must still pass; otherwise
        // every role gets the sample and is switched to use it.
        if (sample != nullptr)
            for (int role = 0; role < ClickTrackProcessor::numRoles; ++role)
            {
                processor.setCustomSample (static_cast<ClickTrackProcessor::SoundRole> (role), sample);
                processor.getSettings().setUseCustomSample ((size_t) role, true);
            }

        juce::MemoryBlock bytes;
        // These bytes are what the renderer reads through --state.
        processor.getStateInformation (bytes);
        ASSERT_TRUE (state.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    const auto out = folder.getChildFile ("poisoned.wav");
    const auto rendered = render ({ "--state", state.getFullPathName(), "--bars", "1" }, out);

    // Either the render fails with a sentence and leaves nothing, or what it wrote is clean.
    if (rendered.exitCode == 1)
    {
        EXPECT_TRUE (rendered.output.contains ("not a number or infinite; nothing was written.")) << rendered.output;
        EXPECT_FALSE (out.exists());
    }
    else
    {
        // Any exit other than 1 must be 0, and the written file must then hold no non-finite
        // sample.
        ASSERT_EQ (rendered.exitCode, 0) << rendered.output;
        EXPECT_EQ (rendered.nonFinite, 0);
    }
}
