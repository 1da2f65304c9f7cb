/*
 * Renders click tracks and finds the onsets in the audio, then checks that each click lies within
 * one sample of where the beat grid puts it. The expected samples are computed here, separately,
 * from tempo, meter, pattern, swing and pocket. Factory presets run as a parameterised suite at
 * several sample rates and block sizes. A fixture with a plain four-beat pattern covers tempo
 * changes, count-in, double time, length in seconds and pocket extremes. It also covers the
 * refusal of a corrupt state and the match between an XML state and a binary one.
 */
#include "ImpulseClicks.h"
#include "engine/plugin/BeatText.h"
#include "engine/plugin/FactoryPresets.h"

#include <gtest/gtest.h>

// The renderer's audio, analysed: every click must start on the sample the host's beat grid
// puts it on, worked out here from the tempo, meter, pattern, swing and pocket.

namespace
{
using namespace tandrel;
using tandrel::render::RenderSettings;

/** One expected click: its position in quarter notes before the pocket shift. */
std::vector<double> expectedClickPpqs (const BeatPattern& pattern, double quarterNotesPerBeat, int swing,
                                       int firstBar, int lastBar, bool doubleTime = false)
{
    std::vector<double> ppqs;
    // Double time halves both beat and bar length, so the pattern repeats at twice the rate.
    const auto beatLength = doubleTime ? quarterNotesPerBeat / 2.0 : quarterNotesPerBeat;
    const auto barLength = beatLength * (double) pattern.size();

    for (int bar = firstBar; bar <= lastBar; ++bar)
        for (size_t beat = 0; beat < pattern.size(); ++beat)
        {
            const auto slots = (int) pattern[beat].size();
            // Slots split the beat evenly: a three-slot beat of one quarter puts its clicks 1/3
            // quarter apart.
            const auto spacing = beatLength / slots;

            for (int slot = 0; slot < slots; ++slot)
            {
                if (pattern[beat][(size_t) slot] == SubdivisionSound::off)
                    continue;

                // Swing delays the off-beat slots of two- and four-slot beats.
                const auto swung = (slots == 2 || slots == 4) && slot % 2 == 1 ? swing / 100.0 * spacing : 0.0;
                ppqs.push_back (bar * barLength + (double) beat * beatLength + slot * spacing + swung);
            }
        }

    return ppqs;
}

/** The samples of the file: a negative pocket starts it with a lead-in of the pocket's length. */
std::vector<int64_t> toSamples (const std::vector<double>& ppqs, double bpm, double sampleRate, int pocketMs)
{
    std::vector<int64_t> samples;
    // The lead-in rounds up: a -25 ms pocket at 44100 Hz gives ceil (1102.5) = 1103 samples.
    const auto leadIn = pocketMs < 0 ? (int64_t) std::ceil (-pocketMs * sampleRate / 1000.0) : 0;

    for (auto ppq : ppqs)
    {
        const auto seconds = ppq * 60.0 / bpm + pocketMs / 1000.0;
        // The 1e-6 keeps a product such as 1102.9999999 from flooring one sample short. With the
        // lead-in added, an early pocket's first click lands at sample 0 or just after.
        samples.push_back (leadIn + (int64_t) std::floor (seconds * sampleRate + 1.0e-6));
    }

    // Sorted so the list can be compared index by index with the detected onsets.
    std::sort (samples.begin(), samples.end());
    return samples;
}

void expectOnsetsNear (const std::vector<int64_t>& actual, const std::vector<int64_t>& expected)
{
    // Counts must match before positions are compared; the message shows the first sample of each
    // list, with -1 standing for an empty one.
    ASSERT_EQ (actual.size(), expected.size()) << "first expected " << (expected.empty() ? -1 : expected.front())
                                               << ", first found " << (actual.empty() ? -1 : actual.front());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR ((double) actual[i], (double) expected[i], 1.0) << "click " << i;
}

struct PresetCase
{
    const char* name;
    int presetIndex;
    double bpm;
    int numerator, denominator;
    double sampleRate;
    int blockSize;
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const PresetCase& preset, std::ostream* stream) { *stream << preset.name; }

class RenderedPreset : public testing::TestWithParam<PresetCase>
{
protected:
    juce::TemporaryFile stateFile { ".state" };
};

const PresetCase presetCases[] {
    { "DefaultAt120In44",          0, 120.0, 4, 4, 48000.0, 512 },
    { "CowbellSwingAndLatePocket", 1,  97.0, 4, 4, 44100.0, 512 },
    { "TightFunkEarlyPocketIn34",  3, 140.0, 3, 4, 48000.0, 480 },
    { "GhostParadeIn68",          11,  90.0, 6, 8, 96000.0, 1024 },
    { "BrokenBeatFourSlotsAt174",  8, 174.0, 4, 4, 44100.0, 64 },
};

TEST_P (RenderedPreset, clicksStartOnTheSamplesOfTheBeatGrid)
{
    const auto& c = GetParam();
    const auto& preset = factoryPresets[(size_t) c.presetIndex];
    // The state holds the preset at presetIndex; the expectation below reads that preset's beats,
    // swing and pocket from factoryPresets.
    rendertesting::writeImpulseState (stateFile.getFile(), c.presetIndex);

    RenderSettings settings;
    settings.stateFile = stateFile.getFile();
    settings.bpm = c.bpm;
    settings.numerator = c.numerator;
    settings.denominator = c.denominator;
    settings.bars = 3;
    settings.sampleRate = c.sampleRate;
    settings.blockSize = c.blockSize;
    settings.numChannels = 1;

    juce::Result result = juce::Result::ok();
    const auto audio = rendertesting::renderChannel (settings, &result);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    BeatPattern stored;
    for (const auto* beat : preset.beats)
        stored.push_back (deserializeBeatPattern (juce::CharPointer_UTF8 (beat)));

    // Resizing to the numerator gives the pattern one beat per beat of the bar, for example three
    // in 3/4.
    const auto pattern = resizePattern (stored, static_cast<TimeSignature> (c.numerator));
    // Bar index 3 starts where the three rendered bars end; the tail follows from there.
    const auto mainEnd = render::ClickTrackRenderer (settings).getBarStartSample (*settings.bars);
    // A beat is 4 / denominator quarters: 0.5 in 6/8, so a six-beat bar spans 3 quarters.
    const auto expected = toSamples (expectedClickPpqs (pattern, 4.0 / c.denominator, preset.swingAmount, 0, *settings.bars - 1),
                                     c.bpm, c.sampleRate, preset.pocketOffsetMs);

    ASSERT_FALSE (expected.empty());
    expectOnsetsNear (rendertesting::findOnsets (audio), expected);
    EXPECT_EQ ((int64_t) audio.size(), mainEnd + (int64_t) std::llround (settings.tailSeconds * c.sampleRate));
}

INSTANTIATE_TEST_SUITE_P (FactoryPresets, RenderedPreset, testing::ValuesIn (presetCases),
                          [] (const testing::TestParamInfo<PresetCase>& param) { return std::string (param.param.name); });

class RenderedTrack : public testing::Test
{
protected:
    RenderedTrack()
    {
        rendertesting::writeImpulseState (stateFile.getFile(), 0);
        settings.stateFile = stateFile.getFile();
        settings.numChannels = 1;
        // A plain grid of one accented and three normal quarter clicks a bar, with no swing and no
        // pocket, so each test changes only what it is about.
        settings.pattern = BeatPattern { { SubdivisionSound::accent }, { SubdivisionSound::normal },
                                         { SubdivisionSound::normal }, { SubdivisionSound::normal } };
        settings.swingAmount = 0;
        settings.pocketOffsetMs = 0;
    }

