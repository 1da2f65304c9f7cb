#pragma once

#include "engine/timing/ReportGrids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace tandrel
{

//==============================================================================
/**
    A tempo ramp (an accelerando or a ritardando) behind a host's reports, and the steady tempo
    that follows it. A host may report a ramp's first tempo throughout while the position runs
    ever faster, or the tempo at each cycle's start; either way the tempo it reports holds at
    one sample only, so the position has to be followed instead.

    A ramp changes its tempo steadily with the position: every quarter note adds the same
    number of BPM. From an anchor at sample s_a, where the tempo is q_a quarter notes per
    sample, the position is then

        p(s) = A + q_a * expm1 (k (s - s_a)) / k

    with one unknown rate k (and the offset A, which the anchor's own report leaves within its
    rounding). The anchor is the first report of a run and q_a the tempo reported there: true
    when the run starts where the ramp does, as a song that starts with a ramp does.

    Where the anchor lies on the sample line (a song that starts with the ramp, played from its
    start), a rounded report can only lie there where the truth does: the curve passes through
    it, and every report narrows the rates whose curve passes within the host's error of it (what
    a steady tempo showed before, else half the reports' grid step either way); the middle of
    those rates is taken, and rounding errors that fill the step narrow it far below a tick's
    worth. Elsewhere the anchor's report is as rounded as the others: the rate whose curve keeps
    the newest reports in the narrowest band is taken, the offset that band's middle. Either way
    the reports are followed as a ramp only once one lies more than its grid's step (a sample for
    reports on no grid) off the reported tempo's line, or the host names a tempo the ramp allows:
    a steady tempo never gets here. A host that reports each cycle's tempo names the rate itself.

    A ramp may also start later in the run, after a steady stretch at the tempo the host goes on
    reporting (a ritardando from bar 3 of a song played from its start): then no curve from the
    anchor holds the reports, and the ramp is taken to start at some point t0 of the steady line
    the run's first reports lay on. That line is known (exactly where the run lies on the sample
    line, else within the band of its reports), so each t0 leaves the rates whose curve from the
    line at t0 passes within the host's error of every report after it (and names every tempo
    the host reported there); the stretch of t0 that leaves any rate narrows with each report,
    and its middle is taken, with the middle of the rates it leaves.

    The ramp ends where its tempo reaches a new tempo the host reports, which a host changes to
    on a tick of its grid: from there the position runs on at that tempo, as long as the reports
    stay within their step of it.

    Reports that fit none of these (a relocation, a tempo change, playback started inside a ramp)
    start a new run. Audio thread only; no allocation.
*/
class TempoRampFollower
{
public:
    struct Followed
    {
        double ppq = 0.0;   // at the block's first sample
        double bpm = 0.0;   // quarter notes per minute over the block, as long as the last one
    };

    /** How far the host's reports lie from the truth (truth minus report, in quarter notes), where a steady
        tempo has shown it. */
    struct HostError
    {
        bool known = false;
        double lowest = 0.0;
        double highest = 0.0;
    };

    /** Whether the last report was followed as a ramp, or the tempo after one. */
    bool isFollowing() const noexcept { return anchored && (following || lineValid); }

    /** The host's error as it was known when the run began: what a steady tempo showed before the ramp. */
    const HostError& getRunHostError() const noexcept { return runHostError; }

    void reset() noexcept
    {
        anchored = false;
        following = false;
        bending = false;
        lineValid = false;
    }

    /** Takes the report of one block. True when the reports follow a ramp, or the tempo after one: then
        result holds the position at the block's first sample and the tempo over the block. */
    bool follow (double reportedPpq, int64_t sample, double bpm, double sampleRate, const HostError& hostError,
                 Followed& result) noexcept
    {
        const auto quartersPerSample = bpm / 60.0 / sampleRate;

        if (! (std::isfinite (reportedPpq) && quartersPerSample > 0.0 && std::isfinite (quartersPerSample)))
        {
            reset();
            return false;
        }

        if (! anchored || sampleRate != rate || sample <= lastSample || (double) (sample - anchorSample) > maxRunSamples)
            return startRun (reportedPpq, sample, bpm, sampleRate, hostError);

        const auto blockLength = (double) (sample - lastSample);
        const auto t = (double) (sample - anchorSample);

        const auto previousBpm = lastBpm;

        if (bpm != lastBpm)
        {
            lastOtherTempoT = (double) (lastSample - anchorSample);
            lastBpm = bpm;
        }

        // A report that only carries the last one on at the reported tempo (a host that reports now and then, or
        // the second piece of a cycle the host cut) tells nothing of the curve.
        const auto carried = lastReportedPpq + (double) (sample - lastSample) * quartersPerSample;
        const auto continuesLastReport = std::abs (reportedPpq - carried) <= 1.0e-9 * std::max (1.0, std::abs (carried));
        lastReportedPpq = reportedPpq;

        if (lineValid)
            return followLine (reportedPpq, sample, bpm, sampleRate, continuesLastReport, hostError, result);

        // A ramp ends where the host's tempo leaves the ramp's first one (a host that reports that tempo throughout),
        // or stops changing or falls behind the ramp's (a host that reports each cycle's tempo; once the ramp's start
        // is known, any new tempo may be its end): where the ramp reached the reported tempo before this report,
        // whichever rate the reports still allow.
        const auto tempoSettled = bpm != anchorBpm && (previousBpm == anchorBpm || previousBpm == bpm || pinned || bending);

        if (following && tempoSettled && startLineAtRampEnd (t, quartersPerSample))
            return followLine (reportedPpq, sample, bpm, sampleRate, continuesLastReport, hostError, result);

        if (continuesLastReport)
        {
            if (! following)
                return false;

            // Unless the ramp has the position elsewhere: then the host moved on at a steady tempo.
            if (std::abs (reportedPpq - rampPpq (t)) <= bandTolerance())
            {
                lastSample = sample;
                return rampAt (t, blockLength, sampleRate, result);
            }
        }
        else
        {
            grid = reportgrids::narrowGrid (grid, reportedPpq);
        }

        remember (t, reportedPpq, bpm);
        lastSample = sample;

        // Whatever the host's rounding, a report more than a step from the reported tempo's line rules it out.
        const auto tolerance = bandTolerance();
        const auto steadyResidual = reportedPpq - t * anchorQuarters;
        steadyLowest = std::min (steadyLowest, steadyResidual);
        steadyHighest = std::max (steadyHighest, steadyResidual);
        const auto offLine = std::abs (steadyResidual - anchorPpq) > tolerance || bpm != anchorBpm;

        // The band of the reports on the line, until the first that leaves it: a ramp that starts later starts before.
        if (! leftLine && offLine)
        {
            leftLine = true;
            firstOffLineT = t;
        }

        if (! leftLine)
        {
            onLineLowest = std::min (onLineLowest, steadyResidual);
            onLineHighest = std::max (onLineHighest, steadyResidual);
        }

        steadyRuledOut = steadyRuledOut || std::abs (steadyResidual - anchorPpq) > tolerance;

        if (bending)
            return followBend (t, blockLength, sampleRate, result);

        // While the reported tempo holds the reports, nothing needs fitting: the rates are narrowed by the remembered
        // reports once it no longer does (or the host names another tempo), and by each report after that.
        const auto looking = following || steadyRuledOut || bpm != anchorBpm;

        if (pinned && looking)
        {
            if (pinnedNarrowed)
                pinned = narrowPinnedRate (t, reportedPpq);
            else
                for (int i = 0; i < numReports && pinned; ++i)
                    pinned = narrowPinnedRate (reports[(size_t) i].t, reports[(size_t) i].ppq);

            pinnedNarrowed = true;

            // No curve from the anchor holds the reports: the ramp started later, on the line the run began on.
            if (! pinned)
                return startBend (t, blockLength, sampleRate, reportedPpq, sample, bpm, hostError, result);
        }

        // A host that reports each cycle's tempo names the rate outright, where the positions allow it.
        if (pinned && bpm != anchorBpm)
        {
            const auto named = std::log (bpm / anchorBpm) / t;
            const auto margin = tempoPrecision / t;

            if (named + margin >= pinnedLow && named - margin <= pinnedHigh)
            {
                pinnedLow = std::max (pinnedLow, named - margin);
                pinnedHigh = std::min (pinnedHigh, named + margin);
                steadyRuledOut = true;
            }
        }

        // No ramp changes the tempo by a tenth within a cycle: that is a relocation.
        if (pinned && ! following && std::abs (0.5 * (pinnedLow + pinnedHigh)) * blockLength > maxTempoChangePerCycle)
            pinned = false;

        if (! looking)
            return false;

        if (pinned)
        {
            // The anchor lies on the curve: the ramp starts at the run's start.
            if (! following && ! steadyRuledOut)
                return false;

            following = true;
            k = 0.5 * (pinnedLow + pinnedHigh);
            a = anchorPpq;
            return rampAt (t, blockLength, sampleRate, result);
        }

        // A run that lay on the sample line has an exact anchor: where no curve from it holds the reports, the ramp
        // started later.
        if (onSampleLine)
            return startBend (t, blockLength, sampleRate, reportedPpq, sample, bpm, hostError, result);

        // Elsewhere the anchor's own report is as rounded as the others: the curve that holds every report in the
        // narrowest band, that band no wider than the reports' step.
        const auto steadyBand = steadyHighest - steadyLowest;

        if (! following && steadyBand <= tolerance)
            return false;

        double offset = 0.0;
        const auto fittedRate = fitRate (tolerance);
        const auto rampBand = band (fittedRate, offset);

        if (! (rampBand <= tolerance))
            return startBend (t, blockLength, sampleRate, reportedPpq, sample, bpm, hostError, result);

        following = following || (numReports >= minReports && steadyBand > std::max (tolerance, 2.0 * rampBand));

        if (! following)
            return false;

        k = fittedRate;
        a = offset;
        return rampAt (t, blockLength, sampleRate, result);
    }

private:
    static constexpr int capacity = 32;
    static constexpr int minReports = 3;
    static constexpr double maxTempoChangePerCycle = 0.1;
    // How closely a reported tempo is known: LV2 hands it over as a 32-bit float.
    static constexpr double tempoPrecision = 1.0e-6;
    // A run far longer than any ramp: the curve's arithmetic stays in its exact range.
    static constexpr double maxRunSamples = 1.0e9;
    // How closely a bend's start is looked for, in samples, and how often while it lies on no note.
    static constexpr double startPrecision = 0.05;
    static constexpr double refitSamples = 2048.0;
    static constexpr double sixteenth = 0.25;   // quarter notes

    /** The straight line a block of this length from t samples past the anchor is placed on: the fitted ramp's
        chord across the block, lowered by half the chord's sag below the curve at the block's middle, which halves
        the largest distance between line and curve (a block runs at one tempo). */
    bool rampAt (double t, double blockLength, double sampleRate, Followed& result) const noexcept
    {
        const auto start = rampPpq (t);
        const auto end = rampPpq (t + blockLength);
        const auto middle = rampPpq (t + 0.5 * blockLength);
        const auto sag = 0.5 * (start + end) - middle;
        result.ppq = start - 0.5 * sag;
        result.bpm = (end - start) / blockLength * 60.0 * sampleRate;
        return true;
    }

    /** expm1 (k t) / k, which is t where the rate is 0. */
    static double grow (double rate, double t) noexcept { return rate == 0.0 ? t : std::expm1 (rate * t) / rate; }

    /** How fast grow() changes with the rate, over t squared: (x e^x - expm1 (x)) / x^2 for x = k t. */
    static double growSlope (double x) noexcept
    {
        if (std::abs (x) < 1.0e-4)
            return 0.5 + x * (1.0 / 3.0 + x / 8.0);

        return (x * std::exp (x) - std::expm1 (x)) / (x * x);
    }

    /** The fitted ramp's position t samples past the anchor: the steady line up to the ramp's start, the curve after. */
    double rampPpq (double t) const noexcept
    {
        return t <= rampStartT ? a + anchorQuarters * t : a + anchorQuarters * (rampStartT + grow (k, t - rampStartT));
    }

    /** How far the truth may lie from a report (truth minus report, in quarter notes): what a steady tempo showed
        of the host before the run, else half the reports' step either way (a host that rounds). */
    std::pair<double, double> errorBounds() const noexcept
    {
        const auto step = grid >= 0 ? reportgrids::steps[grid] : anchorQuarters;
        const auto margin = 0.01 * step;

        if (runHostError.known)
            return { runHostError.lowest - margin, runHostError.highest + margin };

        return { -0.5 * step - margin, 0.5 * step + margin };
    }

    /** Narrows the rates whose curve from the anchor passes within the host's error of this report; false when
        none is left. */
    bool narrowPinnedRate (double t, double reportedPpq) noexcept
    {
        const auto [lowest, highest] = errorBounds();
        pinnedLow = std::max (pinnedLow, rateThrough (t, reportedPpq + lowest - anchorPpq));
        pinnedHigh = std::min (pinnedHigh, rateThrough (t, reportedPpq + highest - anchorPpq));
        return pinnedLow <= pinnedHigh;
    }

    double bandTolerance() const noexcept
    {
        return grid >= 0 ? reportgrids::steps[grid] * (1.0 + reportgrids::onGridTolerance) : anchorQuarters;
    }

    bool startRun (double reportedPpq, int64_t sample, double bpm, double sampleRate, const HostError& hostError) noexcept
    {
        runHostError = hostError;
        anchored = true;
        following = false;
        lineValid = false;
        anchorSample = lastSample = sample;
        anchorPpq = lastReportedPpq = reportedPpq;
        anchorBpm = lastBpm = bpm;
        anchorQuarters = bpm / 60.0 / sampleRate;
        rate = sampleRate;
        lastOtherTempoT = 0.0;
        numReports = 0;
        next = 0;
        steadyRuledOut = false;
        steadyLowest = steadyHighest = reportedPpq;
        leftLine = false;
        firstOffLineT = 0.0;
        onLineLowest = onLineHighest = reportedPpq;
        bending = false;
        rampStartT = 0.0;
        pinnedNarrowed = false;
        // Where the anchor lies on the sample line (a song that starts with the ramp, played from its start), it
        // is exact: a host's rounding puts a report there only where the truth is.
        onSampleLine = std::abs (reportedPpq - (double) sample * anchorQuarters) <= 0.5 * anchorQuarters;
        pinned = onSampleLine;
        pinnedLow = -std::numeric_limits<double>::max();
        pinnedHigh = std::numeric_limits<double>::max();
        grid = reportgrids::narrowGrid (0, reportedPpq);
        return false;
    }

    void remember (double t, double ppq, double bpm) noexcept
    {
        reports[(size_t) next] = { t, ppq, bpm };
        next = (next + 1) % capacity;
        numReports = std::min (numReports + 1, capacity);
    }

    /** The width of the narrowest band around the curve of this rate that holds every report, and its middle. */
    double band (double rampRate, double& middle) const noexcept
    {
        auto lowest = anchorPpq, highest = anchorPpq;

        for (int i = 0; i < numReports; ++i)
        {
            const auto& report = reports[(size_t) i];
            const auto residual = report.ppq - anchorQuarters * grow (rampRate, report.t);
            lowest = std::min (lowest, residual);
            highest = std::max (highest, residual);
        }

        middle = 0.5 * (lowest + highest);
        return highest - lowest;
    }

    /** The rate whose curve holds the reports in the narrowest band: the newest report brackets it within twice
        the tolerance, and the band's width is one-humped across that bracket. */
    double fitRate (double tolerance) const noexcept
    {
        const auto& newest = reports[(size_t) ((next + capacity - 1) % capacity)];

        if (newest.t <= 0.0)
            return 0.0;

        auto lowRate = rateThrough (newest.t, newest.ppq - anchorPpq - 2.0 * tolerance);
        auto highRate = rateThrough (newest.t, newest.ppq - anchorPpq + 2.0 * tolerance);
        constexpr double golden = 0.6180339887498949;
        double unused = 0.0;

        for (int i = 0; i < 40 && highRate - lowRate > 0.0; ++i)
        {
            const auto lower = highRate - golden * (highRate - lowRate);
            const auto upper = lowRate + golden * (highRate - lowRate);

            if (band (lower, unused) <= band (upper, unused))
                highRate = upper;
            else
                lowRate = lower;
        }

        return 0.5 * (lowRate + highRate);
    }

    /** The rate whose curve advances by this many quarter notes in t samples (as near as the range allows). The
        advance grows with the rate and bends upwards, so Newton's steps, kept within the bracket, find it in a few. */
    double rateThrough (double t, double advance) const noexcept
    {
        // Beyond |k t| = 30 the tempo would change a trillionfold within the run.
        auto low = -30.0 / t, high = 30.0 / t;

        if (! (anchorQuarters * grow (low, t) < advance))
            return low;

        if (! (anchorQuarters * grow (high, t) > advance))
            return high;

        // Where the curve's first two terms (a tempo changing at a steady rate) put it.
        auto guess = std::clamp (2.0 * (advance / anchorQuarters - t) / (t * t), low, high);

        for (int i = 0; i < 100; ++i)
        {
            const auto miss = anchorQuarters * grow (guess, t) - advance;

            if (miss == 0.0)
                return guess;

            (miss < 0.0 ? low : high) = guess;
            auto better = guess - miss / (anchorQuarters * t * t * growSlope (guess * t));

            if (! (better > low && better < high))
                better = 0.5 * (low + high);

            if (std::abs (better - guess) * t <= 1.0e-15)
                return better;

            guess = better;
        }

        return guess;
    }

    /** Where the ramp's tempo reached the newly reported one, when that was since the host last reported another
        tempo and before this report: from there the position runs on at the new tempo. */
    bool startLineAtRampEnd (double t, double quartersPerSample) noexcept
    {
        const auto ratio = quartersPerSample / anchorQuarters;

        if (! (k != 0.0 && ratio > 0.0))
            return false;

        // The ramps the reports still allow: where each starts, and its rate.
        std::array<std::pair<double, double>, 4> allowed {};
        auto numAllowed = 0;

        if (pinned)
        {
            allowed[0] = { 0.0, pinnedLow };
            allowed[1] = { 0.0, pinnedHigh };
            numAllowed = 2;
        }
        else if (bending)
        {
            allowed[0] = { rampStartT, bendLowRate };
            allowed[1] = { rampStartT, bendHighRate };
            allowed[2] = { bendEarliest, bendEarliestRate };
            allowed[3] = { bendLatest, bendLatestRate };
            numAllowed = bendOnNote ? 2 : 4;
        }

        const auto endT = rampStartT + std::log (ratio) / k;

        if (! (endT > lastOtherTempoT - 0.5 && endT < t - 0.5))
            return false;

        for (int i = 0; i < numAllowed; ++i)
            if (const auto [start, allowedRate] = allowed[(size_t) i];
                ! (allowedRate != 0.0 && start + std::log (ratio) / allowedRate > lastOtherTempoT - 0.5
                   && start + std::log (ratio) / allowedRate < t - 0.5))
                return false;

        // A host changes tempo on a tick of its grid; the fitted ramp lies far nearer than a tick to it.
        auto endPpq = a + anchorQuarters * rampStartT + (quartersPerSample - anchorQuarters) / k;

        if (grid >= 0)
        {
            const auto step = reportgrids::steps[grid];
            const auto tick = std::round (endPpq / step) * step;

            if (std::abs (tick - endPpq) <= 0.1 * step)
                endPpq = tick;
        }

        // Where a ramp from this start at this rate reaches the end's position.
        const auto offsetAt = [&] (double start, double allowedRate)
        {
            return start + std::log1p (allowedRate * (endPpq - a - anchorQuarters * start) / anchorQuarters) / allowedRate;
        };

        const auto endOffset = offsetAt (rampStartT, k);

        if (! std::isfinite (endOffset))
            return false;

        // Where the ramps the reports still allow put the end: the reports on the line narrow it further.
        lineEarliest = lineLatest = endOffset;

        for (int i = 0; i < numAllowed; ++i)
            if (const auto offset = offsetAt (allowed[(size_t) i].first, allowed[(size_t) i].second); std::isfinite (offset))
            {
                lineEarliest = std::min (lineEarliest, offset);
                lineLatest = std::max (lineLatest, offset);
            }

        lineEarliest += (double) anchorSample;
        lineLatest += (double) anchorSample;
        lineValid = true;
        lineSample = (double) anchorSample + endOffset;
        linePpq = endPpq;
        lineBpm = -1.0;   // taken by the first report on the line
        lineReports = 0;
        return true;
    }

    /** Takes up a ramp that starts later than the run, on the line its first reports lay on; a new run where there
        is no such line, or no such ramp holds the reports. */
    bool startBend (double t, double blockLength, double sampleRate, double reportedPpq, int64_t sample, double bpm,
                    const HostError& hostError, Followed& result) noexcept
    {
        // Until a report has left the line by more than a step, a run on the sample line waits for one.
        if (! (leftLine && firstOffLineT > 0.0))
            return onSampleLine ? false : startRun (reportedPpq, sample, bpm, sampleRate, hostError);

        // The line: exact where the run lies on the sample line, else within the host's error of its reports.
        if (onSampleLine)
        {
            a = anchorPpq;
            lineSlack = 0.0;
        }
        else
        {
            const auto [lowest, highest] = errorBounds();
            const auto low = onLineHighest + lowest, high = onLineLowest + highest;
            a = 0.5 * (low + high);
            lineSlack = std::max (0.0, 0.5 * (high - low));
        }

        bending = true;
        bendOnNote = false;
        lastBendFitT = -1.0;
        pinned = false;
        following = true;
        bendEarliest = 0.0;
        bendLatest = firstOffLineT;
        return followBend (t, blockLength, sampleRate, result) || startRun (reportedPpq, sample, bpm, sampleRate, hostError);
    }

    bool followBend (double t, double blockLength, double sampleRate, Followed& result) noexcept
    {
        // No ramp changes the tempo by a tenth within a cycle: that is a relocation.
        if (! narrowBend (t) || std::abs (k) * blockLength > maxTempoChangePerCycle)
        {
            bending = following = false;
            anchored = false;
            return false;
        }

        return rampAt (t, blockLength, sampleRate, result);
    }

    /** The rates whose curve from the line at t0 samples past the anchor passes within the host's error of every
        remembered report after t0, and names the tempo of each that reported another (low > high: none). */
    std::pair<double, double> ratesFrom (double t0) const noexcept
    {
        const auto [lowestError, highestError] = errorBounds();
        const auto startPpq = a + anchorQuarters * t0;
        auto low = -std::numeric_limits<double>::max(), high = std::numeric_limits<double>::max();

        for (int i = 0; i < numReports; ++i)
        {
            const auto& report = reports[(size_t) i];
            const auto span = report.t - t0;

            if (span <= 0.0)
                continue;

            const auto lowestAdvance = report.ppq + lowestError - lineSlack - startPpq;
            const auto highestAdvance = report.ppq + highestError + lineSlack - startPpq;

            // A report no rate in range reaches (one behind the start: a loop or a relocation) leaves none.
            if (! (highestAdvance > anchorQuarters * grow (-30.0 / span, span) && lowestAdvance < anchorQuarters * grow (30.0 / span, span)))
                return { 1.0, -1.0 };

            low = std::max (low, rateThrough (span, lowestAdvance));
            high = std::min (high, rateThrough (span, highestAdvance));

            if (report.bpm != anchorBpm)
            {
                const auto named = std::log (report.bpm / anchorBpm);
                low = std::max (low, (named - tempoPrecision) / span);
                high = std::min (high, (named + tempoPrecision) / span);
            }
        }

        return { low, high };
    }

    /** Takes the newest report into the bend. Looking for its start costs a few hundred curves, so it is done
        again only when the start lies on no note yet, and then at most once in refitSamples unless the fitted ramp
        misses the report: between, the ramp found holds every report but the newest few, which it passes near. */
    bool narrowBend (double t) noexcept
    {
        const auto& newest = reports[(size_t) ((next + capacity - 1) % capacity)];

        if (bendOnNote && newest.t == t)
        {
            const auto [lowestError, highestError] = errorBounds();
            const auto span = t - rampStartT;
            const auto startPpq = a + anchorQuarters * rampStartT;
            auto low = std::max (bendLowRate, rateThrough (span, newest.ppq + lowestError - lineSlack - startPpq));
            auto high = std::min (bendHighRate, rateThrough (span, newest.ppq + highestError + lineSlack - startPpq));

            if (newest.bpm != anchorBpm)
            {
                const auto named = std::log (newest.bpm / anchorBpm);
                low = std::max (low, (named - tempoPrecision) / span);
                high = std::min (high, (named + tempoPrecision) / span);
            }

            if (low <= high)
            {
                bendLowRate = low;
                bendHighRate = high;
                k = 0.5 * (low + high);
                return true;
            }
        }
        else if (t - lastBendFitT < refitSamples && lastBendFitT >= 0.0)
        {
            const auto [lowestError, highestError] = errorBounds();
            const auto miss = rampPpq (newest.t) - newest.ppq;

            if (miss >= lowestError - lineSlack && miss <= highestError + lineSlack)
                return true;
        }

        lastBendFitT = t;
        return fitBend();
    }

    /** Narrows the stretch of starts that leave a rate, and takes its middle; false when none is left. */
    bool fitBend() noexcept
    {
        // How far apart the rates a start leaves put the newest report, in quarter notes (below 0: no rate is left).
        const auto& newest = reports[(size_t) ((next + capacity - 1) % capacity)];

        const auto slackAt = [this, &newest] (double t0)
        {
            const auto [low, high] = ratesFrom (t0);
            const auto span = newest.t - t0;
            return low <= high ? anchorQuarters * (grow (high, span) - grow (low, span))
                               : -anchorQuarters * (grow (low, span) - grow (high, span));
        };

        // The start that leaves the widest band of positions there...
        constexpr double golden = 0.6180339887498949;
        auto low = bendEarliest, high = bendLatest;
        auto x1 = high - golden * (high - low), x2 = low + golden * (high - low);
        auto f1 = slackAt (x1), f2 = slackAt (x2);

        for (int i = 0; i < 40 && high - low > startPrecision; ++i)
        {
            if (f1 >= f2)
            {
                high = x2;
                x2 = x1;
                f2 = f1;
                x1 = high - golden * (high - low);
                f1 = slackAt (x1);
            }
            else
            {
                low = x1;
                x1 = x2;
                f1 = f2;
                x2 = low + golden * (high - low);
                f2 = slackAt (x2);
            }
        }

        const auto best = f1 >= f2 ? x1 : x2;

        if (! (std::max (f1, f2) >= 0.0))
            return false;

        // ... and the ends of the stretch around it that leave any, kept on their outer side.
        const auto edge = [&] (double inside, double outside)
        {
            if (slackAt (outside) >= 0.0)
                return outside;

            for (int i = 0; i < 40 && std::abs (outside - inside) > startPrecision; ++i)
            {
                const auto middle = 0.5 * (inside + outside);
                (slackAt (middle) >= 0.0 ? inside : outside) = middle;
            }

            return outside;
        };

        bendEarliest = edge (best, bendEarliest);
        bendLatest = edge (best, bendLatest);

        const auto middleOf = [] (std::pair<double, double> rates) { return 0.5 * (rates.first + rates.second); };
        const auto wasOnNote = bendOnNote;
        bendOnNote = false;

        // A ramp starts at a tempo marker, which musicians put on a note of the song's grid: where the starts the
        // reports allow hold a single sixteenth note and a ramp from there holds the reports, that is the start.
        const auto firstNote = std::ceil ((a + anchorQuarters * bendEarliest) / sixteenth);
        const auto lastNote = std::floor ((a + anchorQuarters * bendLatest) / sixteenth);

        if (firstNote == lastNote && std::abs (firstNote) < 1.0e12)
        {
            const auto onNote = (firstNote * sixteenth - a) / anchorQuarters;
            auto rates = ratesFrom (onNote);

            // The rates the reports before the remembered ones left this start keep narrowing, as from an anchor.
            if (wasOnNote && onNote == rampStartT)
                rates = { std::max (rates.first, bendLowRate), std::min (rates.second, bendHighRate) };

            if (rates.first <= rates.second)
            {
                bendOnNote = true;
                rampStartT = onNote;
                bendLowRate = rates.first;
                bendHighRate = rates.second;
                k = middleOf (rates);
                return true;
            }
        }

        // Elsewhere the middle of the starts, and of the rates it leaves.
        rampStartT = 0.5 * (bendEarliest + bendLatest);
        auto rates = ratesFrom (rampStartT);

        if (! (rates.first <= rates.second))
        {
            rampStartT = best;
            rates = ratesFrom (best);
        }

        bendLowRate = rates.first;
        bendHighRate = rates.second;
        k = middleOf (rates);
        bendEarliestRate = middleOf (ratesFrom (bendEarliest));
        bendLatestRate = middleOf (ratesFrom (bendLatest));
        return true;
    }

    bool followLine (double reportedPpq, int64_t sample, double bpm, double sampleRate, bool continuesLastReport,
                     const HostError& hostError, Followed& result) noexcept
    {
        const auto quartersPerSample = bpm / 60.0 / sampleRate;

        if (lineBpm < 0.0)
            lineBpm = bpm;

        if (! continuesLastReport)
            grid = reportgrids::narrowGrid (grid, reportedPpq);

        const auto position = linePpq + ((double) sample - lineSample) * quartersPerSample;
        const auto residual = reportedPpq - position;
        const auto tolerance = bandTolerance();
        lineLowest = lineReports == 0 ? residual : std::min (lineLowest, residual);
        lineHighest = lineReports == 0 ? residual : std::max (lineHighest, residual);
        ++lineReports;

        if (bpm != lineBpm || std::abs (residual) > tolerance || lineHighest - lineLowest > tolerance)
            return startRun (reportedPpq, sample, bpm, sampleRate, hostError);

        // How far the true line lies from this one: within what the ramp's rates allow, and within the host's error
        // of every report on it.
        const auto [lowestError, highestError] = errorBounds();
        const auto low = std::max ((lineSample - lineLatest) * quartersPerSample, lineHighest + lowestError);
        const auto high = std::min ((lineSample - lineEarliest) * quartersPerSample, lineLowest + highestError);

        lastSample = sample;
        result.ppq = position + (low <= high ? 0.5 * (low + high) : 0.0);
        result.bpm = bpm;
        return true;
    }

    struct Report
    {
        double t = 0.0;     // samples since the anchor
        double ppq = 0.0;
        double bpm = 0.0;
    };

    bool anchored = false;
    bool following = false;
    bool steadyRuledOut = false;
    // The band of the run's reports around the reported tempo's line.
    double steadyLowest = 0.0;
    double steadyHighest = 0.0;
    HostError runHostError;
    double rate = 0.0;
    int64_t anchorSample = 0;
    int64_t lastSample = 0;
    double anchorPpq = 0.0;
    double lastReportedPpq = 0.0;
    double anchorBpm = 0.0;
    double anchorQuarters = 0.0;
    double lastBpm = 0.0;
    double lastOtherTempoT = 0.0;
    int grid = -1;

    // The newest reports of the run after its anchor: the latest bound the curve most closely.
    std::array<Report, capacity> reports {};
    int numReports = 0;
    int next = 0;

    // While every report allows a curve through the anchor's report: the rates that do.
    bool pinned = true;
    bool pinnedNarrowed = false;
    double pinnedLow = 0.0;
    double pinnedHigh = 0.0;

    // Where the run lay on the steady line: the band of its reports there, and the first report that left it.
    bool leftLine = false;
    double firstOffLineT = 0.0;
    double onLineLowest = 0.0;
    double onLineHighest = 0.0;
    bool onSampleLine = false;

    // The fitted ramp: its rate and offset, and where it starts (samples past the anchor; 0 but for a bend).
    double k = 0.0;
    double a = 0.0;
    double rampStartT = 0.0;

    // A ramp that starts later than the run, on its line (a + anchorQuarters t, known within lineSlack): the
    // stretch its start may lie in, with the middle rate each end leaves, and the rates the chosen start leaves.
    bool bending = false;
    bool bendOnNote = false;
    double lastBendFitT = -1.0;
    double lineSlack = 0.0;
    double bendEarliest = 0.0;
    double bendLatest = 0.0;
    double bendEarliestRate = 0.0;
    double bendLatestRate = 0.0;
    double bendLowRate = 0.0;
    double bendHighRate = 0.0;

    // The steady tempo after the ramp: where the ramp reached it, and the band of the reports around it.
    bool lineValid = false;
    double lineSample = 0.0;
    double linePpq = 0.0;
    double lineBpm = 0.0;
    double lineEarliest = 0.0;
    double lineLatest = 0.0;
    int lineReports = 0;
    double lineLowest = 0.0;
    double lineHighest = 0.0;
};

} // namespace tandrel
