#include "engine/timing/ClickScheduling.h"
#include "engine/timing/RoundedPositionEstimator.h"
#include "lv2/HostTimePosition.h"
#include "RecordedPositionMessages.h"
#include "SentPositionMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

// The position model against the conventions of hosts that cannot run here, each written from
// what that host's source does: the estimate a block starts from, after the LV2 entry where the
// host speaks LV2, against the song's true position. A host's own error is the error of its
// reports; the model may never be further off than that, and is within a sample of the truth a
// few cycles after the start.

namespace
{
using tandrel::RoundedPositionEstimator;
using tandrel::lv2::HostTimePosition;
using tandrel::testing::lv2Message;
using tandrel::testing::replayLv2Recording;
using tandrel::testing::Song;

constexpr double rate = 48000.0;

enum class Report
{
    exact,        // full doubles every cycle (most VST3 hosts)
    rounded,      // rounded to the step every cycle (Ardour's VST3 host: 1/1920)
    truncated,    // truncated to the step, sent as LV2 bar / barBeat / beat every cycle (MusE: 1/384)
    onStart,      // LV2, one exact message when the transport starts, no time:beat (jalv)
    onBeat,       // LV2, a message only when the bar or the whole beat changes, its frame through a float (Qtractor)
    cutCycle,     // truncated to 1/384 as LV2, every cycle cut in two, the message in the first piece only (MusE)
};

struct Convention
{
    const char* name;
    Report report;
    double step;   // quarter notes
};

const Convention conventions[] = {
    { "exact doubles",                Report::exact,     0.0 },
    { "rounded to 1/1920",            Report::rounded,   1.0 / 1920.0 },
    { "rounded to 1/960",             Report::rounded,   1.0 / 960.0 },
    { "rounded to 1/480",             Report::rounded,   1.0 / 480.0 },
    { "truncated to 1/384 (LV2)",     Report::truncated, 1.0 / 384.0 },
    { "truncated to 1/96 (LV2)",      Report::truncated, 1.0 / 96.0 },
    { "only when the transport starts", Report::onStart, 0.0 },
    { "only on a new beat, frame as a float", Report::onBeat, 0.0 },
    { "cut cycles, first piece only", Report::cutCycle, 1.0 / 384.0 },
};

const Song songs[] = { { 120.0, 4, 4 }, { 137.0, 5, 4 }, { 90.0, 6, 8 }, { 100.0, 2, 2 } };
const int cycleSizes[] = { 64, 1000, 1024, 2048 };

double quantise (double ppq, const Convention& convention)
{
    if (convention.report == Report::rounded)
        return std::round (ppq / convention.step) * convention.step;

    if (convention.report == Report::truncated || convention.report == Report::cutCycle)
        return std::floor (ppq / convention.step + 1.0e-9) * convention.step;

    return ppq;
}

/** The largest distance between a report of the convention and the truth, in quarter notes. */
double reportError (const Convention& convention)
{
    return convention.report == Report::rounded ? convention.step / 2.0 : convention.step;
}

struct Outcome
{
    double worstSamples = 0.0;          // after the first cycles
    double worstBeyondReport = 0.0;     // samples beyond what the report itself may be off, at any cycle
    double worstClick = 0.0;            // a beat's click against the beat's exact time, after the first cycles
};

/** How far from its exact time (in samples from the block's first) each beat that falls in a block starts a click
    there, placed as the scheduler places it from the block's estimate and tempo: the worst of them. */
template <typename ExactSample>
double worstBeatInBlock (double estimate, double bpm, int64_t frame, int length, double quartersPerBeat, ExactSample&& exactSample)
{
    const auto quartersPerSample = bpm / 60.0 / rate;
    double worst = 0.0;

    for (auto beat = std::floor (estimate / quartersPerBeat) - 1.0; beat * quartersPerBeat < estimate + (length + 1) * quartersPerSample; beat += 1.0)
    {
        const auto offset = tandrel::scheduling::getSamplePositionInBlock (beat * quartersPerBeat, estimate, 60.0 / bpm, rate);

        if (offset >= 0.0 && offset < length)
            worst = std::max (worst, std::abs ((double) frame + offset - exactSample (beat * quartersPerBeat)));
    }

    return worst;
}

Outcome play (const Convention& convention, const Song& song, int cycle, int64_t startFrame)
{
    const auto samplesPerQuarter = rate * 60.0 / song.bpm;
    const auto truthAt = [&] (int64_t frame) { return (double) frame / samplesPerQuarter; };
    const auto quartersPerBeat = 4.0 / song.beatUnit;

    RoundedPositionEstimator estimator;
    HostTimePosition entry;
    Outcome outcome;
    std::optional<double> lastBeat;
    const auto cycles = (int) std::ceil (4.0 * samplesPerQuarter / cycle);   // four quarter notes
    // A few cycles, and at least an eighth of a quarter note: a cycle just over a whole number of ticks
    // needs many to show where in the tick the position lies.
    const auto settled = std::max (16, (int) std::ceil (samplesPerQuarter / 8.0 / cycle));

    for (int i = 0; i < cycles; ++i)
    {
        const auto frame = startFrame + (int64_t) i * cycle;
        const auto truth = truthAt (frame);
        const auto pieces = convention.report == Report::cutCycle ? 2 : 1;
        double reported = 0.0, estimate = 0.0;
        int64_t reportedFrame = frame;

        for (int piece = 0; piece < pieces; ++piece)
        {
            const auto pieceLength = pieces == 1 ? cycle : (piece == 0 ? cycle / 3 : cycle - cycle / 3);
            const auto pieceFrame = frame + (piece == 0 ? 0 : cycle / 3);

            if (convention.report == Report::exact || convention.report == Report::rounded)
            {
                reported = quantise (truthAt (pieceFrame), convention);
                reportedFrame = pieceFrame;
            }
            else
            {
                const auto wholeBeat = std::floor (truthAt (pieceFrame) / quartersPerBeat + 1.0e-12);
                const auto sends = convention.report == Report::truncated
                                || (convention.report == Report::cutCycle && piece == 0)
                                || (convention.report == Report::onStart && i == 0)
                                || (convention.report == Report::onBeat && (! lastBeat || *lastBeat != wholeBeat));

                if (sends)
                {
                    auto message = lv2Message (pieceFrame, quantise (truthAt (pieceFrame), convention), song,
                                               convention.report != Report::onStart);
                    if (convention.report == Report::onBeat)
                        message.frame = (int64_t) (float) pieceFrame;
                    entry.apply (message, 0, rate);
                    lastBeat = wholeBeat;
                }

                // As JUCE's wrapper hands it on: the tempo as a float.
                reported = entry.getPosition().ppq;
                reportedFrame = entry.getPosition().frame;
            }

            const auto bpm = convention.report == Report::exact || convention.report == Report::rounded
                           ? song.bpm : (double) (float) entry.getPosition().quarterNotesPerMinute;
            estimate = estimator.estimate (reported, reportedFrame, bpm, rate);

            if (piece == 0)
            {
                const auto errorSamples = std::abs (estimate - truth) * samplesPerQuarter;
                const auto reportSamples = std::abs (reported - truth) * samplesPerQuarter;
                const auto allowed = std::max (reportSamples, reportError (convention) * samplesPerQuarter) + 1.0;
                outcome.worstBeyondReport = std::max (outcome.worstBeyondReport, errorSamples - allowed);

                if (i >= settled)
                    outcome.worstSamples = std::max (outcome.worstSamples, errorSamples);
            }

            if (i >= settled)
                outcome.worstClick = std::max (outcome.worstClick,
                                               worstBeatInBlock (estimate, bpm, pieceFrame, pieceLength, quartersPerBeat,
                                                                 [&] (double ppq) { return ppq * samplesPerQuarter; }));

            if (convention.report != Report::exact && convention.report != Report::rounded)
                entry.advance ((uint32_t) pieceLength, rate);
        }
    }

    return outcome;
}

TEST (HostConventions, everyConventionFindsTheTrueGridWithinASampleAndIsNeverWorseThanItsReports)
{
    for (const auto& convention : conventions)
        for (const auto& song : songs)
            for (const auto cycle : cycleSizes)
            {
                const auto samplesPerBar = rate * 60.0 / song.bpm * song.beatsPerBar * 4.0 / song.beatUnit;
                // From the song's start, from the start of bar 3, from a frame off every grid, and far
                // beyond 2^24 frames, where a frame sent as a float is no longer exact.
                for (const auto start : { int64_t { 0 }, (int64_t) std::ceil (2.0 * samplesPerBar), int64_t { 77777 },
                                          int64_t { (1 << 24) + 12345 } })
                {
                    SCOPED_TRACE (std::string (convention.name) + ", " + std::to_string (song.bpm) + " BPM "
                                  + std::to_string (song.beatsPerBar) + "/" + std::to_string (song.beatUnit)
                                  + ", cycles of " + std::to_string (cycle) + ", from frame " + std::to_string (start));
                    const auto outcome = play (convention, song, cycle, start);
                    EXPECT_LE (outcome.worstSamples, 1.0);
                    EXPECT_LE (outcome.worstBeyondReport, 0.0);
                    EXPECT_LE (outcome.worstClick, 1.0);
                }
            }
}

} // namespace

