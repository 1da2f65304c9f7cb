#include "support/FakeHost.h"

#include "model/BarPlaybackPlan.h"
#include "model/CountInPattern.h"

#include <gtest/gtest.h>

#include <optional>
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

//==============================================================================
// Practice tools: a tempo trainer and silent bars, each bar checked against the tempo it should have.

namespace
{
    /** A run's practice setup and its sound: meter, count-in, pattern, feel. */
    struct PracticeRun
    {
        const char* name;
        TransportMeter meter;
        int countInBars;
        BeatPattern pattern;
        int pocketMs = 0;
        int swing = 0;
        bool doubleTime = false;
        std::optional<tandrel::TempoTrainer> trainer;
        std::optional<tandrel::SilentBars> silent;
        double plainBpm = 100.0;
        /** A meter asked for while playing, and the bar (counted from the run's first) it starts at. */
        std::optional<std::pair<int, TransportMeter>> meterChange;
    };

    /** The clicks a run should play from sample 0: each bar at the tempo the trainer gives it (the count-in at
        its start tempo), the bar's slots where the model's plan of that bar at that tempo puts them, each on the
        sample nearest its exact time; none in a silent bar, whatever the pocket does to their times. A bar line
        where the tempo changes lies on the sample it falls in, and a click exactly on it sounds there. */
    std::vector<int64_t> expectedPracticeClicks (const PracticeRun& run, double sampleRate, int bars)
    {
        std::vector<int64_t> clicks;
        long double barTime = 0.0L;
        double previousBpm = 0.0;

        for (int bar = 0; bar < bars; ++bar)
        {
            const auto music = bar - run.countInBars;
            const auto bpm = run.trainer.has_value() ? run.trainer->getTempoOfBar (music) : run.plainBpm;
            const auto meterChanged = run.meterChange.has_value() && bar == run.meterChange->first;
            const auto meter = run.meterChange.has_value() && bar >= run.meterChange->first ? run.meterChange->second : run.meter;
            const auto tempoChanged = bar > 0 && (bpm != previousBpm || meterChanged);
            previousBpm = bpm;
            const auto barSeconds = (long double) meter.getQuarterNotesPerBar() * 60.0L / bpm;

            if (! (run.silent.has_value() && run.silent->isSilent (music)))
            {
                tandrel::CreateBarPlaybackPlanOptions options;
                const auto countIn = bar < run.countInBars;
                options.pattern = countIn ? tandrel::createCountInPattern (meter.numerator)
                                          : BeatPattern (run.pattern.begin(), run.pattern.begin() + meter.numerator);
                options.tempoBpm = run.doubleTime ? bpm * 2.0 : bpm;
                options.quarterNotesPerBeat = meter.getQuarterNotesPerBeat();
                options.globalTimingOffsetMs = run.pocketMs;

                options.timingPattern = tandrel::createSwingTimingPattern (options.pattern, countIn ? 0 : run.swing);

                const auto plan = tandrel::createBarPlaybackPlan (options);
                // Double time plays the count-in twice as fast too.
                const auto halves = run.doubleTime ? 2 : 1;

                for (int half = 0; half < halves; ++half)
                    for (const auto& slot : plan.audioEvents)
                    {
                        const auto time = barTime + half * barSeconds / 2 + slot.startSeconds;
                        const auto onChange = tempoChanged && half == 0 && slot.startSeconds == 0.0;
                        const auto sample = onChange ? (int64_t) std::floor (time * sampleRate + 1.0e-6L)
                                                     : (int64_t) std::floor (time * sampleRate + 0.5L);

                        // A run starts on its first sample: an early downbeat cannot sound before it.
                        if (sample >= 0)
                            clicks.push_back (sample);
                    }
            }

            barTime += barSeconds;
        }

        std::sort (clicks.begin(), clicks.end());
        return clicks;
    }

