#include "ImpulseClicks.h"
#include "MidiTempoMapFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

// Songs with tempo and meter changes, rendered from their MIDI files: every click must start on
// the sample of its beat in the song's own grid, and the accents on the downbeats.

namespace
{
using namespace tandrel;
using namespace tandrel::rendertesting;

struct SongCase
{
    const char* name;
    std::vector<std::vector<SongEvent>> tracks;
    int bars;                 // the song's length: to the end of the bar of its last event
    double sampleRate;
    int blockSize;
    int64_t maxOffByOne;      // clicks allowed one sample off the grid: a click on a tempo change that falls
                              // between samples sounds on the sample the change falls in, where the renderer
                              // starts the change's block, while the grid has it on the nearest
};

void PrintTo (const SongCase& song, std::ostream* stream) { *stream << song.name; }

std::vector<SongEvent> allEvents (const SongCase& song)
{
    std::vector<SongEvent> events;
    for (const auto& track : song.tracks)
        events.insert (events.end(), track.begin(), track.end());
    return events;
}

const SongCase songCases[] {
    { "SeveralTempoChanges",
      { { meterAt (0, 4, 4), tempoAt (0, 120), tempoAt (8, 150), tempoAt (16, 96), tempoAt (24, 160), noteAt (31) } },
      8, 48000.0, 512, 0 },
    { "MeterChangeAfterAPickupBar",
      { { meterAt (0, 1, 4), tempoAt (0, 100), meterAt (1, 4, 4), meterAt (9, 3, 4), meterAt (15, 6, 8), noteAt (20) } },
      7, 48000.0, 480, 0 },
    { "ChangesInASecondTrack",
      { { meterAt (0, 4, 4), tempoAt (0, 120) },
        { tempoAt (8, 80), meterAt (12, 2, 4), tempoAt (14, 150), noteAt (17.5) } },
      6, 48000.0, 1024, 0 },
    { "TempoChangesBetweenBarLines",
      { { meterAt (0, 3, 4), tempoAt (0, 120), tempoAt (4.5, 160), tempoAt (7, 100), noteAt (11) } },
      4, 48000.0, 256, 0 },
    { "MeterChangeInsideABarStartsABar",
      { { meterAt (0, 4, 4), tempoAt (0, 120), meterAt (6, 3, 4), noteAt (14) } },
      5, 48000.0, 512, 0 },
    { "TempoAndMeterOnlyAfterTheStart",   // 120 BPM and 4/4 until then
      { { tempoAt (6, 90), meterAt (10, 3, 4), noteAt (13) } },
      5, 48000.0, 512, 0 },
    { "OddTempiAt44100",
      { { meterAt (0, 5, 8), tempoAt (0, 97), tempoAt (2.5, 131), tempoAt (5.75, 89), meterAt (7.5, 4, 4), noteAt (15) } },
      5, 44100.0, 333, 2 },
    // Long meters keep their bar lines: 7/8, 12/8, 16/16 and a bar of 20/8 (beats 17-20 plain), and back.
    { "LongMetersAndBack",
      { { meterAt (0, 4, 4), tempoAt (0, 132), meterAt (8, 7, 8), meterAt (15, 12, 8), meterAt (21, 16, 16), meterAt (25, 20, 8),
          meterAt (35, 4, 4), noteAt (38) } },
      8, 48000.0, 512, 0 },
    { "StartsInTwelveEightThenNineEight",
      { { meterAt (0, 12, 8), tempoAt (0, 70), tempoAt (9, 90), meterAt (12, 9, 8), noteAt (19) } },
      4, 48000.0, 300, 2 },
};

class RenderedSong : public testing::TestWithParam<SongCase>
{
protected:
    juce::TemporaryFile stateFile { ".state" };
    juce::TemporaryFile songFile { ".mid" };
};

TEST_P (RenderedSong, clicksEveryBeatOnItsSampleWithAccentsOnTheDownbeats)
{
    const auto& song = GetParam();
    writeImpulseState (stateFile.getFile(), 0);
    writeMidiSong (songFile.getFile(), song.tracks);

    const auto events = allEvents (song);
    // A song is in 4/4 until its first meter event.
    const auto meterAtStart = std::find_if (events.begin(), events.end(), [] (const auto& e) { return e.numerator > 0 && e.quarter == 0.0; });
    const auto firstMeter = meterAtStart != events.end() ? meterAtStart->numerator : 4;

    render::RenderSettings settings;
    settings.stateFile = stateFile.getFile();
    settings.tempoMapFile = songFile.getFile();
    settings.numChannels = 1;
    settings.sampleRate = song.sampleRate;
    settings.blockSize = song.blockSize;
    settings.swingAmount = 0;
    settings.pocketOffsetMs = 0;
    settings.pattern = BeatPattern ((size_t) firstMeter, { SubdivisionSound::normal });
    settings.pattern->front() = { SubdivisionSound::accent };

    juce::Result result = juce::Result::ok();
    const auto audio = renderChannel (settings, &result);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    const auto grid = expectedBeatGrid (events, song.bars, song.sampleRate);
    const auto onsets = findOnsets (audio);
    ASSERT_EQ (onsets.size(), grid.size());

    float loudest = 0.0f;
    for (auto onset : onsets)
        loudest = std::max (loudest, std::abs (audio[(size_t) onset]));

    int64_t offByOne = 0;

    for (size_t i = 0; i < grid.size(); ++i)
    {
        SCOPED_TRACE ("click " + std::to_string (i) + " on sample " + std::to_string (grid[i].sample));
        EXPECT_NEAR ((double) onsets[i], (double) grid[i].sample, 1.0);
        offByOne += onsets[i] != grid[i].sample ? 1 : 0;

        // An accent is louder than any normal click by far (preset 1: 3 dB up, and 0.72 against 0.5).
        EXPECT_EQ (std::abs (audio[(size_t) onsets[i]]) > 0.8f * loudest, grid[i].downbeat);
    }

    EXPECT_LE (offByOne, song.maxOffByOne);

    // The song ends with the bar of its last event, then the tail.
    const auto end = render::ClickTrackRenderer (settings).getBarStartSample (song.bars);
    EXPECT_EQ ((int64_t) audio.size(), end + (int64_t) std::llround (settings.tailSeconds * song.sampleRate));
}

INSTANTIATE_TEST_SUITE_P (MidiSongs, RenderedSong, testing::ValuesIn (songCases),
                          [] (const testing::TestParamInfo<SongCase>& param) { return std::string (param.param.name); });

class RenderedMap : public testing::Test
{
protected:
    RenderedMap()
    {
        writeImpulseState (stateFile.getFile(), 0);
        settings.stateFile = stateFile.getFile();
        settings.numChannels = 1;
        settings.swingAmount = 0;
        settings.pocketOffsetMs = 0;
        settings.pattern = BeatPattern { { SubdivisionSound::accent }, { SubdivisionSound::normal }, { SubdivisionSound::normal } };
        settings.numerator = 3;
    }

