#include "ImpulseClicks.h"
#include "model/SoundRole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>

// Practice renders: a tempo trainer and silent bars. Every click must start on the sample its
// place in its bar gives at the tempo that bar should have, worked out here bar by bar from the
// bar tempi alone; silent bars start no click and stay silent but for what rings into them.

namespace
{
using namespace tandrel;
using tandrel::render::RenderSettings;

/** The trainer's tempo of a bar after the count-in (0 is bar 1), written out independently of the model. */
double trainerTempo (const TempoTrainer& trainer, int bar)
{
    const auto rising = trainer.targetBpm >= trainer.startBpm;
    const auto distance = std::abs (trainer.targetBpm - trainer.startBpm);
    const auto tempos = 1 + (int) std::ceil (distance / trainer.stepBpm - 1.0e-9);
    auto step = std::max (0, bar) / trainer.barsPerStep;
    step = trainer.ending == TrainerEnding::startOver ? step % tempos : std::min (step, tempos - 1);
    const auto bpm = trainer.startBpm + (rising ? 1.0 : -1.0) * step * trainer.stepBpm;
    return rising ? std::min (bpm, trainer.targetBpm) : std::max (bpm, trainer.targetBpm);
}

struct PracticeCase
{
    const char* name;
    std::optional<TempoTrainer> trainer;
    std::optional<SilentBars> silentBars;
    double bpm;                 // without a trainer
    int numerator, denominator;
    int countInBars, bars;
    BeatPattern pattern;
    int swing, pocketMs;
    bool doubleTime;
    std::optional<render::MeterChange> meterChange;
};

void PrintTo (const PracticeCase& c, std::ostream* stream) { *stream << c.name; }

struct ExpectedClick
{
    int64_t sample;
    int bar;        // 0 the first after the count-in
};

/** Every click of the render in order, from the bars' tempi and the pattern alone. */
std::vector<ExpectedClick> expectedClicks (const PracticeCase& c, double sampleRate)
{
    std::vector<ExpectedClick> clicks;
    const auto repeats = c.doubleTime ? 2 : 1;   // double time plays the bar twice, the count-in's too
    const auto leadIn = c.pocketMs < 0 ? (int64_t) std::ceil (-c.pocketMs * sampleRate / 1000.0) : 0;
    double barStartSeconds = 0.0;
    auto previousBpm = c.trainer ? trainerTempo (*c.trainer, -c.countInBars) : c.bpm;

    for (int bar = -c.countInBars; bar < c.bars; ++bar)
    {
        const auto bpm = c.trainer ? trainerTempo (*c.trainer, bar) : c.bpm;
        const auto secondsPerQuarter = 60.0 / bpm;
        const auto meter = c.meterChange && bar + 1 >= c.meterChange->bar ? c.meterChange->meter : Meter { c.numerator, c.denominator };
        const auto quarterNotesPerBeat = 4.0 / meter.denominator;
        const auto silent = bar >= 0 && c.silentBars && bar % (c.silentBars->playedBars + c.silentBars->silentBars) >= c.silentBars->playedBars;
        const auto beatLength = quarterNotesPerBeat / repeats;

        for (int repeat = 0; repeat < repeats && ! silent; ++repeat)
            for (int beat = 0; beat < meter.numerator; ++beat)
            {
                // The count-in clicks the beats only, and so do the beats a meter change adds to the pattern.
                const auto ownBeat = bar >= 0 && beat < (int) c.pattern.size();
                const auto slots = ownBeat ? (int) c.pattern[(size_t) beat].size() : 1;

                for (int slot = 0; slot < slots; ++slot)
                {
                    if (ownBeat && c.pattern[(size_t) beat][(size_t) slot] == SubdivisionSound::off)
                        continue;

                    const auto spacing = beatLength / slots;
                    const auto swung = bar >= 0 && (slots == 2 || slots == 4) && slot % 2 == 1 ? c.swing / 100.0 * spacing : 0.0;
                    const auto ppqInBar = (repeat * meter.numerator + beat) * beatLength + slot * spacing + swung;
                    const auto seconds = barStartSeconds + ppqInBar * secondsPerQuarter + c.pocketMs / 1000.0;
                    auto sample = (int64_t) std::floor (seconds * sampleRate + 1.0e-6);

                    // The blocks before a bar with a new tempo cannot know it: a click of that bar that the early
                    // pocket moves before the bar line by the previous bar's tempo sounds there; one that only the
                    // new tempo moves before the line sounds on the line's own sample.
                    if (c.pocketMs < 0 && bpm != previousBpm)
                    {
                        const auto barStartSample = (int64_t) std::floor (barStartSeconds * sampleRate + 1.0e-6);
                        const auto guessed = barStartSeconds + ppqInBar * 60.0 / previousBpm + c.pocketMs / 1000.0;
                        const auto guessedSample = (int64_t) std::floor (guessed * sampleRate + 1.0e-6);
                        sample = guessedSample < barStartSample ? guessedSample : std::max (sample, barStartSample);
                    }

                    clicks.push_back ({ leadIn + sample, bar });
                }
            }

        barStartSeconds += meter.numerator * quarterNotesPerBeat * secondsPerQuarter;
        previousBpm = bpm;
    }

    std::sort (clicks.begin(), clicks.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return clicks;
}

BeatPattern beats (int count, std::vector<SubdivisionSound> beat)
{
    BeatPattern pattern ((size_t) count, beat);
    pattern.front().front() = SubdivisionSound::accent;
    return pattern;
}

TempoTrainer trainerOf (double start, double target, double step, int barsPerStep, TrainerEnding ending = TrainerEnding::holdTarget)
{
    TempoTrainer trainer;
    trainer.startBpm = start;
    trainer.targetBpm = target;
    trainer.stepBpm = step;
    trainer.barsPerStep = barsPerStep;
    trainer.ending = ending;
    return trainer;
}

constexpr auto N = SubdivisionSound::normal;
constexpr auto G = SubdivisionSound::ghost;
constexpr auto off = SubdivisionSound::off;

// The pocket moves clicks across bar lines where the trainer changes tempo: late ones keep the tempo
// of the bar they belong to; early ones of a bar with a new tempo sound where expectedClicks says.
const PracticeCase practiceCases[] {
    { "TrainerFrom80To100By4Every2Bars", trainerOf (80, 100, 4, 2), {}, 0, 4, 4, 0, 12, beats (4, { N }), 0, 0, false, {} },
    { "TrainerAfterACountInWithSwingAndEarlyPocket", trainerOf (80, 100, 4, 2), {}, 0, 4, 4, 1, 14,
      beats (4, { N, G }), 30, -100, false, {} },
    { "TrainerDoubleTimeLatePocketIn7_8", trainerOf (90, 110.5, 2.5, 1), {}, 0, 7, 8, 2, 11, beats (7, { N }), 0, 100, true, {} },
    { "TrainerFallingAndStartingOverIn16_4", trainerOf (100, 90, 5, 1, TrainerEnding::startOver), {}, 0, 16, 4, 1, 7,
      beats (16, { N }), 0, 0, false, {} },
    { "SilentBars2To1", {}, SilentBars { 2, 1 }, 120, 4, 4, 0, 9, beats (4, { N }), 0, 0, false, {} },
    { "SilentBarsLatePocketDoubleTimeSwing", {}, SilentBars { 2, 1 }, 100, 4, 4, 1, 8,
      beats (4, { N, G, N, G }), 45, 100, true, {} },
    { "SilentBarsEarlyPocketAfterCountIn", {}, SilentBars { 1, 2 }, 140, 4, 4, 2, 7, beats (4, { N, off, G }), 0, -100, false, {} },
    { "SilentBarsIn7_8AndSwing", {}, SilentBars { 3, 1 }, 96, 7, 8, 1, 8, beats (7, { N, G }), 40, -30, true, {} },
    { "SilentBarsIn16_4", {}, SilentBars { 1, 1 }, 180, 16, 4, 0, 4, beats (16, { N, G }), 0, 60, false, {} },
    { "TrainerWithSilentBarsAndACountIn", trainerOf (80, 100, 4, 2), SilentBars { 2, 1 }, 0, 4, 4, 2, 12, beats (4, { N }), 0, -100, false, {} },
    { "TrainerDoubleTimeSwungGhostsLatePocket", trainerOf (80, 100, 4, 2), {}, 0, 4, 4, 1, 8, beats (4, { N, G }), 45, 100, true, {} },
    { "TrainerDoubleTimeSixteenthsLatePocket", trainerOf (80, 100, 4, 2), {}, 0, 4, 4, 1, 8, beats (4, { N, G, G, G }), 0, 100, true, {} },
    { "TrainerDoubleTimeSixteenthsEarlyPocket", trainerOf (80, 100, 4, 2), {}, 0, 4, 4, 1, 8, beats (4, { N, G, G, G }), 0, -100, true, {} },
    { "TrainerFallingEveryBarTripletsEarlyPocket", trainerOf (120, 96, 8, 1), {}, 0, 4, 4, 0, 6, beats (4, { N, G, G }), 0, -100, true, {} },
    { "TrainerStartingOverDoubleTimeSwingLatePocket", trainerOf (80, 100, 20, 1, TrainerEnding::startOver), {}, 0, 4, 4, 0, 4,
      beats (4, { N, G }), 40, 100, true, {} },
    { "TrainerWithAMeterChangeTo7_8AndLatePocket", trainerOf (80, 100, 4, 2), {}, 0, 4, 4, 1, 12, beats (4, { N }), 0, 100, false,
      render::MeterChange { 5, { 7, 8 } } },
};

class RenderedPractice : public testing::TestWithParam<PracticeCase>
{
protected:
    RenderSettings settingsFor (const PracticeCase& c) const
    {
        RenderSettings settings;
        settings.stateFile = stateFile.getFile();
        settings.numChannels = 1;
        settings.trainer = c.trainer;
        settings.silentBars = c.silentBars;
        settings.bpm = c.bpm;
        settings.numerator = c.numerator;
        settings.denominator = c.denominator;
        settings.countInBars = c.countInBars;
        settings.bars = c.bars;
        settings.pattern = c.pattern;
        settings.swingAmount = c.swing;
        settings.pocketOffsetMs = c.pocketMs;
        settings.doubleTime = c.doubleTime;

        if (c.meterChange)
            settings.meterChanges = { *c.meterChange };

        return settings;
    }

    juce::TemporaryFile stateFile { ".state" };
};

TEST_P (RenderedPractice, everyClickSoundsOnItsSampleAtItsBarsTempoAndSilentBarsStaySilent)
{
    const auto& c = GetParam();
    rendertesting::writeImpulseState (stateFile.getFile(), 0);
    const auto settings = settingsFor (c);

    juce::Result result = juce::Result::ok();
    const auto audio = rendertesting::renderChannel (settings, &result);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto expected = expectedClicks (c, settings.sampleRate);
    const auto onsets = rendertesting::findOnsets (audio);
    ASSERT_EQ (onsets.size(), expected.size()) << "first expected " << expected.front().sample << ", first found " << onsets.front();

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR ((double) onsets[i], (double) expected[i].sample, 1.0) << "click " << i << " of bar " << expected[i].bar + 1;

    // Between a played stretch's last click (and the few samples the hi-cut smears it over) and the
    // next played stretch's first click, nothing but the noise floor.
    constexpr int64_t smearSamples = 64;
    constexpr float noiseFloor = 1.0e-5f;

    for (size_t i = 1; i < expected.size(); ++i)
    {
        const auto from = expected[i - 1], to = expected[i];

        if (to.bar - from.bar < 2)
            continue;

        const auto loudest = std::accumulate (audio.begin() + from.sample + smearSamples, audio.begin() + to.sample, 0.0f,
                                              [] (float peak, float x) { return std::max (peak, std::abs (x)); });
        EXPECT_LT (loudest, noiseFloor) << "between bars " << from.bar + 1 << " and " << to.bar + 1;
    }
}

INSTANTIATE_TEST_SUITE_P (TrainerAndSilentBars, RenderedPractice, testing::ValuesIn (practiceCases),
                          [] (const testing::TestParamInfo<PracticeCase>& param) { return std::string (param.param.name); });

class RenderedSilentBars : public testing::Test
{
protected:
    RenderedSilentBars()
    {
        settings.stateFile = stateFile.getFile();
        settings.numChannels = 1;
        settings.pattern = beats (4, { N });
        settings.swingAmount = 0;
        settings.pocketOffsetMs = 0;
        settings.silentBars = SilentBars { 1, 1 };
        settings.bars = 3;
        settings.tailSeconds = 0.0;
    }

    juce::TemporaryFile stateFile { ".state" };
    RenderSettings settings;
};

TEST_F (RenderedSilentBars, aClickThatStartedBeforeASilentBarRingsOut)
{
    // Clicks of 0.7 s at 120 BPM: the fourth beat of bar 1 rings 0.2 s into the silent bar 2.
    rendertesting::writeImpulseState (stateFile.getFile(), 0, 33600);
    const auto audio = rendertesting::renderChannel (settings);
    const auto barLength = (size_t) (2.0 * settings.sampleRate);

    const auto fourthBeat = std::abs (audio[barLength - 100]);
    EXPECT_GT (fourthBeat, 0.1f);
    EXPECT_NEAR (std::abs (audio[barLength + 100]), fourthBeat, 1.0e-3f);           // ringing on, alone
    EXPECT_LT (std::abs (audio[barLength + (size_t) (0.3 * settings.sampleRate)]), 1.0e-5f);   // then silence
    EXPECT_GT (std::abs (audio[2 * barLength + 100]), 0.1f);                      // bar 3 plays again
}

TEST_F (RenderedSilentBars, aRoleMutedInTheStateStaysMutedAfterTheSilentBars)
{
    // The state mutes the normal clicks: bar 1 and bar 3 play their accents only.
    rendertesting::writeImpulseState (stateFile.getFile(), 0);
    {
        juce::MemoryBlock state;
        stateFile.getFile().loadFileAsData (state);
        ClickTrackProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        processor.getSettings().getMuteParameter ((size_t) tandrel::SoundRole::normal)->setValueNotifyingHost (1.0f);
        processor.getStateInformation (state);
        stateFile.getFile().replaceWithData (state.getData(), state.getSize());
    }

    const auto onsets = rendertesting::findOnsets (rendertesting::renderChannel (settings));
    const auto bar = (int64_t) (2.0 * settings.sampleRate);
    EXPECT_EQ (onsets, (std::vector<int64_t> { 0, 2 * bar }));
}
} // namespace