    /** Plays a run in blocks of random sizes up to the given bar (at the slowest tempo) and compares every
        click heard with the expected ones, to the sample. */
    void checkPracticeRun (const PracticeRun& run, double sampleRate, int bars, unsigned seed)
    {
        SCOPED_TRACE (run.name);
        StandaloneHarness standalone (sampleRate);
        auto& transport = standalone.transport();
        standalone.useGhostBeats (run.meter);
        standalone.processor().setEditablePattern (run.pattern);
        auto& settings = standalone.processor().getSettings();
        settings.setPocketOffsetMs (run.pocketMs);
        settings.setSwingAmount (run.swing);
        settings.setDoubleTimeEnabled (run.doubleTime);
        transport.setTempo (run.plainBpm);
        transport.setCountInBars (run.countInBars);
        transport.setTrainer (run.trainer.has_value(), run.trainer.value_or (tandrel::TempoTrainer {}));
        transport.setSilentBars (run.silent.has_value(), run.silent.value_or (tandrel::SilentBars {}));
        transport.start();

        // Long enough for every bar asked for; the clicks after it are not compared.
        auto expected = expectedPracticeClicks (run, sampleRate, bars + 4);
        const auto end = expected.empty() ? (int64_t) sampleRate : expected.back();
        std::mt19937 random (seed);
        std::uniform_int_distribution<int> sizes (1, 2048);
        int64_t processed = 0;

        // A meter change is asked for halfway through the bar before it.
        const auto meterRequestAt = [&]() -> int64_t
        {
            if (! run.meterChange.has_value())
                return -1;

            auto before = run;
            before.meterChange.reset();
            before.pocketMs = 0;
            before.silent.reset();
            const auto beforeClicks = expectedPracticeClicks (before, sampleRate, run.meterChange->first);
            return beforeClicks.empty() ? 0 : beforeClicks.back() - 10;
        }();
        auto meterAsked = false;

        while (processed < end)
        {
            auto size = sizes (random);

            if (! meterAsked && meterRequestAt >= 0)
            {
                if (processed >= meterRequestAt)
                {
                    transport.setMeter (run.meterChange->second);
                    meterAsked = true;
                }
                else if (processed + size > meterRequestAt)
                {
                    size = (int) (meterRequestAt - processed);
                }
            }

            engineClock().counterMs += (uint32_t) (size * 1000 / (int) sampleRate);
            standalone.play (size);
            processed += size;
        }

        const auto lastBarEnd = expectedPracticeClicks (run, sampleRate, bars);
        const auto limit = lastBarEnd.empty() ? 0 : lastBarEnd.back();
        std::vector<int64_t> heard;

        for (const auto& click : findClicks (standalone.output))
            if (click.sample <= limit)
                heard.push_back (click.sample);

        expected.erase (std::remove_if (expected.begin(), expected.end(), [limit] (int64_t s) { return s > limit; }), expected.end());
        // Matched in order, so that a missing or extra click is named where it is rather than shifting the rest.
        size_t h = 0, e = 0;
        auto reported = 0;

        while ((h < heard.size() || e < expected.size()) && reported < 8)
        {
            if (h < heard.size() && e < expected.size() && heard[h] == expected[e])
            {
                ++h, ++e;
                continue;
            }

            ++reported;

            if (e >= expected.size() || (h < heard.size() && heard[h] < expected[e]))
                ADD_FAILURE() << "a click heard at sample " << heard[h++] << " where none should sound";
            else
                ADD_FAILURE() << "no click at sample " << expected[e++] << (h < heard.size() ? " (next heard at " + std::to_string (heard[h]) + ")" : "");
        }
    }

    BeatPattern beatsOf (int beats, std::vector<S> slots) { return BeatPattern ((size_t) beats, slots); }
} // namespace

