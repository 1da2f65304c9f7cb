#include "support/ClickOracle.h"
#include "support/RecordedHostTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>

// Ardour 7's VST3 host, replayed from what it really sent (tests/fixtures/hosts): its quarter-note
// position rounded to 1/1920 of a quarter while its sample position is exact, and a last bar start
// of four quarter notes per bar number whatever the meter. The truth is Ardour's own tempo map for
// each recording.

using namespace tandrel::testing;
using tandrel::BeatPattern;
using S = tandrel::SubdivisionSound;

namespace
{
constexpr double rate = 48000.0;

/** A beat of the host's tempo map: its exact sample and whether a bar starts on it. */
struct Beat
{
    double sample = 0.0;
    bool downbeat = false;
};

struct RecordingCase
{
    const char* fixture;
    std::function<std::vector<Beat> (double endSample)> beats;
};

/** Beats of a steady tempo from firstSample, every samplesPerBeat, a bar of beatsPerBar from barOffset. */
void addBeats (std::vector<Beat>& beats, double firstSample, double endSample, double samplesPerBeat,
               int beatsPerBar, int barOffset = 0)
{
    for (int i = 0; firstSample + i * samplesPerBeat < endSample; ++i)
        beats.push_back ({ firstSample + i * samplesPerBeat, (i + barOffset) % beatsPerBar == 0 });
}

const RecordingCase recordings[] = {
    // One bar of 3/4, then 4/4, at 60 quarters per minute: bars at 0, 3, 7, 11 s.
    { "ardour-vst3-3-4-pickup-then-4-4-at-60.txt", [] (double end)
      {
          std::vector<Beat> beats;
          addBeats (beats, 0.0, std::min (end, 3.0 * rate), rate, 3);
          addBeats (beats, 3.0 * rate, end, rate, 4);
          return beats;
      } },
    // 4/4 at 90, 140 from bar 3 (quarter note 8, sample 256000).
    { "ardour-vst3-4-4-90-then-140-at-bar-3.txt", [] (double end)
      {
          std::vector<Beat> beats;
          addBeats (beats, 0.0, std::min (end, 256000.0), rate * 60.0 / 90.0, 4);
          addBeats (beats, 256000.0, end, rate * 60.0 / 140.0, 4);
          return beats;
      } },
    // 6/8 at 120 eighths per minute: a beat every half second, a bar every three seconds.
    { "ardour-vst3-6-8-tempo-120-eighths.txt", [] (double end)
      {
          std::vector<Beat> beats;
          addBeats (beats, 0.0, end, rate / 2.0, 6);
          return beats;
      } },
    // 4/4 at 70, two bars of 7/8 from quarter note 8, 4/4 again from quarter note 15. Ardour's bar
    // start stays four quarter notes per bar number through the 7/8 bars.
    { "ardour-vst3-meter-4-4-then-7-8-for-2-bars-at-70.txt", [] (double end)
      {
          const auto quarter = rate * 60.0 / 70.0;
          std::vector<Beat> beats;
          addBeats (beats, 0.0, std::min (end, 8.0 * quarter), quarter, 4);
          addBeats (beats, 8.0 * quarter, std::min (end, 15.0 * quarter), quarter / 2.0, 7);
          addBeats (beats, 15.0 * quarter, end, quarter, 4);
          return beats;
      } },
    // 15/16 at 140 sixteenths per minute: a bar of fifteen beats every 6.43 seconds.
    { "ardour-vst3-meter-15-16-at-140-sixteenths.txt", [] (double end)
      {
          std::vector<Beat> beats;
          addBeats (beats, 0.0, end, rate * 60.0 / 140.0, 15);
          return beats;
      } },
};

void PrintTo (const RecordingCase& recording, std::ostream* stream) { *stream << recording.fixture; }

/** The fixture's name without "ardour-vst3-" and ".txt", in the letters a test name may hold. */
std::string nameOf (const ::testing::TestParamInfo<RecordingCase>& info)
{
    auto name = std::string (info.param.fixture).substr (12);
    name = name.substr (0, name.size() - 4);
    std::replace_if (name.begin(), name.end(), [] (char c) { return ! std::isalnum ((unsigned char) c); }, '_');
    return name;
}

class ArdourVst3Recordings : public ::testing::TestWithParam<RecordingCase> {};

TEST_P (ArdourVst3Recordings, everyBeatClicksOnceWithinASampleOfArdoursGridAccentedOnItsBarLines)
{
    const auto& recording = GetParam();
    const auto cycles = readRecordedVst3Cycles (recording.fixture);
    ASSERT_FALSE (cycles.empty()) << recording.fixture;

    EngineHarness harness (rate, 1024);
    harness.processor->setEditablePattern (BeatPattern { { S::accent }, { S::normal }, { S::normal }, { S::normal } });

    std::vector<PlacedClick> heard;
    double rollEnd = 0.0;
    // What makes the recording a fixture: a position that moves other than its samples do, and a bar start the
    // position does not lie in.
    bool positionJitters = false, barStartAhead = false;
    const RecordedCycle* previous = nullptr;

    for (const auto& cycle : cycles)
    {
        harness.playHead.position = cycle.position;
        harness.process (cycle.numSamples);

        if (! cycle.position.isPlaying)
            continue;

        const auto first = *cycle.position.timeInSamples;
        rollEnd = (double) (first + cycle.numSamples);

        for (const auto& click : scheduledClicks (*harness.processor, first))
            heard.push_back (click);

        if (previous != nullptr && previous->position.isPlaying && *previous->position.bpm == *cycle.position.bpm)
        {
            const auto advance = previous->numSamples / rate * *cycle.position.bpm / 60.0;
            positionJitters |= std::abs (*cycle.position.ppq - *previous->position.ppq - advance) > 1.0e-6;
        }

        barStartAhead |= *cycle.position.lastBarStartPpq > *cycle.position.ppq;
        previous = &cycle;
    }

    ASSERT_TRUE (positionJitters && barStartAhead) << "the recording no longer shows the host's rounding and bar start";

    const auto beats = recording.beats (rollEnd);
    ASSERT_EQ (heard.size(), beats.size());

    double worst = 0.0;

    for (size_t i = 0; i < beats.size(); ++i)
    {
        SCOPED_TRACE ("beat at sample " + std::to_string (beats[i].sample));
        const auto error = (double) heard[i].sample - beats[i].sample;
        worst = std::max (worst, std::abs (error));
        EXPECT_LE (std::abs (error), 1.0) << heard[i];
        EXPECT_EQ (heard[i].beat == 0, beats[i].downbeat) << heard[i];
    }

    RecordProperty ("worst_error_samples", std::to_string (worst));
}

INSTANTIATE_TEST_SUITE_P (Fixtures, ArdourVst3Recordings, ::testing::ValuesIn (recordings), nameOf);

} // namespace
