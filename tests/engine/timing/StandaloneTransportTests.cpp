#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <random>

// The Standalone as a practice metronome: its own transport, played by the processor exactly as the
// application's audio callback plays it, and every click compared with a grid worked out from the
// musical facts alone (exact times of the beats, on the nearest sample; a change's bar line on the sample it
// falls in).

using namespace tandrel::testing;
using tandrel::BeatPattern;
using tandrel::PlaybackGate;
using tandrel::StandaloneTransport;
using tandrel::TransportMeter;
using S = tandrel::SubdivisionSound;

namespace
{
    /** Constructs processors as the standalone application does while in scope. */
    struct StandaloneScope
    {
        StandaloneScope() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone); }
        ~StandaloneScope() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
    };

    enum class Kind { countIn, music };

    /** A click of the expected grid: the sample its exact time falls in, and whether it is a count-in click. */
    struct GridClick
    {
        int64_t sample = 0;
        Kind kind = Kind::music;
        bool downbeat = false;
    };

    /** A stretch of one tempo and meter, from a bar line. */
    struct Stretch
    {
        double bpm;
        TransportMeter meter;
    };

    /** The clicks of a run that starts at sample 0: count-in bars, then the music, a tempo and meter
        change at the first bar line at or after changeRequestSample, and nothing from stopSample on.
        Each beat clicks once (the test patterns have one slot per beat). */
    std::vector<GridClick> expectedGrid (double sampleRate, int countInBars, Stretch first, Stretch second,
                                         int64_t changeRequestSample, int64_t stopSample)
    {
        std::vector<GridClick> clicks;
        long double barTime = 0.0L;
        auto stretch = first;
        auto changed = false;
        const auto sampleOf = [sampleRate] (long double seconds) { return (int64_t) std::floor (seconds * sampleRate + 0.5L); };
        // A change starts on the sample its bar line falls in, which has the change's exact position: the click on
        // the change sounds there.
        const auto sampleHolding = [sampleRate] (long double seconds) { return (int64_t) std::floor (seconds * sampleRate + 1.0e-6L); };
        auto changeBar = -1;

        for (int bar = 0;; ++bar)
        {
            if (! changed && sampleHolding (barTime) >= changeRequestSample)
            {
                stretch = second;
                changed = true;
                changeBar = bar;
            }

            const auto beatSeconds = (long double) stretch.meter.getQuarterNotesPerBeat() * 60.0L / stretch.bpm;

            for (int beat = 0; beat < stretch.meter.numerator; ++beat)
            {
                const auto sample = bar == changeBar && beat == 0 ? sampleHolding (barTime) : sampleOf (barTime + beat * beatSeconds);

                if (sample >= stopSample)
                    return clicks;

                clicks.push_back ({ sample, bar < countInBars ? Kind::countIn : Kind::music, beat == 0 });
            }

            barTime += stretch.meter.numerator * beatSeconds;
        }
    }

    /** A processor made as the Standalone makes it, with no play head, impulses of distinct levels for the
        three sounds, and a pattern of ghost clicks on every beat, so that count-in clicks stand out. */
    struct StandaloneHarness
    {
        explicit StandaloneHarness (double rate, int maximumBlockSize = 2048)
        {
            {
                StandaloneScope standalone;
                harness = std::make_unique<EngineHarness> (rate, maximumBlockSize);
            }

            auto& processor = *harness->processor;
            processor.setPlayHead (nullptr);
            const float levels[] { 1.0f, 0.5f, 0.25f };   // accent, normal, ghost

            for (int role = 0; role < ClickTrackProcessor::numRoles; ++role)
            {
                auto impulse = std::make_shared<ClickTrackProcessor::LoadedSample>();
                impulse->buffer.setSize (1, 1);
                impulse->buffer.setSample (0, 0, levels[role]);
                impulse->sampleRate = rate;
                impulse->id = "custom:impulse.wav";
                processor.setCustomSample (static_cast<ClickTrackProcessor::SoundRole> (role), impulse);
                processor.getSettings().setUseCustomSample ((size_t) role, true);

                auto* volume = processor.getSettings().getVolumeParameter ((size_t) role);
                volume->setValueNotifyingHost (volume->convertTo0to1 (100.0f));
            }

            // The widest hi-cut, so that every click's first sample stands clear of the silence before it.
            auto* hiCut = processor.getSettings().getHiCutParameter();
            hiCut->setValueNotifyingHost (hiCut->convertTo0to1 (tandrel::ranges::maximumHiCutHz));
        }

        ClickTrackProcessor& processor() { return *harness->processor; }
        StandaloneTransport& transport() { return harness->processor->getStandaloneTransport(); }

        /** One block; its first channel is kept. */
        void play (int numSamples)
        {
            harness->process (numSamples);
            output.insert (output.end(), harness->buffer.getReadPointer (0), harness->buffer.getReadPointer (0) + numSamples);
        }

        /** The pattern as the user set it: one ghost click on each of the most beats a pattern holds, stored
            while the processor knows a meter that long, so that every meter plays its beats from it. Then the
            meter to start in. */
        void useGhostBeats (TransportMeter meter)
        {
            transport().setMeter ({ tandrel::maxPatternBeats, 4 });
            play (16);
            processor().setEditablePattern (BeatPattern ((size_t) tandrel::maxPatternBeats, { S::ghost }));
            transport().setMeter (meter);
            play (16);
            output.clear();
        }

        std::unique_ptr<EngineHarness> harness;
        std::vector<float> output;
    };

    /** A click heard in the output: where it starts, and how loud its first sample is. */
    struct HeardClick
    {
        int64_t sample = 0;
        float level = 0.0f;
    };

    /** Onsets: the first loud sample after a quiet stretch (the hi-cut filter rings for a few samples). */
    std::vector<HeardClick> findClicks (const std::vector<float>& samples)
    {
        std::vector<HeardClick> clicks;
        int64_t quiet = 1000;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (std::abs (samples[i]) <= 0.005f)
            {
                ++quiet;
                continue;
            }

            if (quiet > 200)
                clicks.push_back ({ (int64_t) i, std::abs (samples[i]) });

            quiet = 0;
        }

        return clicks;
    }

    /** The largest distance between an expected click and the click heard in its place, in samples;
        fails the test when the clicks differ in number or in kind. */
    int64_t compareWithGrid (const std::vector<GridClick>& expected, const std::vector<HeardClick>& heard,
                             ClickTrackProcessor& processor)
    {
        EXPECT_EQ (heard.size(), expected.size());

        // The level an impulse of each sound reaches, relative to the accent's; the hi-cut scales them all alike,
        // so the first click tells by how much.
        const auto accentLevel = processor.getTriggerGainForSound (S::accent);
        const auto normalRatio = 0.5f * processor.getTriggerGainForSound (S::normal) / accentLevel;
        const auto ghostRatio = 0.25f * processor.getTriggerGainForSound (S::ghost) / accentLevel;
        const auto ratioOf = [&] (const GridClick& click)
        {
            return click.kind == Kind::music ? ghostRatio : (click.downbeat ? 1.0f : normalRatio);
        };
        const auto scale = heard.empty() || expected.empty() ? 1.0f : heard.front().level / ratioOf (expected.front());

        int64_t worst = 0;

        for (size_t i = 0; i < std::min (expected.size(), heard.size()); ++i)
        {
            const auto& want = expected[i];
            const auto& got = heard[i];
            worst = std::max (worst, std::abs (got.sample - want.sample));
            EXPECT_EQ (got.sample, want.sample) << "click " << i;
            EXPECT_NEAR (got.level / scale, ratioOf (want), 0.02f) << "click " << i << (want.kind == Kind::music ? " (music)" : " (count-in)");
        }

        return worst;
    }

    struct Scenario
    {
        const char* name;
        double sampleRate;
        int countInBars;
        Stretch first;
        Stretch second;
        double changeRequestSeconds;
        double stopSeconds;
    };

    /** Plays a scenario in blocks of random sizes and returns the worst click error and the clicks compared. */
    std::pair<int64_t, size_t> playScenario (const Scenario& scenario, unsigned seed)
    {
        SCOPED_TRACE (scenario.name);
        StandaloneHarness standalone (scenario.sampleRate);
        auto& transport = standalone.transport();
        standalone.useGhostBeats (scenario.first.meter);
        transport.setTempo (scenario.first.bpm);
        transport.setCountInBars (scenario.countInBars);
        transport.start();

        const auto changeAt = (int64_t) (scenario.changeRequestSeconds * scenario.sampleRate);
        const auto stopAt = (int64_t) (scenario.stopSeconds * scenario.sampleRate);
        const auto end = stopAt + (int64_t) scenario.sampleRate;
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> sizes (1, 2048);
        int64_t processed = 0;
        auto changed = false, stopped = false;

        while (processed < end)
        {
            auto size = sizes (random);

            // The requests land between blocks, as the message thread's do; the block before them stops there.
            for (const auto at : { changeAt, stopAt })
                if (processed < at && processed + size > at)
                    size = (int) (at - processed);

            if (! changed && processed >= changeAt)
            {
                transport.setMeter (scenario.second.meter);
                transport.setTempo (scenario.second.bpm);
                changed = true;
            }

            if (! stopped && processed >= stopAt)
            {
                transport.stop();
                stopped = true;
            }

            // Callbacks come late now and then: the transport does not care, it counts samples.
            engineClock().counterMs += (uint32_t) (size * 1000 / (int) scenario.sampleRate) + (uint32_t) (random() % 5);
            standalone.play (size);
            processed += size;
        }

        const auto grid = expectedGrid (scenario.sampleRate, scenario.countInBars, scenario.first, scenario.second,
                                        changeAt, stopAt);
        return { compareWithGrid (grid, findClicks (standalone.output), standalone.processor()), grid.size() };
    }
} // namespace

