#include "engine/timing/ClickScheduling.h"
#include "engine/timing/RoundedPositionEstimator.h"
#include "lv2/HostTimePosition.h"
#include "RecordedPositionMessages.h"
#include "SentPositionMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

// Following a tempo ramp behind a host's reports: the estimate a block starts from, and the tempo over the
// block, against the ramp's true position, for the ways hosts report a ramp (its first tempo throughout, or
// each cycle's), rounded or exact, through the LV2 entry where the host speaks LV2; and ramps as Ardour 7
// really sent them.

namespace
{
using tandrel::RoundedPositionEstimator;
using tandrel::scheduling::TempoCurve;
using tandrel::lv2::HostTimePosition;
using tandrel::testing::lv2Message;
using tandrel::testing::replayLv2Recording;
using tandrel::testing::Song;

constexpr double rate = 48000.0;

enum class Report
{
    exact,     // full doubles every cycle
    rounded,   // rounded to the step every cycle (Ardour's VST3 host: 1/1920)
};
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

    /** The sample at which the ramp reaches a position: where a beat's click belongs. */
    double sampleAt (double ppq) const
    {
        if (ppq < rampStart)
            return ppq * 60.0 / firstBpm * rate;

        return (ppq < rampEnd ? startSeconds() + std::log1p (growth() * (ppq - rampStart) / (firstBpm / 60.0)) / growth()
                              : endSeconds() + (ppq - rampEnd) * 60.0 / secondBpm) * rate;
    }

    double bpmAt (double sample) const
    {
        const auto seconds = sample / rate;

        if (seconds < startSeconds())
            return firstBpm;

        return seconds < endSeconds() ? firstBpm + (positionAt (sample) - rampStart) * growth() * 60.0 : secondBpm;
    }
};

/** Where a block's position lies this many samples after its first: on the tempo's line, bent by the block's curve. */
double followedPosition (double estimate, double bpm, const TempoCurve& curve, double offset)
{
    return estimate + (curve.ratePerSample == 0.0 ? offset * bpm / 60.0 / rate
                                                  : std::expm1 (curve.ratePerSample * offset) / curve.ratePerQuarter);
}

/** How far from its exact time each quarter note that falls in a block starts a click there, placed as the
    scheduler places it from the block's estimate, the tempo over the block and its curve: the worst of them, in
    samples. */
double worstQuarterInBlock (const Ramp& ramp, double estimate, double bpm, const TempoCurve& curve, int64_t frame, double length)
{
    const auto quartersPerSample = bpm / 60.0 / rate;
    double worst = 0.0;

    for (auto quarter = std::floor (estimate) - 1.0; quarter < estimate + 2.0 * (length + 1.0) * quartersPerSample; quarter += 1.0)
    {
        const auto offset = tandrel::scheduling::getSamplePositionOnCurve (quarter, estimate, 60.0 / bpm, rate, curve);

        if (offset >= 0.0 && offset < length)
            worst = std::max (worst, std::abs ((double) frame + offset - ramp.sampleAt (quarter)));
    }

    return worst;
}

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
    // The longest cycle followed within a sample two seconds into the ramp. Reports rounded to 1/1920 with the first
    // tempo throughout tell the curve only from where they lie: cycles of 4096 send a quarter as many, and the
    // fitted curve is still up to 1.6 samples off there.
    int longestCycle;
};

const RampConvention rampConventions[] = {
    { "ramp's first tempo, rounded to 1/1920",             RampTempo::first,   Report::rounded, 1.0 / 1920.0, false, 1024 },
    { "ramp's first tempo, exact doubles",                 RampTempo::first,   Report::exact,   0.0,          false, 4096 },
    { "ramp's first tempo, rounded to 1/1920 (LV2)",       RampTempo::first,   Report::rounded, 1.0 / 1920.0, true,  1024 },
    { "each cycle's tempo at its start, exact doubles",    RampTempo::atStart, Report::exact,   0.0,          false, 4096 },
    { "each cycle's tempo at its start, rounded to 1/960", RampTempo::atStart, Report::rounded, 1.0 / 960.0,  false, 4096 },
};

struct RampOutcome
{
    double worstSamples = 0.0;          // anywhere in a block, once the ramp has run two seconds
    double worstBeyondReport = 0.0;     // at a block's start, beyond two of the reports' steps and a sample
    double worstClick = 0.0;            // a quarter note's click against its exact time, once the ramp has run two seconds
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
        const auto samplesPerQuarter = rate * 60.0 / ramp.bpmAt ((double) frame);
        // Until the ramp has left the first tempo's line by more than a step, no rounding of the reports can tell it
        // from a steady tempo, and the first rates the reports allow are wide.
        const auto reportSamples = std::max (std::abs (reported - truth), 2.0 * convention.step) * samplesPerQuarter;
        outcome.worstBeyondReport = std::max (outcome.worstBeyondReport,
                                              std::abs (estimate - truth) * samplesPerQuarter - reportSamples - 1.0);

        if ((double) frame >= settleSamples && ! ((double) frame < rampEndSample && (double) (frame + cycle) > rampEndSample))
            outcome.worstClick = std::max (outcome.worstClick, worstQuarterInBlock (ramp, estimate, estimator.getTempo(),
                                                                                    estimator.getTempoCurve(), frame, cycle));