TEST (StandalonePractice, everyBarPlaysItsTrainerTempoAndSilentBarsStaySilent)
{
    const tandrel::TempoTrainer climb { 80.0, 100.0, 4.0, 2, tandrel::TrainerEnding::holdTarget };
    const tandrel::TempoTrainer startingOver { 120.0, 110.5, 3.5, 1, tandrel::TrainerEnding::startOver };

    const PracticeRun runs[] {
        { "80 to 100 by 4 every 2 bars after a bar of count-in", { 4, 4 }, 1, beatsOf (4, { S::ghost }), 0, 0, false, climb, std::nullopt , 100.0, std::nullopt },
        { "2:1 silent bars, two bars of count-in, 3/4", { 3, 4 }, 2, beatsOf (3, { S::ghost }), 0, 0, false, std::nullopt, tandrel::SilentBars { 2, 1 } , 100.0, std::nullopt },
        { "both, 7/8, pocket -100 ms", { 7, 8 }, 1, beatsOf (7, { S::ghost }), -100, 0, false, climb, tandrel::SilentBars { 2, 1 } , 100.0, std::nullopt },
        { "both, 6/8, pocket +100 ms", { 6, 8 }, 0, beatsOf (6, { S::ghost }), 100, 0, false, climb, tandrel::SilentBars { 1, 2 } , 100.0, std::nullopt },
        { "falling and starting over, swing, 4/4", { 4, 4 }, 1, beatsOf (4, { S::normal, S::ghost }), 0, 40, false, startingOver, tandrel::SilentBars { 3, 1 } , 100.0, std::nullopt },
        { "double time, 5/4", { 5, 4 }, 1, beatsOf (5, { S::ghost }), -20, 0, true, climb, tandrel::SilentBars { 1, 1 } , 100.0, std::nullopt },
        // The meter changes at the bar line after it is asked for; the trainer and the cycle count on.
        { "4/4 into 7/8 at bar 6", { 4, 4 }, 1, beatsOf (16, { S::ghost }), 0, 0, false, climb, tandrel::SilentBars { 2, 1 }, 100.0,
          std::pair { 6, TransportMeter { 7, 8 } } },
        { "7/8 into 3/4 at bar 4, pocket -100 ms", { 7, 8 }, 2, beatsOf (16, { S::normal, S::ghost }), -100, 0, false, climb,
          tandrel::SilentBars { 1, 2 }, 100.0, std::pair { 4, TransportMeter { 3, 4 } } },
    };

    for (const auto& run : runs)
        checkPracticeRun (run, 48000.0, 14, 3);
}

TEST (StandalonePractice, aClickBelongsToTheBarItWasPlacedInWhateverThePocket)
{
    // Sixteen sixteenth notes at 100 BPM, four slots each: 37.5 ms apart, so a pocket of 100 ms carries the
    // first three slots of a bar before its bar line, or the last two after the next one.
    for (const auto pocket : { -100, 100, -37, 55 })
    {
        const PracticeRun run { "16/16, four slots a beat", { 16, 16 }, 1, beatsOf (16, { S::accent, S::ghost, S::normal, S::ghost }),
                                pocket, 0, false, std::nullopt, tandrel::SilentBars { 2, 1 }, 100.0, std::nullopt };
        SCOPED_TRACE (pocket);
        checkPracticeRun (run, 48000.0, 9, 7);
    }
}

TEST (StandalonePractice, theTrainerChangesTempoOnlyAtBarLinesAndPositionsStayExact)
{
    StandaloneHarness standalone (48000.0);
    auto& transport = standalone.transport();
    standalone.useGhostBeats ({ 3, 4 });
    transport.setCountInBars (1);
    transport.setTrainer (true, { 80.0, 100.0, 4.0, 2, tandrel::TrainerEnding::holdTarget });
    EXPECT_DOUBLE_EQ (transport.getStartingTempo(), 80.0);
    transport.start();

    // Bar lines at the exact times of the trainer's tempos: 3 quarters each.
    const double tempos[] { 80, 80, 80, 84, 84, 88, 88, 92, 92, 96, 96, 100, 100, 100 };
    std::vector<double> barLines { 0.0 };

    for (const auto bpm : tempos)
        barLines.push_back (barLines.back() + 3.0 * 60.0 / bpm * 48000.0);

    int64_t processed = 0;
    std::mt19937 random (9);
    std::uniform_int_distribution<int> sizes (1, 1500);

    while (processed < (int64_t) barLines.back())
    {
        const auto size = sizes (random);
        standalone.play (size);
        processed += size;

        const auto state = standalone.processor().getHostTransportState();
        const auto bar = (size_t) std::floor (state.lastBarStartPpq / 3.0 + 0.5);
        ASSERT_LT (bar, std::size (tempos));
        // Every block plays its bar's tempo, and a bar start holds the position.
        EXPECT_DOUBLE_EQ (state.bpm, tempos[bar]) << "bar " << bar;
        EXPECT_LE (state.lastBarStartPpq, state.ppqPosition);
        EXPECT_LT (state.ppqPosition - state.lastBarStartPpq, 3.0);
    }

    // The downbeats sound on the samples the bar lines fall in (a change's) or nearest them.
    const auto clicks = findClicks (standalone.output);
    for (size_t bar = 1; bar < std::size (tempos); ++bar)
    {
        const auto changed = tempos[bar] != tempos[bar - 1];
        const auto want = (int64_t) std::floor (barLines[bar] + (changed ? 1.0e-6 : 0.5));
        EXPECT_TRUE (std::any_of (clicks.begin(), clicks.end(), [want] (const HeardClick& c) { return c.sample == want; })) << "bar " << bar;
    }
}