    juce::TemporaryFile stateFile { ".state" };
    RenderSettings settings;
};

TEST_F (RenderedTrack, aTempoChangeLandsOnItsBarAfterTheCountIn)
{
    // 120 BPM for the count-in bar and bars 1 and 2, 150 BPM from bar 3 on.
    settings.bpm = 120.0;
    settings.countInBars = 1;
    settings.bars = 4;
    settings.tempoChanges = { { 3, 150.0 } };

    const auto audio = rendertesting::renderChannel (settings);

    const double rate = settings.sampleRate;
    // The count-in plus bars 1 and 2 make three bars of four 0.5 s beats, 6 s in all.
    const auto changeSample = (int64_t) (3 * 4 * 0.5 * rate);   // three bars of 2 s
    std::vector<int64_t> expected;

    for (int beat = 0; beat < 12; ++beat)
        expected.push_back ((int64_t) (beat * 0.5 * rate));

    // Bars 3 and 4 at 150 BPM: eight beats, 0.4 s apart, counted from the change.
    for (int beat = 0; beat < 8; ++beat)
        expected.push_back (changeSample + (int64_t) std::floor (beat * 0.4 * rate + 1.0e-6));

    expectOnsetsNear (rendertesting::findOnsets (audio), expected);
    // Bar indices count from the start of the count-in, so index 3 is where song bar 3 begins.
    EXPECT_EQ (render::ClickTrackRenderer (settings).getBarStartSample (3), changeSample);
}

TEST_F (RenderedTrack, theCountInClicksBeatsAndAccentsItsFirst)
{
    settings.pattern = BeatPattern { { SubdivisionSound::accent, SubdivisionSound::ghost }, { SubdivisionSound::normal, SubdivisionSound::ghost },
                                     { SubdivisionSound::normal, SubdivisionSound::ghost } };
    settings.numerator = 3;
    settings.countInBars = 2;
    settings.bars = 1;

    const auto audio = rendertesting::renderChannel (settings);
    const auto onsets = rendertesting::findOnsets (audio);
    // One beat at the default 120 BPM, which is 0.5 s.
    const auto beat = (int64_t) (0.5 * settings.sampleRate);

    // Six count-in beats, then the pattern's six eighths.
    std::vector<int64_t> expected;
    for (int i = 0; i < 6; ++i)
        expected.push_back (i * beat);
    for (int i = 0; i < 6; ++i)
        expected.push_back (6 * beat + i * beat / 2);

    expectOnsetsNear (onsets, expected);

    // Accent 0.72 * 10^(3/20) on the first count-in beat, normal volume on the second.
    ASSERT_GE (onsets.size(), 2u);
    EXPECT_GT (std::abs (audio[(size_t) onsets[0]]), 1.5f * std::abs (audio[(size_t) onsets[1]]));
}

TEST_F (RenderedTrack, doubleTimePlaysTheBarTwiceFromTheFirstBar)
{
    settings.bpm = 100.0;
    settings.bars = 2;
    settings.doubleTime = true;

    const auto audio = rendertesting::renderChannel (settings);
    std::vector<int64_t> expected;

    for (int eighth = 0; eighth < 16; ++eighth)
        expected.push_back ((int64_t) std::floor (eighth * 0.3 * settings.sampleRate + 1.0e-6));

    expectOnsetsNear (rendertesting::findOnsets (audio), expected);
}

TEST_F (RenderedTrack, aLengthInSecondsFollowsTheCountInAndEndsWithTheTail)
{
    settings.countInBars = 1;
    settings.seconds = 1.25;

    const auto audio = rendertesting::renderChannel (settings);
    const auto rate = settings.sampleRate;

    // Two seconds of count-in at 120 BPM, then 1.25 s: beats at 0, 0.5, ... 3.0 s.
    EXPECT_EQ ((int64_t) audio.size(), (int64_t) ((2.0 + 1.25 + settings.tailSeconds) * rate));

    std::vector<int64_t> expected;
    for (int beat = 0; beat <= 6; ++beat)
        expected.push_back ((int64_t) (beat * 0.5 * rate));

    expectOnsetsNear (rendertesting::findOnsets (audio), expected);
}

struct PocketCase
{
    const char* name;
    int pocketMs;
    int countInBars;
    int bars;
};

TEST_F (RenderedTrack, everyRenderedBeatSoundsWhateverThePocketAndNoneFromBeyondTheLastBar)
{
    const PocketCase cases[] {
        { "early", -10, 0, 2 },
        { "early after a count-in", -10, 1, 1 },
        { "earliest", -100, 0, 2 },
        { "late", 25, 0, 2 },
        { "latest after two count-in bars", 100, 2, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings.pocketOffsetMs = c.pocketMs;
        settings.countInBars = c.countInBars;
        settings.bars = c.bars;

        const auto audio = rendertesting::renderChannel (settings);
        const render::ClickTrackRenderer renderer (settings);
        const auto rate = settings.sampleRate;
        // An early pocket of -100 ms at 48000 Hz gives a lead-in of 4800 samples; a late pocket
        // gives none.
        const auto leadIn = c.pocketMs < 0 ? (int64_t) std::ceil (-c.pocketMs * rate / 1000.0) : 0;
        EXPECT_EQ (renderer.getLeadInSamples(), leadIn);
        EXPECT_EQ ((int64_t) audio.size(), renderer.getTotalLengthInSamples());
        EXPECT_EQ (renderer.getBarStartSample (0), leadIn);

        // Four beats of 0.5 s a bar, each moved by the pocket; the first downbeat of an early
        // pocket starts the file.
        std::vector<int64_t> expected;
        for (int beat = 0; beat < 4 * (c.countInBars + c.bars); ++beat)
            expected.push_back (leadIn + (int64_t) std::floor ((beat * 0.5 + c.pocketMs / 1000.0) * rate + 1.0e-6));

        expectOnsetsNear (rendertesting::findOnsets (audio), expected);
    }
}

TEST_F (RenderedTrack, aCorruptStateFileIsRefusedWithASentence)
{
    // XML that is not a Tandrel state, so loading must fail with a message and not render.
    stateFile.getFile().replaceWithText ("<NOT_TANDREL/>");
    juce::Result result = juce::Result::ok();
    rendertesting::renderChannel (settings, &result);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("is not a saved Tandrel state"));
}

TEST_F (RenderedTrack, aStateSavedAsXmlTextPlaysLikeTheBinaryOne)
{
    const auto binary = rendertesting::renderChannel (settings);

    juce::MemoryBlock data;
    stateFile.getFile().loadFileAsData (data);
    // The binary state wraps XML; extracting it lets the same state be saved as plain text.
    auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    ASSERT_NE (xml, nullptr);
    stateFile.getFile().replaceWithText (xml->toString());

    const auto fromText = rendertesting::renderChannel (settings);
    // Equal sample for sample, so both forms must load the same settings.
    EXPECT_EQ (fromText, binary);
    // The render must also hold clicks, so two empty renders cannot pass as equal.
    EXPECT_FALSE (rendertesting::findOnsets (fromText).empty());
}
} // namespace
