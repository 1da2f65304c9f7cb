/*
 * Drives a ClickTrackProcessor through a simulated host timeline and compares its output, sample
 * by sample, with signals built by hand. Each expected signal is the dry sum of the click frames
 * that should sound, run through a fresh HiCutFilter at the same cutoff. Ramp samples make each
 * frame's value distinct, so read rate, channel mapping, carry-over across blocks and voice
 * take-over show up as exact values. The render stats of each recorded block are checked alongside
 * the audio, and a weak_ptr shows when a replaced sample is actually freed.
 */
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/HiCutFilter.h"
#include "support/HostTimeline.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace tandrel::testing;
using tandrel::BeatPattern;
using Role = ClickTrackProcessor::SoundRole;
using S = tandrel::SubdivisionSound;

namespace
{
    // Every beat holds a single accent, so at 120 BPM and 48 kHz a click falls every 24000
    // samples, the first at sample 0.
    const BeatPattern accentsOnly { { S::accent }, { S::accent }, { S::accent }, { S::accent } };

    /** The dry signal through the same low-pass the clicks go through, from a fresh filter state. */
    std::vector<float> throughHiCut (std::vector<float> dry, double sampleRate, double cutoff)
    {
        // A new filter each time, so no filter state carries over from one expected signal to the
        // next.
        tandrel::HiCutFilter filter;
        filter.setCutoff (sampleRate, cutoff);
        filter.process (dry.data(), (int) dry.size());
        return dry;
    }

    std::vector<float> channelOf (const juce::AudioBuffer<float>& buffer, int channel)
    {
        return { buffer.getReadPointer (channel), buffer.getReadPointer (channel) + buffer.getNumSamples() };
    }

    void expectSignalsEqual (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // ASSERT in a helper returns only from the helper, so the calling test carries on after a
        // failure here.
        ASSERT_EQ (actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_NEAR (actual[i], expected[i], 1.0e-6f) << "at sample " << i;
    }

    /** A sample whose frame i holds (i + 1) / 100 on the left and the negative on the right (if stereo). */
    ClickTrackProcessor::SamplePointer makeRamp (int numFrames, double sampleRate, int numChannels)
    {
        // Values start at 0.01 rather than 0, so the first frame differs from silence and each
        // output value names the frame it came from.
        auto sample = std::make_shared<ClickTrackProcessor::LoadedSample>();
        sample->buffer.setSize (numChannels, numFrames);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numFrames; ++i)
                sample->buffer.setSample (channel, i, (channel == 0 ? 1.0f : -1.0f) * (float) (i + 1) / 100.0f);
        sample->sampleRate = sampleRate;
        return sample;
    }

    void useForAccent (EngineHarness& harness, ClickTrackProcessor::SamplePointer sample)
    {
        // The custom sample is only heard once the accent role, settings index 0, is also switched
        // over to use it.
        harness.processor->setCustomSample (Role::accent, std::move (sample));
        harness.processor->getSettings().setUseCustomSample (0, true);
    }
} // namespace

