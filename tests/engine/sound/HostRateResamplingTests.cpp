#include "engine/ReferenceResampler.h"
#include "engine/InMemoryAudio.h"
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/HiCutFilter.h"
#include "engine/sound/PlayableSounds.h"
#include "engine/sound/VoicePool.h"
#include "support/HostTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace tandrel::testing;
using S = tandrel::SubdivisionSound;

namespace
{
    constexpr double soundsRate = 48000.0;

    /** The first channel of a render of the default preset from bar 1 at the host rate, and the same
        clicks before the hi-cut: each event's sound at its offset and trigger gain, frame for frame. */
    struct PresetRender
    {
        std::vector<float> output;
        std::vector<float> dry;
    };

    PresetRender renderDefaultPreset (double hostRate, double seconds)
    {
        EngineHarness harness (hostRate);
        HostTimeline host (harness, 120.0);
        PresetRender render;
        const auto frames = (size_t) std::lround (seconds * hostRate);
        constexpr int blockSize = 480;
        render.dry.resize (frames + (size_t) blockSize, 0.0f);

        while (render.output.size() < frames)
        {
            const auto blockStart = render.output.size();
            host.play (blockSize);
            render.output.insert (render.output.end(), harness.buffer.getReadPointer (0), harness.buffer.getReadPointer (0) + blockSize);

            for (int i = 0; i < harness.processor->getNumLastBlockEvents(); ++i)
            {
                const auto& event = harness.processor->getLastBlockEvents()[(size_t) i];
                const auto sound = harness.processor->getLoadedSampleForSound (event.sound);

                if (! event.audible || sound == nullptr)
                    continue;

                const auto gain = harness.processor->getTriggerGainForSound (event.sound);
                const auto* frame = sound->buffer.getReadPointer (0);

                for (auto n = blockStart + (size_t) event.sampleOffset, k = (size_t) 0;
                     n < render.dry.size() && k < (size_t) sound->buffer.getNumSamples(); ++n, ++k)
                    render.dry[n] += frame[k] * gain;
            }
        }

        render.output.resize (frames);
        render.dry.resize (frames);
        return render;
    }

    std::vector<float> throughHiCut (std::vector<float> signal, double sampleRate)
    {
        tandrel::HiCutFilter filter;
        filter.setCutoff (sampleRate, (double) tandrel::ranges::maximumHiCutHz);
        filter.process (signal.data(), (int) signal.size());
        return signal;
    }

    /** The voices, the samples they play and the settings they read, without a processor around them. */
    struct VoiceRig
    {
        tandrel::ClickSettings settings;
        tandrel::SampleBank bank { settings };
        tandrel::VoicePool voices { settings, bank };
        uint32_t lastSlot = 0;
        tandrel::AudioRenderStats stats;

        VoiceRig() { bank.useBundledSamples (tandrel::BundledSampleLibrary::getShared()); }

        /** One block from silence: an accent at offset 0 when trigger is set. */
        std::vector<float> renderBlock (int numSamples, bool trigger)
        {
            juce::AudioBuffer<float> buffer (2, numSamples);
            buffer.clear();
            tandrel::ScheduledEvents events {};
            events[0].sound = S::accent;
            events[0].audible = true;
            stats = {};
            voices.beginBlock (2, numSamples);
            voices.render (buffer, events, trigger ? 1 : 0, lastSlot, stats);
            return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
        }

        /** What the accent's sound, resampled by the reference from sourceRate to hostRate and played at
            the trigger gain, sounds like through the hi-cut. */
        std::vector<float> expectedAccent (const tandrel::LoadedSample& sound, double sourceRate, double hostRate, int numSamples)
        {
            const std::vector<float> source (sound.buffer.getReadPointer (0), sound.buffer.getReadPointer (0) + sound.buffer.getNumSamples());
            auto expected = referenceResample (source, sourceRate, hostRate, (size_t) numSamples);
            const auto gain = voices.getTriggerGainForSound (S::accent);

            for (auto& value : expected)
                value *= gain;

            tandrel::HiCutFilter filter;
            filter.setCutoff (hostRate, (double) settings.getHiCutHz());
            filter.process (expected.data(), numSamples);
            return expected;
        }
    };

    const tandrel::LoadedSample& defaultAccent()
    {
        const auto choice = tandrel::ClickSettings::getDefaultSampleChoice (tandrel::SoundRole::accent);
        return *tandrel::BundledSampleLibrary::getShared().getSamples()[(size_t) choice];
    }

    int framesAfterResampling (const tandrel::LoadedSample& sound, double sourceRate, double hostRate)
    {
        return (int) std::ceil (sound.buffer.getNumSamples() * hostRate / sourceRate) + 64;
    }
} // namespace

//==============================================================================
// The hi-cut is a filter of the host's rate (its top even leaves it out at 44.1 kHz), so the clicks are
// compared as they reach it: the 48 kHz clicks, resampled by the reference, then through the rate's own hi-cut.
TEST (HostRateResampling, theDefaultPresetsClicksAreAResampleOfTheirRenderAtTheSoundsOwnRate)
{
    // Two beats: the accent and a normal click, each ringing out.
    constexpr double seconds = 1.0;
    const auto atSoundsRate = renderDefaultPreset (soundsRate, seconds);
    ASSERT_LT (errorToSignalDb (atSoundsRate.output, throughHiCut (atSoundsRate.dry, soundsRate)), -100.0)
        << "the clicks before the hi-cut are not what the 48 kHz render played";

    for (const auto hostRate : { 44100.0, 88200.0, 96000.0 })
    {
        SCOPED_TRACE (hostRate);
        const auto rendered = renderDefaultPreset (hostRate, seconds).output;
        const auto expected = throughHiCut (referenceResample (atSoundsRate.dry, soundsRate, hostRate, rendered.size()), hostRate);
        const auto errorDb = errorToSignalDb (rendered, expected);
        std::cout << "default preset at " << hostRate << " Hz against a resample of its 48 kHz clicks: " << errorDb << " dB\n";
        EXPECT_LT (errorDb, -40.0);
    }
}

