#include "engine/timing/RoundedPositionEstimator.h"
#include "lv2/HostTimePosition.h"
#include "RecordedPositionMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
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
using tandrel::lv2::TimePositionMessage;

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

struct Song
{
    double bpm;
    int beatsPerBar;
    int beatUnit;
};

const Song songs[] = { { 120.0, 4, 4 }, { 137.0, 5, 4 }, { 90.0, 6, 8 }, { 100.0, 2, 2 } };
const int cycleSizes[] = { 64, 1000, 1024, 2048 };

/** The message a host sends for a position in quarter notes: bar, barBeat (whole beats and the
    quarter notes since the last), time:beat in the meter's beats, a quarter-note tempo. */
TimePositionMessage lv2Message (int64_t frame, double ppq, const Song& song, bool withBeat)
{
    const auto quartersPerBeat = 4.0 / song.beatUnit;
    const auto quartersPerBar = quartersPerBeat * song.beatsPerBar;
    const auto bar = std::floor (ppq / quartersPerBar + 1.0e-12);
    const auto intoBar = std::max (0.0, ppq - bar * quartersPerBar);
    const auto beat = std::floor (intoBar / quartersPerBeat + 1.0e-12);

    TimePositionMessage message;
    message.frame = frame;
    message.speed = 1.0;
    message.bar = (int64_t) bar;
    message.barBeat = (double) (float) (beat + (intoBar - beat * quartersPerBeat));
    if (withBeat)
        message.beat = ppq / quartersPerBeat;
    message.beatUnit = song.beatUnit;
    message.beatsPerBar = song.beatsPerBar;
    message.beatsPerMinute = (double) (float) song.bpm;
    return message;
}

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
};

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
/** Replays a recording of an LV2 host's messages (tests/fixtures/hosts) through the LV2 entry, handing every
    rolling block's position and length to the callback; false when the recording is missing. */