//==============================================================================
TEST (StandaloneTransport, clicksOnTheGridThroughCountInTempoAndMeterChangesAndStop)
{
    const Scenario scenarios[] {
        // The drummer: 6/8 at 87, one bar of count-in, then 4/4 at 120 asked for in the middle of a bar.
        { "6/8 at 87 to 4/4 at 120", 48000.0, 1, { 87.0, { 6, 8 } }, { 120.0, { 4, 4 } }, 9.7, 21.3 },
        { "3/4 at 20 to 6/16 at 400", 44100.0, 1, { 20.0, { 3, 4 } }, { 400.0, { 6, 16 } }, 10.0, 21.3 },
        { "5/2 at 133.3 to 2/4 at 61.7", 44100.0, 0, { 133.3, { 5, 2 } }, { 61.7, { 2, 4 } }, 3.0, 12.0 },
        { "4/4 at 97.3, only the tempo changes", 96000.0, 2, { 97.3, { 4, 4 } }, { 151.9, { 4, 4 } }, 12.1, 20.0 },
        // Long meters: the count-in bar has the meter's own beats, its accent on the first.
        { "7/8 at 132 after two bars of count-in to 12/8 at 70", 48000.0, 2, { 132.0, { 7, 8 } }, { 70.0, { 12, 8 } }, 6.3, 20.0 },
        { "12/8 at 64 after a bar of count-in to 16/16 at 88", 44100.0, 1, { 64.0, { 12, 8 } }, { 88.0, { 16, 16 } }, 11.0, 22.0 },
    };

    for (const auto& scenario : scenarios)
    {
        const auto [worst, clicks] = playScenario (scenario, 11);
        EXPECT_EQ (worst, 0) << scenario.name;
        std::cout << "[ worst click error ] " << scenario.name << ": " << worst << " samples over " << clicks << " clicks" << std::endl;
    }
}