namespace
{
/** Worst error, in samples, of the estimates after a tempo change (and never worse than the report), for a host
    that played from sample 0 at the first tempo and changes at a bar line. */
Outcome playThroughTempoChange (const Convention& convention, double firstBpm, double secondBpm, int cycle, double settleSeconds)
{
    const auto changeQuarter = 8.0;
    const auto changeSample = changeQuarter * rate * 60.0 / firstBpm;
    const auto truthAt = [&] (double sample)
    {
        return sample < changeSample ? sample / rate * firstBpm / 60.0
                                     : changeQuarter + (sample - changeSample) / rate * secondBpm / 60.0;
    };

    RoundedPositionEstimator estimator;
    Outcome outcome;
    const auto endSample = changeSample + 4.0 * rate;

    for (int64_t frame = 0; (double) frame < endSample; frame += cycle)
    {
        // A host reports the tempo at the cycle's start.
        const auto bpm = (double) frame < changeSample ? firstBpm : secondBpm;
        const auto truth = truthAt ((double) frame);
        const auto reported = quantise (truth, convention);
        const auto estimate = estimator.estimate (reported, frame, bpm, rate);
        const auto samplesPerQuarter = rate * 60.0 / bpm;
        const auto errorSamples = std::abs (estimate - truth) * samplesPerQuarter;
        const auto allowed = std::max (std::abs (reported - truth), reportError (convention)) * samplesPerQuarter + 1.0;
        outcome.worstBeyondReport = std::max (outcome.worstBeyondReport, errorSamples - allowed);

        if ((double) frame >= changeSample + settleSeconds * rate)
            outcome.worstSamples = std::max (outcome.worstSamples, errorSamples);
    }

    return outcome;
}

TEST (HostConventions, aTempoChangeKeepsTheRoundingTheHostShowedBeforeIt)
{
    // After a tempo change the position no longer follows the sample count from 0, so the run's own bounds and
    // what the host showed of its rounding before the change place it: within a sample a second after the
    // change, once the cycles have shown where in the tick the position lies.
    for (const auto& convention : { conventions[1], conventions[4] })
        for (const auto cycle : { 256, 512, 1024, 2048 })
            for (const auto& tempos : { std::make_pair (120.0, 140.0), std::make_pair (90.0, 60.0), std::make_pair (100.0, 137.0) })
            {
                SCOPED_TRACE (std::string (convention.name) + ", cycles of " + std::to_string (cycle) + ", "
                              + std::to_string (tempos.first) + " to " + std::to_string (tempos.second) + " BPM");
                const auto outcome = playThroughTempoChange (convention, tempos.first, tempos.second, cycle, 1.0);
                EXPECT_LE (outcome.worstSamples, 1.0);
                EXPECT_LE (outcome.worstBeyondReport, 0.0);
            }
}
} // namespace
namespace
{
TEST (HostConventions, museTruncatedReportsReplayedLandOnTheSongsGrid)
{
    // MusE 4.1 as it really sent its position (tests/fixtures/hosts): 4/4 at 500000 us per quarter, 428571
    // from bar 3 (tick 3072, sample 192000), cycles of 512, the position truncated to 1/384 of a quarter.
    const auto truth = [] (int64_t frame)
    {
        return frame <= 192000 ? (double) frame / 24000.0 : 8.0 + (double) (frame - 192000) / rate * 1.0e6 / 428571.0;
    };
    RoundedPositionEstimator estimator;
    double worstReport = 0.0, worstEstimate = 0.0, worstAfterChange = 0.0;

    ASSERT_TRUE (replayLv2Recording ("muse-lv2-4-4-120-then-140-at-bar-3.txt", rate, [&] (const auto& position, uint32_t)
    {
        const auto samplesPerQuarter = rate * 60.0 / position.quarterNotesPerMinute;
        const auto estimate = estimator.estimate (position.ppq, position.frame, (double) (float) position.quarterNotesPerMinute, rate);
        const auto error = std::abs (estimate - truth (position.frame)) * samplesPerQuarter;
        worstReport = std::max (worstReport, std::abs (position.ppq - truth (position.frame)) * samplesPerQuarter);

        if (position.frame < 192000 || position.frame >= 192000 + 4800)
            worstEstimate = std::max (worstEstimate, error);
        else
            worstAfterChange = std::max (worstAfterChange, error);
    }));

    EXPECT_GT (worstReport, 30.0);                  // what MusE's reports alone are off by, in samples
    EXPECT_LE (worstEstimate, 1.0);                                // everywhere but the first tenth of a second after the change
    EXPECT_LE (worstAfterChange, rate * 60.0 / 140.0 / 384.0);     // never more than the report's own tick there
}
} // namespace

namespace
{
TEST (HostConventions, aTempoChangeFarBeyondAnySongStaysWithinTheReports)
{
    // Positions where a double no longer counts single ticks: the tempo change is not placed on a tick there
    // (nor does looking for one hang the audio thread); the estimate stays within the reports' grid.
    for (const auto start : { 1.0e9, 1.0e15 })
    {
        SCOPED_TRACE (start);
        RoundedPositionEstimator estimator;
        const auto tick = 1.0 / 384.0;

        for (int cycle = 0; cycle < 40; ++cycle)
        {
            const auto bpm = cycle < 20 ? 120.0 : 140.0;
            const auto reported = std::floor ((start + cycle * 0.05) / tick) * tick;
            const auto estimate = estimator.estimate (reported, 1000000 + cycle * 1024, bpm, rate);
            ASSERT_TRUE (std::isfinite (estimate));
            EXPECT_LE (std::abs (estimate - reported), 2.0 * tick + 1.0e-6 * start);
        }
    }
}
} // namespace