template <typename PerBlock>
bool replayLv2Recording (const char* name, PerBlock&& perBlock)
{
    std::ifstream file (tandrel::testing::hostFixturePath (name));

    if (! file.is_open())
        return false;

    HostTimePosition entry;
    std::string line;

    while (std::getline (file, line))
    {
        std::istringstream fields (line);
        std::string word, at;
        int64_t offset = 0;
        fields >> word;

        if (word == "position")
        {
            fields >> at >> offset;
            entry.apply (tandrel::testing::parseRecordedMessage (fields), (uint32_t) offset, rate);
            continue;
        }

        int count = 0;
        uint32_t length = 0;
        fields >> count >> at >> length;

        for (int i = 0; i < count; ++i)
        {
            if (entry.getPosition().speed != 0.0)
                perBlock (entry.getPosition(), length);

            entry.advance (length, rate);
        }
    }

    return true;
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

    ASSERT_TRUE (replayLv2Recording ("muse-lv2-4-4-120-then-140-at-bar-3.txt", [&] (const auto& position, uint32_t)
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

namespace
{
/** A tempo ramp from quarter note rampStart (after a steady stretch at the first tempo, where that is not 0), where
    the tempo changes steadily with the position (every quarter note adds the same number of BPM) until it reaches
    the second tempo at rampEnd, which then holds. */
struct Ramp
{
    double firstBpm;
    double secondBpm;
    double rampEnd;          // quarter notes
    double rampStart = 0.0;  // quarter notes

    double growth() const { return (secondBpm - firstBpm) / 60.0 / (rampEnd - rampStart); }      // per second
    double startSeconds() const { return rampStart * 60.0 / firstBpm; }
    double endSeconds() const { return startSeconds() + std::log (secondBpm / firstBpm) / growth(); }

    double positionAt (double sample) const
    {
        const auto seconds = sample / rate;

        if (seconds < startSeconds())
            return seconds * firstBpm / 60.0;

        return seconds < endSeconds() ? rampStart + firstBpm / 60.0 * std::expm1 (growth() * (seconds - startSeconds())) / growth()
                                      : rampEnd + (seconds - endSeconds()) * secondBpm / 60.0;
    }

    double bpmAt (double sample) const
    {
        const auto seconds = sample / rate;

        if (seconds < startSeconds())
            return firstBpm;

        return seconds < endSeconds() ? firstBpm + (positionAt (sample) - rampStart) * growth() * 60.0 : secondBpm;
    }
};

enum class RampTempo
{
    first,     // the ramp's first tempo throughout it (Ardour 7, both formats)
    atStart,   // the tempo at each cycle's start
};

struct RampConvention
{
    const char* name;
    RampTempo tempo;
    Report report;   // exact or rounded
    double step;
    bool asLv2;      // handed over as LV2's bar and 32-bit barBeat, through the LV2 entry
};

const RampConvention rampConventions[] = {
    { "ramp's first tempo, rounded to 1/1920",             RampTempo::first,   Report::rounded, 1.0 / 1920.0, false },
    { "ramp's first tempo, exact doubles",                 RampTempo::first,   Report::exact,   0.0,          false },
    { "ramp's first tempo, rounded to 1/1920 (LV2)",       RampTempo::first,   Report::rounded, 1.0 / 1920.0, true },
    { "each cycle's tempo at its start, exact doubles",    RampTempo::atStart, Report::exact,   0.0,          false },
    { "each cycle's tempo at its start, rounded to 1/960", RampTempo::atStart, Report::rounded, 1.0 / 960.0,  false },
};

struct RampOutcome
{
    double worstSamples = 0.0;          // anywhere in a block, once the ramp has run two seconds
    double worstBeyondReport = 0.0;     // at a block's start, beyond two of the reports' steps and a sample
};

/** Plays a ramp and measures, for every block, where the estimate and the tempo over the block put each of its
    samples against the ramp's true position. */
RampOutcome playRamp (const RampConvention& convention, const Ramp& ramp, int cycle)
{
    RoundedPositionEstimator estimator;
    HostTimePosition entry;
    RampOutcome outcome;
    const Song song { ramp.firstBpm, 4, 4 };
    const auto playedUntil = (ramp.endSeconds() + 2.0) * rate;
    // Rounded reports show the ramp's rate the more closely the longer it runs.
    const auto settleSamples = (ramp.startSeconds() + 2.0) * rate;
    const auto rampEndSample = ramp.endSeconds() * rate;

    for (int64_t frame = 0; (double) frame < playedUntil; frame += cycle)
    {
        const auto truth = ramp.positionAt ((double) frame);
        const auto hostBpm = convention.tempo == RampTempo::first && (double) frame / rate < ramp.endSeconds()
                           ? ramp.firstBpm : ramp.bpmAt ((double) frame);
        double reported = 0.0;
        auto bpm = hostBpm;

        if (convention.asLv2)
        {
            auto message = lv2Message (frame, std::round (truth / convention.step) * convention.step,
                                       Song { hostBpm, song.beatsPerBar, song.beatUnit }, false);
            entry.apply (message, 0, rate);
            reported = entry.getPosition().ppq;
            bpm = (double) (float) entry.getPosition().quarterNotesPerMinute;
        }
        else
        {
            reported = convention.report == Report::rounded ? std::round (truth / convention.step) * convention.step : truth;
        }

        const auto estimate = estimator.estimate (reported, frame, bpm, rate);
        const auto quartersPerSample = estimator.getTempo() / 60.0 / rate;
        const auto samplesPerQuarter = rate * 60.0 / ramp.bpmAt ((double) frame);
        // Until the ramp has left the first tempo's line by more than a step, no rounding of the reports can tell it
        // from a steady tempo, and the first rates the reports allow are wide.
        const auto reportSamples = std::max (std::abs (reported - truth), 2.0 * convention.step) * samplesPerQuarter;
        outcome.worstBeyondReport = std::max (outcome.worstBeyondReport,
                                              std::abs (estimate - truth) * samplesPerQuarter - reportSamples - 1.0);

        if ((double) frame >= settleSamples)
            for (const auto offset : { 0, cycle / 2, cycle - 1 })
            {
                // A host that does not cut its cycle where the ramp ends tells where it ended only in the next one.
                const auto sample = (double) (frame + offset);

                if ((double) frame < rampEndSample && sample >= rampEndSample)
                    continue;

                const auto error = (estimate + offset * quartersPerSample - ramp.positionAt (sample))
                                 * rate * 60.0 / ramp.bpmAt (sample);
                outcome.worstSamples = std::max (outcome.worstSamples, std::abs (error));
            }

        if (convention.asLv2)
            entry.advance ((uint32_t) cycle, rate);
    }

    return outcome;
}

TEST (HostConventions, aTempoRampIsFollowedWithinASampleWhateverTempoTheHostReports)
{
    // An accelerando, a ritardando and a longer one from a faster tempo, each ending in the steady tempo it reached;
    // then a ritardando and an accelerando after two and three bars at their first tempo.
    const Ramp ramps[] = { { 90.0, 140.0, 8.0 }, { 140.0, 90.0, 8.0 }, { 120.0, 180.0, 16.0 },
                           { 120.0, 80.0, 14.0, 8.0 }, { 90.0, 140.0, 20.0, 12.0 } };

    for (const auto& convention : rampConventions)
        for (const auto& ramp : ramps)
            for (const auto cycle : { 256, 1024 })
            {
                SCOPED_TRACE (std::string (convention.name) + ", " + std::to_string (ramp.firstBpm) + " to "
                              + std::to_string (ramp.secondBpm) + " BPM from quarter " + std::to_string (ramp.rampStart)
                              + " to " + std::to_string (ramp.rampEnd)
                              + " quarters, cycles of " + std::to_string (cycle));
                const auto outcome = playRamp (convention, ramp, cycle);
                EXPECT_LE (outcome.worstSamples, 1.0);
                EXPECT_LE (outcome.worstBeyondReport, 0.0);
            }
}
} // namespace

namespace
{
/** A ramp as Ardour 7 really sent it (tests/fixtures/hosts), in both formats: the ramp's first tempo throughout it,
    the position rounded to 1/1920 of a quarter, cycles of 1024. */
struct ArdourRampRecording
{
    const char* lv2File;
    const char* vst3File;
    Ramp ramp;
    // From here on every block is within a sample of the ramp; before, within the report's own error.
    double followedFrom;
};

const ArdourRampRecording ardourRampRecordings[] = {
    // From 90 BPM at quarter 0 to 140 at quarter 8: from the first quarter note on (the first click, on quarter 0,
    // is where the ramp starts).
    { "ardour-lv2-ramp-90-to-140-bar-3.txt", "ardour-vst3-ramp-90-to-140-bar-3.txt", { 90.0, 140.0, 8.0 }, 24000.0 },
    // 3/4 at 120, then from quarter 6 (bar 3) down to 80 at quarter 12: a second into the ramp (the Ardour test
    // finds its first beat, half a second in, within a sample too).
    { "ardour-lv2-ramp-down-3-4-after-bar-2.txt", "ardour-vst3-ramp-down-3-4-after-bar-2.txt", { 120.0, 80.0, 12.0, 6.0 },
      144000.0 + 48000.0 },
};

/** Where the blocks of a replay lie against the ramp: each one's first sample as estimated, and its last as
    followed at the tempo over the block. */
struct ReplayErrors
{
    double worstFollowed = 0.0;
    double worstStartBefore = 0.0;

    void add (const Ramp& ramp, double followedFrom, int64_t frame, double estimate, double tempo, uint32_t length)
    {
        const auto lastSample = (double) (frame + length - 1);
        const auto followed = estimate + (length - 1) * tempo / 60.0 / rate;
        const auto startError = std::abs (estimate - ramp.positionAt ((double) frame)) * rate * 60.0 / ramp.bpmAt ((double) frame);

        if ((double) frame < followedFrom)
        {
            worstStartBefore = std::max (worstStartBefore, startError);
            return;
        }

        worstFollowed = std::max ({ worstFollowed, startError,
                                    std::abs (followed - ramp.positionAt (lastSample)) * rate * 60.0 / ramp.bpmAt (lastSample) });
    }

    void expectWithin (const Ramp& ramp) const
    {
        EXPECT_LE (worstFollowed, 1.0);
        // Until the reports have left the first tempo's line by more than a tick, nothing tells the ramp from a
        // steady tempo: two ticks of 1/1920 at the ramp's fastest tempo, and a sample.
        EXPECT_LE (worstStartBefore, rate * 60.0 / std::max (ramp.firstBpm, ramp.secondBpm) / 960.0 + 1.0);
    }
};

TEST (HostConventions, ardourRampsReplayedFollowTheRampsGrid)
{
    for (const auto& recording : ardourRampRecordings)
    {
        SCOPED_TRACE (recording.lv2File);
        const auto& ramp = recording.ramp;
        RoundedPositionEstimator estimator;
        ReplayErrors errors;
        double worstAtReportedTempo = 0.0;

        ASSERT_TRUE (replayLv2Recording (recording.lv2File, [&] (const auto& position, uint32_t length)
        {
            const auto bpm = (double) (float) position.quarterNotesPerMinute;
            const auto estimate = estimator.estimate (position.ppq, position.frame, bpm, rate);
            const auto lastSample = (double) (position.frame + length - 1);
            const auto atReportedTempo = position.ppq + (length - 1) * bpm / 60.0 / rate;
            worstAtReportedTempo = std::max (worstAtReportedTempo, std::abs (atReportedTempo - ramp.positionAt (lastSample))
                                                                       * rate * 60.0 / ramp.bpmAt (lastSample));
            errors.add (ramp, recording.followedFrom, position.frame, estimate, estimator.getTempo(), length);
        }));

        EXPECT_GT (worstAtReportedTempo, 100.0);   // the report and its tempo alone, at a block's last sample
        errors.expectWithin (ramp);
    }
}

TEST (HostConventions, ardourRampsReplayedThroughVst3FollowTheRampsGrid)
{
    for (const auto& recording : ardourRampRecordings)
    {
        SCOPED_TRACE (recording.vst3File);
        std::ifstream file (tandrel::testing::hostFixturePath (recording.vst3File));
        ASSERT_TRUE (file.is_open());

        RoundedPositionEstimator estimator;
        ReplayErrors errors;
        int rolling = 0;
        std::string line;

        while (std::getline (file, line))
        {
            std::istringstream fields (line);
            int length = 0;
            std::string state;
            double sampleRate = 0.0, musicPosition = 0.0, barPosition = 0.0, bpm = 0.0;
            int64_t frame = 0, continuous = 0;

            if (! (fields >> length >> state >> sampleRate >> frame >> continuous >> musicPosition >> barPosition >> bpm)
                || state != "0x2ef02")
                continue;

            ++rolling;
            const auto estimate = estimator.estimate (musicPosition, frame, bpm, sampleRate);
            errors.add (recording.ramp, recording.followedFrom, frame, estimate, estimator.getTempo(), (uint32_t) length);
        }

        EXPECT_GT (rolling, 300);
        errors.expectWithin (recording.ramp);
    }
}
} // namespace