TEST (HostRateResampling, aPitchedSoundIsACleanResampleOfTheUnpitchedOne)
{
    struct Case { double hostRate; float semitones; };
    const Case table[] { { 48000.0, 7.0f }, { 44100.0, -5.0f }, { 96000.0, 12.0f }, { 44100.0, -12.0f } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (juce::String (c.hostRate) + " Hz, " + juce::String (c.semitones) + " semitones");
        VoiceRig rig;
        rig.settings.setPitchSemitones (0, c.semitones);
        rig.voices.prepare (c.hostRate, 2, 1 << 16);

        // Playing faster is the sound taken as recorded at a higher rate.
        const auto speed = std::pow (2.0, (double) c.semitones / 12.0);
        const auto frames = framesAfterResampling (defaultAccent(), soundsRate * speed, c.hostRate);
        const auto played = rig.renderBlock (frames, true);
        const auto errorDb = errorToSignalDb (played, rig.expectedAccent (defaultAccent(), soundsRate * speed, c.hostRate, frames));
        std::cout << "accent at " << c.semitones << " semitones, " << c.hostRate << " Hz: " << errorDb << " dB\n";
        EXPECT_LT (errorDb, -40.0);
        EXPECT_EQ (rig.stats.voicesStarted, 1);
    }
}

TEST (HostRateResampling, customSamplesAtAnyRateTakeTheSamePath)
{
    for (const auto sampleRate : { 8000.0, 22050.0, 96000.0, 384000.0 })
    {
        SCOPED_TRACE (sampleRate);
        VoiceRig rig;
        // 50 ms of the test click (a decaying sine), whatever the rate.
        const auto frames = (int) (0.05 * sampleRate);
        auto custom = makeCustomSample ("tone.wav", frames, sampleRate, 1);
        ASSERT_NE (custom, nullptr);
        rig.bank.setCustomSample (tandrel::SoundRole::accent, custom);
        rig.settings.setUseCustomSample (0, true);
        rig.voices.prepare (44100.0, 2, 1 << 16);

        const auto length = framesAfterResampling (*custom, sampleRate, 44100.0);
        const auto played = rig.renderBlock (length, true);
        const auto errorDb = errorToSignalDb (played, rig.expectedAccent (*custom, sampleRate, 44100.0, length));
        std::cout << "custom sample at " << sampleRate << " Hz played at 44.1 kHz: " << errorDb << " dB\n";
        EXPECT_LT (errorDb, -40.0);
    }
}

TEST (HostRateResampling, aPitchBeingTurnedKeepsSoundingUntilItsCopyIsReadyAndNothingIsFreedOnTheAudioThread)
{
    VoiceRig rig;
    rig.voices.prepare (44100.0, 2, 1 << 16);
    auto& playable = rig.voices.getPlayableSounds();
    const auto frames = framesAfterResampling (defaultAccent(), soundsRate, 44100.0);

    // The knob moves; its copy is not made yet: the click still sounds, from the copy there is, read
    // twice as fast, so it lasts half as long.
    rig.settings.setPitchSemitones (0, 12.0f);
    EXPECT_FALSE (playable.isUpToDate());
    const auto transitional = rig.renderBlock (frames, true);
    EXPECT_EQ (rig.stats.voicesStarted, 1);
    EXPECT_LT (errorToSignalDb (transitional, rig.expectedAccent (defaultAccent(), soundsRate * 2.0, 44100.0, frames)), -10.0);

    // The new copy: the old set waits while the audio thread may read it, and its copy while a voice may play it.
    playable.update();
    EXPECT_TRUE (playable.isUpToDate());
    EXPECT_GT (playable.getNumRetired(), 0u);

    const auto pitched = rig.renderBlock (frames, true);
    EXPECT_LT (errorToSignalDb (pitched, rig.expectedAccent (defaultAccent(), soundsRate * 2.0, 44100.0, frames)), -40.0);

    // Once the audio thread has moved on (with its next click) and the voices have ended, the old set and copy go.
    rig.renderBlock (frames, true);
    playable.update();
    EXPECT_EQ (playable.getNumRetired(), 0u);
}

TEST (HostRateResampling, atTheSoundsOwnRateTheSoundIsPlayedItselfAndCopiesAreSharedBetweenInstances)
{
    tandrel::ClickSettings settings;
    tandrel::SampleBank bank { settings };
    bank.useBundledSamples (tandrel::BundledSampleLibrary::getShared());

    tandrel::PlayableSounds first { settings, bank };
    first.prepare (soundsRate);
    const auto* atSoundsRate = first.acquireForAudioThread();
    ASSERT_NE (atSoundsRate, nullptr);

    const S soundOfRole[] { S::accent, S::normal, S::ghost };

    for (size_t role = 0; role < (size_t) tandrel::numRoles; ++role)
        EXPECT_EQ (atSoundsRate->roles[role].playable, bank.getSampleForSound (soundOfRole[role]));

    first.prepare (44100.0);
    tandrel::PlayableSounds second { settings, bank };
    second.prepare (44100.0);
    const auto& firstAccent = first.acquireForAudioThread()->roles[0].playable;
    ASSERT_NE (firstAccent, nullptr);
    EXPECT_NE (firstAccent, bank.getSampleForSound (S::accent));
    EXPECT_EQ (firstAccent, second.acquireForAudioThread()->roles[0].playable);
    EXPECT_EQ (firstAccent->sampleRate, 44100.0);
}