//==============================================================================
TEST (VoiceRendering, triggerGainsFollowVolumeMuteAndMaster)
{
    ClickTrackProcessor processor;
    auto& p = processor;

    // One processor serves every row, and each row sets all five parameters afresh, so no row
    // depends on what the previous row left behind.
    struct Case { const char* name; float accent; float normal; float ghost; float master; bool muteNormal; float expectedAccent; float expectedNormal; float expectedGhost; };
    const Case table[] {
        { "defaults", 100.0f, 70.0f, 30.0f, 0.0f, false, 1.01706f, 0.48285f, 0.07597f },
        { "normal at 50 (-10.467 dB)", 100.0f, 50.0f, 30.0f, 0.0f, false, 1.01706f, 0.24575f, 0.07597f },
        { "normal muted", 100.0f, 70.0f, 30.0f, 0.0f, true, 1.01706f, 0.0f, 0.07597f },
        { "volume 0", 0.0f, 70.0f, 30.0f, 0.0f, false, 0.0f, 0.48285f, 0.07597f },
        { "master +6 dB", 100.0f, 70.0f, 30.0f, 6.0f, false, 2.02925f, 0.96340f, 0.15158f },
        { "master at minus infinity", 100.0f, 70.0f, 30.0f, -100.0f, false, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        *p.getSettings().getVolumeParameter (0) = c.accent;
        *p.getSettings().getVolumeParameter (1) = c.normal;
        *p.getSettings().getVolumeParameter (2) = c.ghost;
        *p.getSettings().getMasterGainParameter() = c.master;
        *p.getSettings().getMuteParameter (1) = c.muteNormal;

        EXPECT_NEAR (p.getTriggerGainForSound (S::accent), c.expectedAccent, 1.0e-4f);
        EXPECT_NEAR (p.getTriggerGainForSound (S::normal), c.expectedNormal, 1.0e-4f);
        EXPECT_NEAR (p.getTriggerGainForSound (S::ghost), c.expectedGhost, 1.0e-4f);
        // An off slot gets exactly zero gain, whatever the volumes and master are.
        EXPECT_EQ (p.getTriggerGainForSound (S::off), 0.0f);
    }
}

TEST (VoiceRendering, pitchAndSampleRateSetTheReadRateOfATruncatingPlayback)
{
    // The increment is sourceRate / hostRate times 2^(semitones / 12). For 44100 / 48000 that
    // gives 0.91875, doubled to 1.8375 an octave up, and halved to 0.459375 for -20, which the
    // table expects to be clamped to -12.
    struct Case { const char* name; float pitch; double increment; };
    // A 44.1 kHz sample at a host rate of 48 kHz.
    const Case table[] { { "pitch 0", 0.0f, 0.91875 }, { "one octave up", 12.0f, 1.8375 }, { "-20 is used as -12", -20.0f, 0.459375 } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        EngineHarness harness;
        harness.processor->setEditablePattern (accentsOnly);
        useForAccent (harness, makeRamp (300, 44100.0, 1));
        harness.processor->getSettings().setPitchSemitones (0, c.pitch);
        HostTimeline host (harness, 120.0);
        // 2000 samples at 48 kHz is less than a beat, so only the click at sample 0 sounds.
        host.play (2000);

        const auto gain = harness.processor->getTriggerGainForSound (S::accent);
        // The read position advances by the increment each sample and is truncated to a frame.
        std::vector<float> dry (2000, 0.0f);
        double position = 0.0;
        // Truncation, not interpolation: at 0.91875 the positions 0, 0.919 and 1.84 read frames 0,
        // 0 and 1, so some frames repeat. The loop stops once the position passes frame 299.
        for (size_t j = 0; j < dry.size() && (int) position < 300; ++j, position += c.increment)
            dry[j] = (float) ((int) position + 1) / 100.0f * gain;

        // The processor's hi-cut is never set here, so filtering the expected signal at 20 kHz
        // pins down what the untouched setting does at 48 kHz.
        const auto expected = throughHiCut (dry, 48000.0, 20000.0);
        expectSignalsEqual (channelOf (harness.buffer, 0), expected);
        // A mono sample is written identically to both output channels.
        expectSignalsEqual (channelOf (harness.buffer, 1), expected);
    }
}

TEST (VoiceRendering, aStereoSampleFeedsAMonoOutputFromItsLeftChannel)
{
    EngineHarness harness;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (harness.processor->setBusesLayout (mono));
    // prepareToPlay runs again after the layout change, so the processor is prepared for one
    // channel.
    harness.processor->prepareToPlay (48000.0, 4096);
    harness.processor->setEditablePattern (accentsOnly);
    useForAccent (harness, makeRamp (100, 48000.0, 2));
    HostTimeline host (harness, 120.0);

    harness.playHead.position = host.position();
    juce::AudioBuffer<float> monoBuffer (1, 256);
    monoBuffer.clear();
    // processBlock is called directly on a one-channel buffer instead of through host.play, which
    // plays into the harness's own buffer. That is why the play head is set by hand above.
    harness.processor->processBlock (monoBuffer, harness.midi);

    const auto gain = harness.processor->getTriggerGainForSound (S::accent);
    std::vector<float> dry (256, 0.0f);
    // Only the left channel's positive ramp is expected. Mixing in the right channel's negated
    // ramp would cancel it to zero.
    for (int j = 0; j < 100; ++j)
        dry[(size_t) j] = (float) (j + 1) / 100.0f * gain;

    expectSignalsEqual (channelOf (monoBuffer, 0), throughHiCut (dry, 48000.0, 20000.0));
}

TEST (VoiceRendering, aClickOnTheLastSampleOfABlockContinuesInTheNextAndEveryWriteIsCounted)
{
    EngineHarness harness;
    harness.processor->setEditablePattern (accentsOnly);
    useForAccent (harness, makeRamp (40, 48000.0, 1));
    HostTimeline host (harness, 120.0);

    // The click of ppq 1.0 falls on sample 511 of a 512-sample block.
    host.relocate (1.0 - 511.0 / 24000.0);
    host.play (512);
    ASSERT_EQ (harness.processor->getNumLastBlockEvents(), 1);
    EXPECT_EQ (harness.processor->getLastBlockEvents()[0].sampleOffset, 511);
    EXPECT_EQ (harness.lastBlock().stats.renderedSampleWrites, 2);   // one frame, two channels
    EXPECT_EQ (harness.lastBlock().stats.activeVoices, 1);
    auto output = channelOf (harness.buffer, 0);

    host.play (512);
    // The other 39 of the 40 frames land in the second block, again on both channels, and the
    // voice ends inside it.
    EXPECT_EQ (harness.lastBlock().stats.renderedSampleWrites, 2 * 39);
    EXPECT_EQ (harness.lastBlock().stats.activeVoices, 0);
    const auto second = channelOf (harness.buffer, 0);
    output.insert (output.end(), second.begin(), second.end());

    const auto gain = harness.processor->getTriggerGainForSound (S::accent);
    std::vector<float> dry (1024, 0.0f);
    // Frame i lands at sample 511 + i of the joined blocks, with no gap or repeated frame at the
    // block boundary.
    for (int i = 0; i < 40; ++i)
        dry[(size_t) (511 + i)] = (float) (i + 1) / 100.0f * gain;

    expectSignalsEqual (output, throughHiCut (dry, 48000.0, 20000.0));
}

// A sample measured to end early (zeros after its sound) plays exactly as the same sample left
// unmeasured, and its voice sounds until its last frame: only the adding of zeros is skipped.
TEST (VoiceRendering, aSampleEndingInZerosSoundsTheSameAndItsVoiceLastsToItsLastFrame)
{
    // Both channels are silent after frame 300 of the 1500, and the right channel has scattered
    // zeros inside its sound. The measured length of 300 therefore has to follow the later of the
    // two channels' last nonzero frames.
    const auto makeSample = [] (bool measured, double rate)
    {
        auto sample = std::make_shared<ClickTrackProcessor::LoadedSample>();
        sample->buffer.setSize (2, 1500);
        sample->buffer.clear();
        for (int i = 0; i < 300; ++i)
        {
            sample->buffer.setSample (0, i, std::sin ((float) i * 0.3f) * 0.5f);
            sample->buffer.setSample (1, i, (i % 7 == 0) ? 0.0f : -0.25f);
        }
        sample->sampleRate = rate;
        if (measured)
            sample->measureAudibleFrames();
        return ClickTrackProcessor::SamplePointer (std::move (sample));
    };

    EXPECT_EQ (makeSample (true, 48000.0)->getAudibleFrames(), 300);
    // Unmeasured, the audible length is the whole buffer.
    EXPECT_EQ (makeSample (false, 48000.0)->getAudibleFrames(), 1500);

    // At the host's rate (frame by frame) and at another (a pitched read).
    for (const auto sampleRate : { 48000.0, 44100.0 })
    {
        SCOPED_TRACE (sampleRate);
        std::vector<float> outputs[2];
        std::vector<int> activeVoices[2];
        std::vector<int64_t> writes[2];

        // The bool indexes the arrays: entry 0 is the unmeasured run, entry 1 the measured one.
        for (const auto measured : { false, true })
        {
            EngineHarness harness;
            harness.processor->setEditablePattern (accentsOnly);
            useForAccent (harness, makeSample (measured, sampleRate));
            HostTimeline host (harness, 120.0);

            // Eight blocks of 256 cover 2048 samples. That is past the sample's end at either
            // rate: at 44.1 kHz its 1500 frames last 1500 / 0.91875 ≈ 1633 samples.
            for (int block = 0; block < 8; ++block)
            {
                host.play (256);
                for (int channel = 0; channel < 2; ++channel)
                {
                    const auto samples = channelOf (harness.buffer, channel);
                    outputs[measured].insert (outputs[measured].end(), samples.begin(), samples.end());
                }
                activeVoices[measured].push_back (harness.lastBlock().stats.activeVoices);
                writes[measured].push_back (harness.lastBlock().stats.renderedSampleWrites);
            }
        }

        ASSERT_EQ (outputs[0].size(), outputs[1].size());
        for (size_t i = 0; i < outputs[0].size(); ++i)
            ASSERT_EQ (outputs[1][i], outputs[0][i]) << "at sample " << i;

        EXPECT_EQ (activeVoices[1], activeVoices[0]);
        EXPECT_EQ (writes[1], writes[0]);
        // Block 4 spans samples 1024 to 1279, after frame 300 has played but before the buffer
        // ends, so the voice must still count as active.
        EXPECT_EQ (activeVoices[1][4], 1);   // past its sound, before its last frame
    }
}

TEST (VoiceRendering, theSeventeenthClickTakesOverTheEarliestVoiceWhichFadesOut)
{
    // At 44.1 kHz the hi-cut's top leaves the filter out, so the output is the voices' plain sum.
    EngineHarness harness (44100.0);
    harness.processor->setEditablePattern (BeatPattern (4, std::vector<S> (4, S::accent)));
    // A one-second sample outlasts sixteen clicks 2205 apart (35280 samples), so the first voice
    // is still ringing when the seventeenth click arrives.
    useForAccent (harness, makeSample (44100, 44100.0, 0.1f));
    HostTimeline host (harness, 300.0);

    // Sixteenths at 300 BPM are 2205 samples apart: the seventeenth click comes while all sixteen ring.
    constexpr int spacing = 2205, takeOverAt = 16 * spacing;
    std::vector<float> output;
    int started = 0, takenOver = 0;

    // Playback runs 1000 samples past the take-over so the whole 66-sample fade is captured.
    while (host.sample < takeOverAt + 1000)
    {
        host.play (600);
        output.insert (output.end(), harness.buffer.getReadPointer (0), harness.buffer.getReadPointer (0) + 600);
        started += harness.lastBlock().stats.voicesStarted;
        takenOver += harness.lastBlock().stats.unavailableVoices;
    }

    EXPECT_EQ (started, 17);
    // Exactly one click found no free voice: the seventeenth.
    EXPECT_EQ (takenOver, 1);
    EXPECT_EQ (harness.lastBlock().stats.activeVoices, 16);

    // The new click starts on its own sample at full level; the one it replaced ramps linearly
    // from its level to nothing over 1.5 ms, one small step a sample, then the sum is sixteen tails again.
    const auto g = harness.processor->getTriggerGainForSound (S::accent);
    // 1.5 ms at 44100 Hz is 66.15 samples, which rounds to 66.
    const auto fade = (int) std::lround (tandrel::VoicePool::takeOverFadeSeconds * 44100.0);
    ASSERT_EQ (fade, 66);

    // Where the seventeenth click starts: the one jump of almost a full click.
    auto onset = takeOverAt - 100;
    // Scans from 100 samples before the expected onset for the first rise of at least half a
    // trigger gain. The ringing voices each hold a tenth of the gain, so only a new click's first
    // frame, at full level, jumps that far.
    while (onset < (int) output.size() - 1 && output[(size_t) onset] - output[(size_t) onset - 1] < 0.5f * g)
        ++onset;
    ASSERT_NEAR (onset, takeOverAt, 1);

    std::vector<float> expected;
    for (int i = onset - 10; i < onset + fade + 10; ++i)
    {
        const auto k = i - onset;
        if (k < 0)
            expected.push_back (16 * 0.1f * g);
        else
        {
            // The replaced voice falls by one 67th of its 0.1 level per sample: 66/67 at k = 0,
            // 1/67 at k = 65, and nothing from k = 66 on.
            const auto replaced = k < fade ? 0.1f * g * (float) (fade - k) / (float) (fade + 1) : 0.0f;
            // Fifteen untouched tails, plus the new voice (its first frame at full level, then
            // 0.1), plus the fading voice.
            expected.push_back (15 * 0.1f * g + (k == 0 ? 1.0f : 0.1f) * g + replaced);
        }
    }

    // Seventeen voices summed in single precision: a tolerance for their rounding.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR (output[(size_t) onset - 10 + i], expected[i], 1.0e-5f) << "at " << (int) i - 10 << " samples from the onset";
}

// Compares scheduled triggers with voices started over whole runs. Equal counts mean no click was
// dropped, whether there are four triggers per beat at doubled time or five-second samples still
// ringing as new clicks arrive.
TEST (VoiceRendering, everyScheduledClickSoundsAtFastSettingsAndWithLongSamples)
{
    struct Case { const char* name; double bpm; bool doubleTime; int slotsPerBeat; bool fiveSecondSample; double seconds; };
    const Case table[] {
        { "four 16ths per beat, Acc Kick, 180 BPM in double time", 180.0, true, 4, false, 8.0 },
        { "a five-second custom sample at 60 BPM", 60.0, false, 1, true, 30.0 },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        EngineHarness harness (48000.0, 512);
        auto& settings = harness.processor->getSettings();
        harness.processor->setEditablePattern (BeatPattern (4, std::vector<S> ((size_t) c.slotsPerBeat, S::accent)));
        settings.setDoubleTimeEnabled (c.doubleTime);
        // Picks a bundled sample by id for role 0. In the long-sample case, the custom sample set
        // below replaces it.
        settings.setSampleChoice (0, tandrel::findBundledSampleDefinitionIndexById ("acc-kick"));

        if (c.fiveSecondSample)
            useForAccent (harness, makeSample (5 * 48000, 48000.0, 0.2f));

        HostTimeline host (harness, c.bpm);
        int scheduled = 0, sounded = 0;

        while (host.sample < (int64_t) (c.seconds * 48000.0))
        {
            host.play (512);
            scheduled += harness.lastBlock().stats.triggersScheduled;
            sounded += harness.lastBlock().stats.voicesStarted;
        }

        // More than sixteen clicks, so the run goes past the sixteen voices that ring at once in
        // the take-over test.
        EXPECT_GT (scheduled, 16);
        EXPECT_EQ (sounded, scheduled);
        std::cout << "[ figures  ] " << c.name << ": " << sounded << " of " << scheduled << " clicks sounded\n";
    }
}

TEST (VoiceRendering, masterAtMinusInfinityCutsRingingClicksAndStartsNone)
{
    EngineHarness harness;
    harness.processor->setEditablePattern (accentsOnly);
    // A two-second sample, which would still be ringing through the following blocks if the master
    // were left alone.
    useForAccent (harness, makeSample (96000, 48000.0, 0.5f));
    HostTimeline host (harness, 120.0);

    host.play (1000);
    ASSERT_EQ (harness.lastBlock().stats.activeVoices, 1);

    *harness.processor->getSettings().getMasterGainParameter() = -100.0f;

    for (int i = 0; i < 60; ++i)
    {
        host.play (1000);
        // The very first block after the change already has no voice and exact silence, so the
        // ringing click is cut, not faded out.
        ASSERT_EQ (harness.lastBlock().stats.activeVoices, 0);
        ASSERT_EQ (harness.lastBlock().stats.voicesStarted, 0);
        ASSERT_EQ (harness.buffer.getMagnitude (0, 1000), 0.0f);
    }

    // Twelve blocks of 1000 samples hold one beat of 24000: the clicks were scheduled and counted as silent.
    const auto silentClicks = std::count_if (harness.blocks.end() - 60, harness.blocks.end(),
                                             [] (const RecordedBlock& b) { return b.stats.zeroGainVoices == 1; });
    // The sixty blocks span samples 1000 to 61000, which hold the clicks at 24000 and 48000, so
    // exactly two blocks record a zero-gain click.
    EXPECT_EQ (silentClicks, 2);
}

TEST (VoiceRendering, theHiCutShapesTheClicksAndLeavesTheInputUntouched)
{
    // Two identical processors, one fed a loud 5 kHz tone and one silence: their difference is the tone.
    EngineHarness withInput, silent;
    juce::AudioBuffer<float> clicksAt20k;

    for (auto* harness : { &withInput, &silent })
    {
        harness->processor->setEditablePattern (accentsOnly);
        useForAccent (*harness, makeSample (400, 48000.0, 0.3f));
        *harness->processor->getSettings().getHiCutParameter() = 300.0f;
    }

    HostTimeline hostA (withInput, 120.0);
    HostTimeline hostB (silent, 120.0);
    // The tone is written into the buffer the processor works on in place, so the output holds the
    // input plus the clicks.
    withInput.buffer.setSize (2, 2048);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 2048; ++i)
            withInput.buffer.setSample (channel, i, 0.8f * std::sin (2.0f * juce::MathConstants<float>::pi * 5000.0f * (float) i / 48000.0f));

    const juce::AudioBuffer<float> input (withInput.buffer);
    withInput.playHead.position = hostA.position();
    // Processed through the harness directly, with the play head set by hand, so the buffer
    // holding the tone is the one processed.
    withInput.process (2048, true);
    hostB.play (2048);

    // Subtracting the silent run's output leaves the input to within 1e-6. The 300 Hz low-pass
    // therefore shaped only the clicks and left the 5 kHz tone undamped.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 2048; ++i)
            ASSERT_NEAR (withInput.buffer.getSample (channel, i) - silent.buffer.getSample (channel, i),
                         input.getSample (channel, i), 1.0e-6f);

    // The clicks themselves went through a 300 Hz low-pass.
    std::vector<float> dry (2048, 0.0f);
    const auto gain = silent.processor->getTriggerGainForSound (S::accent);
    for (int i = 0; i < 400; ++i)
        dry[(size_t) i] = (i == 0 ? 1.0f : 0.3f) * gain;

    expectSignalsEqual (channelOf (silent.buffer, 1), throughHiCut (dry, 48000.0, 300.0));
}