TEST (StandalonePractice, switchedOnWhilePlayingItStartsAtTheNextBarLineAndOffGivesThePlainTempoBack)
{
    StandaloneHarness standalone (48000.0);
    auto& transport = standalone.transport();
    standalone.useGhostBeats ({ 4, 4 });
    transport.setTempo (120.0);
    transport.start();

    const auto barSamples = 4 * 24000;   // 2 s at 120
    standalone.play (barSamples + 1000);   // into bar 1

    transport.setTrainer (true, { 60.0, 90.0, 10.0, 1, tandrel::TrainerEnding::holdTarget });
    transport.setSilentBars (true, { 1, 1 });
    standalone.play (barSamples - 2000);
    EXPECT_DOUBLE_EQ (standalone.processor().getHostTransportState().bpm, 120.0) << "bar 1 plays on at its tempo";

    // Bar 2: the trainer's start, and the first played bar of the cycle; bar 3 silent at 70.
    standalone.play (2000);
    const auto bar2 = standalone.processor().getStandaloneTransport().getPosition();
    EXPECT_EQ (bar2.barIndex, 2);
    EXPECT_DOUBLE_EQ (bar2.bpm, 60.0);
    EXPECT_FALSE (bar2.silentBar);

    standalone.play (4 * 48000);   // bar 2 at 60 is 4 s long
    const auto bar3 = standalone.processor().getStandaloneTransport().getPosition();
    EXPECT_EQ (bar3.barIndex, 3);
    EXPECT_DOUBLE_EQ (bar3.bpm, 70.0);
    EXPECT_TRUE (bar3.silentBar);

    transport.setTrainer (false, transport.getTrainer());
    transport.setSilentBars (false, transport.getSilentBars());
    standalone.play ((int) (4 * 60.0 / 70.0 * 48000.0));
    const auto bar4 = standalone.processor().getStandaloneTransport().getPosition();
    EXPECT_EQ (bar4.barIndex, 4);
    EXPECT_DOUBLE_EQ (bar4.bpm, 120.0);
    EXPECT_FALSE (bar4.silentBar);
}

TEST (StandalonePractice, keepsTheNumbersInTheirRanges)
{
    struct Case { tandrel::TempoTrainer asked; tandrel::TempoTrainer expected; };
    const Case cases[] {
        { { 80.0, 100.0, 4.0, 2 }, { 80.0, 100.0, 4.0, 2 } },
        { { 10.0, 500.0, 0.01, 0 }, { 20.0, 400.0, 0.1, 1 } },
        { { 87.04, 133.25, 250.0, 65, tandrel::TrainerEnding::startOver }, { 87.0, 133.3, 100.0, 64, tandrel::TrainerEnding::startOver } },
        { { std::nan (""), std::nan (""), std::nan (""), 4 }, { 80.0, 100.0, 4.0, 4 } },
    };

    for (const auto& c : cases)
    {
        StandaloneTransport transport;
        transport.setTrainer (true, c.asked);
        EXPECT_TRUE (transport.isTrainerOn());
        EXPECT_EQ (transport.getTrainer(), c.expected) << c.asked.startBpm << " " << c.asked.barsPerStep;
        EXPECT_TRUE (transport.getTrainer().isValid());
    }

    StandaloneTransport transport;
    transport.setSilentBars (true, { 0, 17 });
    EXPECT_TRUE (transport.areSilentBarsOn());
    EXPECT_EQ (transport.getSilentBars(), (tandrel::SilentBars { 1, 16 }));
    transport.setSilentBars (false, { 16, 1 });
    EXPECT_FALSE (transport.areSilentBarsOn());
    EXPECT_EQ (transport.getSilentBars(), (tandrel::SilentBars { 16, 1 }));
}