    juce::TemporaryFile stateFile { ".state" };
    render::RenderSettings settings;
};

TEST_F (RenderedMap, changesFromTheCommandLineLandOnTheirBarsAfterTheCountIn)
{
    // 3/4 at 120 with a count-in bar; 150 BPM from bar 3, 4/4 from bar 4, 96 BPM and 6/8 from bar 5.
    settings.countInBars = 1;
    settings.bars = 5;
    settings.tempoChanges = { { 3, 150.0 }, { 5, 96.0 } };
    settings.meterChanges = { { 5, { 6, 8 } }, { 4, { 4, 4 } } };

    const auto audio = renderChannel (settings);

    // The same song as events, count-in bar included: 3 + 3 + 3 quarters at 120, then bar 3.
    const auto grid = expectedBeatGrid ({ meterAt (0, 3, 4), tempoAt (0, 120), tempoAt (9, 150), meterAt (12, 4, 4),
                                          tempoAt (16, 96), meterAt (16, 6, 8) },
                                        6, settings.sampleRate);
    const auto onsets = findOnsets (audio);
    ASSERT_EQ (onsets.size(), grid.size());

    for (size_t i = 0; i < grid.size(); ++i)
        EXPECT_NEAR ((double) onsets[i], (double) grid[i].sample, 1.0) << "click " << i;
}

TEST_F (RenderedMap, theCountInOfASongPlaysItsFirstTempoAndMeter)
{
    juce::TemporaryFile songFile (".mid");
    writeMidiSong (songFile.getFile(), { { meterAt (0, 3, 4), tempoAt (0, 150), meterAt (3, 2, 4), tempoAt (3, 60), noteAt (4) } });
    settings.tempoMapFile = songFile.getFile();
    settings.countInBars = 2;

    const auto audio = renderChannel (settings);

    // Two count-in bars and bar 1 of 3/4 at 150 (0.4 s a beat), then bar 2 of 2/4 at 60.
    std::vector<int64_t> expected;
    for (int beat = 0; beat < 9; ++beat)
        expected.push_back (beat * 19200);
    expected.push_back (9 * 19200);
    expected.push_back (9 * 19200 + 48000);

    const auto onsets = findOnsets (audio);
    ASSERT_EQ (onsets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR ((double) onsets[i], (double) expected[i], 1.0) << "click " << i;
}

TEST_F (RenderedMap, theCountInOfALongMeterClicksItsOwnBeatsWithTheAccentFirst)
{
    // 12/8 at 120 from the command line, a count-in bar and a bar of the song: twelve eighths each.
    settings.numerator = 12;
    settings.denominator = 8;
    settings.pattern = BeatPattern (12, { SubdivisionSound::normal });
    settings.pattern->front() = { SubdivisionSound::accent };
    settings.countInBars = 1;
    settings.bars = 1;
    settings.tailSeconds = 0.0;

    const auto audio = renderChannel (settings);
    const auto grid = expectedBeatGrid ({ meterAt (0, 12, 8), tempoAt (0, 120) }, 2, settings.sampleRate);
    const auto onsets = findOnsets (audio);
    ASSERT_EQ (grid.size(), 24u);
    ASSERT_EQ (onsets.size(), grid.size());

    float loudest = 0.0f;
    for (auto onset : onsets)
        loudest = std::max (loudest, std::abs (audio[(size_t) onset]));

    for (size_t i = 0; i < grid.size(); ++i)
    {
        EXPECT_NEAR ((double) onsets[i], (double) grid[i].sample, 1.0) << "click " << i;
        EXPECT_EQ (std::abs (audio[(size_t) onsets[i]]) > 0.8f * loudest, grid[i].downbeat) << "click " << i;
    }
}

TEST_F (RenderedMap, secondsOrBarsCutTheSongShort)
{
    juce::TemporaryFile songFile (".mid");
    writeMidiSong (songFile.getFile(), { { meterAt (0, 4, 4), tempoAt (0, 120), tempoAt (8, 60), noteAt (40) } });
    settings.tempoMapFile = songFile.getFile();
    settings.pattern = BeatPattern { { SubdivisionSound::accent }, { SubdivisionSound::normal }, { SubdivisionSound::normal }, { SubdivisionSound::normal } };
    settings.tailSeconds = 0.0;

    settings.bars = 3;
    EXPECT_EQ (renderChannel (settings).size(), (size_t) (4.0 * 48000 + 4.0 * 48000));

    settings.bars.reset();
    settings.seconds = 5.0;
    const auto audio = renderChannel (settings);
    EXPECT_EQ (audio.size(), (size_t) (5.0 * 48000));
    EXPECT_EQ (findOnsets (audio).size(), 9u);    // eight beats at 120, one at 60
}

TEST_F (RenderedMap, aBrokenSongIsRefusedBeforeAnythingIsRendered)
{
    juce::TemporaryFile songFile (".mid");
    songFile.getFile().replaceWithText ("not a song");
    settings.tempoMapFile = songFile.getFile();

    juce::Result result = juce::Result::ok();
    const auto audio = renderChannel (settings, &result);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("is not a MIDI file")) << result.getErrorMessage();
    EXPECT_TRUE (audio.empty());
}
TEST_F (RenderedMap, clicksRingOnThroughTempoAndMeterChanges)
{
    // Clicks of 0.7 s overlap the next beat. 4/4 at 120, 100 BPM from quarter note 6.5 (between
    // beats), 3/4 from bar 3: a host's tempo map does not cut what is ringing at a change.
    writeImpulseState (stateFile.getFile(), 0, 33600);
    juce::TemporaryFile songFile (".mid");
    writeMidiSong (songFile.getFile(), { { meterAt (0, 4, 4), tempoAt (0, 120), tempoAt (6.5, 100), meterAt (8, 3, 4), noteAt (10) } });
    settings.tempoMapFile = songFile.getFile();
    settings.pattern = BeatPattern { { SubdivisionSound::accent }, { SubdivisionSound::normal }, { SubdivisionSound::normal }, { SubdivisionSound::normal } };

    const auto audio = renderChannel (settings);
    const auto tempoChange = (size_t) (6.5 * 24000);
    const auto meterChange = tempoChange + (size_t) (1.5 * 28800);
    const auto accentAlone = std::abs (audio[100]);
    ASSERT_GT (accentAlone, 0.1f);

    // The click of beat 3 sounds alone across the tempo change.
    EXPECT_GT (std::abs (audio[tempoChange - 10]), 0.1f);
    EXPECT_GT (std::abs (audio[tempoChange + 10]), 0.1f);
    EXPECT_NEAR (audio[tempoChange + 10], audio[tempoChange - 10], 1.0e-3f);

    // At the meter change the downbeat's accent joins the ringing fourth beat of bar 2.
    EXPECT_GT (std::abs (audio[meterChange + 100]), accentAlone * 1.2f);
}
} // namespace