TEST (StandaloneTransport, opensStoppedAndSilent)
{
    StandaloneHarness standalone (48000.0);

    for (int block = 0; block < 50; ++block)
    {
        standalone.play (512);
        ASSERT_EQ (standalone.harness->lastBlock().gate, PlaybackGate::stopped);
    }

    EXPECT_TRUE (findClicks (standalone.output).empty());
    EXPECT_FALSE (standalone.transport().isPlaying());
}

TEST (StandaloneTransport, startsOnADownbeatOnTheFirstSampleAfterTheStart)
{
    StandaloneHarness standalone (48000.0);
    auto& transport = standalone.transport();
    standalone.useGhostBeats ({ 4, 4 });
    standalone.play (1000);
    transport.start();
    standalone.play (300);

    const auto position = standalone.processor().getHostTransportState();
    ASSERT_EQ (standalone.harness->lastBlock().gate, PlaybackGate::rendering);
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (position.lastBarStartPpq, 0.0);

    const auto clicks = findClicks (standalone.output);
    ASSERT_EQ (clicks.size(), 1u);
    EXPECT_EQ (clicks.front().sample, 1000);
}

TEST (StandaloneTransport, stopSilencesARingingClickAtOnceAndAStartBeginsAgainFromTheCountIn)
{
    StandaloneHarness standalone (48000.0);
    auto& transport = standalone.transport();
    standalone.useGhostBeats ({ 3, 4 });
    // A ghost click that rings for a second.
    standalone.processor().setCustomSample (ClickTrackProcessor::SoundRole::ghost, makeSample (48000, 48000.0, 0.5f));
    transport.setCountInBars (1);
    transport.start();

    for (int block = 0; block < 100; ++block)   // 1.07 s: the count-in bar is 1.5 s long
        standalone.play (512);

    transport.setCountInBars (0);
    for (int block = 0; block < 70; ++block)    // into the music: a ghost click rings at 1.5 s
        standalone.play (512);

    ASSERT_GT (std::abs (standalone.output.back()), 0.01f);

    transport.stop();
    standalone.output.clear();
    standalone.play (512);
    EXPECT_EQ (standalone.harness->lastBlock().gate, PlaybackGate::stopped);
    EXPECT_TRUE (std::all_of (standalone.output.begin(), standalone.output.end(), [] (float x) { return x == 0.0f; }));

    // Started again: from a downbeat, with the count-in asked for now (none).
    standalone.output.clear();
    transport.start();
    standalone.play (512);
    EXPECT_EQ (standalone.processor().getHostTransportState().ppqPosition, 0.0);
    EXPECT_FALSE (transport.isCountingIn());
    ASSERT_FALSE (standalone.output.empty());
    EXPECT_GT (std::abs (standalone.output.front()), 0.01f);
}