        if ((double) frame >= settleSamples)
            for (const auto offset : { 0, cycle / 2, cycle - 1 })
            {
                // A host that does not cut its cycle where the ramp ends tells where it ended only in the next one.
                const auto sample = (double) (frame + offset);

                if ((double) frame < rampEndSample && sample >= rampEndSample)
                    continue;

                const auto error = (followedPosition (estimate, estimator.getTempo(), estimator.getTempoCurve(), offset)
                                    - ramp.positionAt (sample))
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
            for (const auto cycle : { 256, 1024, 4096 })
            {
                if (cycle > convention.longestCycle)
                    continue;

                SCOPED_TRACE (std::string (convention.name) + ", " + std::to_string (ramp.firstBpm) + " to "
                              + std::to_string (ramp.secondBpm) + " BPM from quarter " + std::to_string (ramp.rampStart)
                              + " to " + std::to_string (ramp.rampEnd)
                              + " quarters, cycles of " + std::to_string (cycle));
                const auto outcome = playRamp (convention, ramp, cycle);
                EXPECT_LE (outcome.worstSamples, 1.0);
                EXPECT_LE (outcome.worstBeyondReport, 0.0);
                EXPECT_LE (outcome.worstClick, 1.0);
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
    // 3/4 at 120, then from quarter 6 (bar 3) down to 80 at quarter 12: a quarter of a second into the ramp, before
    // its first beat (half a second in), while the rounded reports still allow rates 0.4 % apart.
    { "ardour-lv2-ramp-down-3-4-after-bar-2.txt", "ardour-vst3-ramp-down-3-4-after-bar-2.txt", { 120.0, 80.0, 12.0, 6.0 },
      144000.0 + 12000.0 },
};

/** Where the blocks of a replay lie against the ramp: each one's first sample as estimated, and its last as
    followed at the tempo over the block. */
struct ReplayErrors
{
    double worstFollowed = 0.0;
    double worstStartBefore = 0.0;
    double worstClick = 0.0;

    void add (const Ramp& ramp, double followedFrom, int64_t frame, const RoundedPositionEstimator& estimator, double estimate,
              uint32_t length)
    {
        // A block the ramp ends in is told where it ended only in the next one.
        const auto rampEndSample = ramp.endSeconds() * rate;

        if ((double) frame >= followedFrom && ! ((double) frame < rampEndSample && (double) (frame + length) > rampEndSample))
            worstClick = std::max (worstClick, worstQuarterInBlock (ramp, estimate, estimator.getTempo(), estimator.getTempoCurve(),
                                                                    frame, length));

        const auto lastSample = (double) (frame + length - 1);
        const auto followed = followedPosition (estimate, estimator.getTempo(), estimator.getTempoCurve(), length - 1);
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
        EXPECT_LE (worstClick, 1.0);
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

        ASSERT_TRUE (replayLv2Recording (recording.lv2File, rate, [&] (const auto& position, uint32_t length)
        {
            const auto bpm = (double) (float) position.quarterNotesPerMinute;
            const auto estimate = estimator.estimate (position.ppq, position.frame, bpm, rate);
            const auto lastSample = (double) (position.frame + length - 1);
            const auto atReportedTempo = position.ppq + (length - 1) * bpm / 60.0 / rate;
            worstAtReportedTempo = std::max (worstAtReportedTempo, std::abs (atReportedTempo - ramp.positionAt (lastSample))
                                                                       * rate * 60.0 / ramp.bpmAt (lastSample));
            errors.add (ramp, recording.followedFrom, position.frame, estimator, estimate, length);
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
            errors.add (recording.ramp, recording.followedFrom, frame, estimator, estimate, (uint32_t) length);
        }

        EXPECT_GT (rolling, 300);
        errors.expectWithin (recording.ramp);
    }
}
} // namespace

namespace
{
TEST (HostConventions, aJackRampThroughJalvFollowsTheRampsGrid)
{
    // jalv on JACK with our timebase master ramping (tests/fixtures/hosts): one message when the transport starts,
    // none while the tempo holds, then one per cycle of 512 through the ramp, the position truncated to 1/1920 of a
    // quarter and sent as a 32-bit barBeat, the tempo the one at the cycle's first frame; none again once the tempo
    // the ramp reached holds. 4/4 at 120, from quarter 8 down to 80 at quarter 14.
    const Ramp ramp { 120.0, 80.0, 14.0, 8.0 };
    // The first cycles of the ramp lie within a tick of the line before it: from the fourth on, every block is within
    // a sample (the first quarter note of the ramp is 24692 samples in).
    const auto followedFrom = 192000.0 + 4.0 * 512.0;
    RoundedPositionEstimator estimator;
    ReplayErrors errors;

    ASSERT_TRUE (replayLv2Recording ("jalv-lv2-ramp-120-to-80-after-bar-2.txt", rate, [&] (const auto& position, uint32_t length)
    {
        const auto bpm = (double) (float) position.quarterNotesPerMinute;
        const auto estimate = estimator.estimate (position.ppq, position.frame, bpm, rate);
        errors.add (ramp, followedFrom, position.frame, estimator, estimate, length);
    }));

    errors.expectWithin (ramp);
}
} // namespace