TEST (VoiceRendering, aReplacedSampleLivesOnInItsVoiceAndIsFreedOnlyByTheCollector)
{
    EngineHarness harness;
    harness.processor->setEditablePattern (BeatPattern { { S::accent }, { S::off }, { S::off }, { S::off } });
    auto original = makeSample (30000, 48000.0, 0.5f);
    // A weak_ptr watches the sample without keeping it alive, so expired() reports when its last
    // owner lets go.
    std::weak_ptr<const ClickTrackProcessor::LoadedSample> watch = original;
    // After the move the test holds no strong reference; only the processor, and then the voice it
    // triggers, keep the sample alive.
    useForAccent (harness, std::move (original));
    HostTimeline host (harness, 120.0);

    host.play (1000);
    ASSERT_EQ (harness.lastBlock().stats.voicesStarted, 1);

    // Replaced while its click rings: the voice keeps it, the retire list keeps it, the collector leaves it.
    auto replacement = makeSample (10, 48000.0, 0.0f);
    harness.processor->setCustomSample (Role::accent, replacement);
    // Collecting while the voice still plays must leave the old sample on the retire list.
    harness.processor->collectRetiredSamples();
    EXPECT_EQ (harness.processor->getNumRetiredSamples(), 1u);
    EXPECT_FALSE (watch.expired());

    // The voice ends on the audio thread (30000 frames); the sample must survive that.
    while (host.sample < 40000)
        host.play (1000);

    EXPECT_EQ (harness.lastBlock().stats.activeVoices, 0);
    EXPECT_FALSE (watch.expired());

    // Only this collect call on the test thread releases the sample. The voice ending on the audio
    // thread left it on the retire list.
    harness.processor->collectRetiredSamples();
    EXPECT_EQ (harness.processor->getNumRetiredSamples(), 0u);
    EXPECT_TRUE (watch.expired());

    // The next bar's click plays the replacement: ten frames, two channels.
    while (host.ppq() <= 4.0)
        host.play (1000);

    const auto& last = harness.lastBlock();
    EXPECT_EQ (last.stats.voicesStarted, 1);
    EXPECT_EQ (last.stats.renderedSampleWrites, 2);
}