TEST (StandaloneTransport, aStartWhileRunningStartsAgainFromADownbeat)
{
    StandaloneHarness standalone (48000.0);
    auto& transport = standalone.transport();
    standalone.useGhostBeats ({ 4, 4 });
    transport.start();

    for (int block = 0; block < 30; ++block)
        standalone.play (500);   // 0.3125 s: between beats

    standalone.output.clear();
    transport.start();
    standalone.play (500);

    EXPECT_EQ (standalone.harness->lastBlock().reason, tandrel::ResetReason::playbackStart);
    const auto clicks = findClicks (standalone.output);
    ASSERT_EQ (clicks.size(), 1u);
    EXPECT_EQ (clicks.front().sample, 0);
}

TEST (StandaloneTransport, takesTempoAndMeterRequestsWithinRange)
{
    struct Case { double bpm; double expected; };
    const Case tempi[] { { 87.0, 87.0 }, { 19.0, 20.0 }, { 401.0, 400.0 }, { 87.04, 87.0 }, { 133.25, 133.3 },
                         { std::nan (""), 120.0 }, { -5.0, 20.0 } };

    for (const auto& c : tempi)
    {
        StandaloneTransport transport;
        transport.setTempo (c.bpm);
        EXPECT_DOUBLE_EQ (transport.getTempo(), c.expected) << c.bpm;
    }

    struct MeterCase { TransportMeter asked; bool taken; };
    const MeterCase meters[] { { { 6, 8 }, true }, { { 1, 2 }, true }, { { 5, 16 }, true }, { { 7, 8 }, true },
                               { { 12, 8 }, true }, { { 16, 16 }, true }, { { 3, 1 }, true }, { { 17, 8 }, false },
                               { { 0, 4 }, false }, { { 4, 3 }, false }, { { 4, 32 }, false } };

    for (const auto& c : meters)
    {
        StandaloneTransport transport;
        transport.setMeter ({ 3, 4 });
        transport.setMeter (c.asked);
        const auto expected = c.taken ? c.asked : TransportMeter { 3, 4 };
        EXPECT_EQ (transport.getMeter(), expected) << c.asked.numerator << "/" << c.asked.denominator;
    }

    StandaloneTransport transport;
    for (const auto& [asked, expected] : { std::pair { -1, 0 }, { 0, 0 }, { 2, 2 }, { 3, 2 } })
    {
        transport.setCountInBars (asked);
        EXPECT_EQ (transport.getCountInBars(), expected);
    }
}
