#include "engine/timing/TempoRampFollower.h"
#include "engine/timing/ReportGrids.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tandrel
{
using rampcurve::grow;
using rampcurve::tempoPrecision;

bool TempoRampFollower::follow (double reportedPpq, int64_t sample, double bpm, double sampleRate, const HostError& hostError,
                                Followed& result) noexcept
{
    const auto quartersPerSample = bpm / 60.0 / sampleRate;

    if (! (std::isfinite (reportedPpq) && quartersPerSample > 0.0 && std::isfinite (quartersPerSample)))
    {
        reset();
        return false;
    }

    if (mode == Mode::idle || sampleRate != rate || sample <= lastSample || (double) (sample - anchorSample) > maxRunSamples)
        return startRun (reportedPpq, sample, bpm, sampleRate, hostError);

    const Block block { reportedPpq, sample, bpm, sampleRate, quartersPerSample, (double) (sample - anchorSample),
                        (double) (sample - lastSample), carriesLastReportOn (reportedPpq, sample, quartersPerSample), hostError };
    const auto previousBpm = lastBpm;

    if (bpm != lastBpm)
    {
        lastOtherTempoT = (double) (lastSample - anchorSample);
        lastBpm = bpm;
        ++tempoChanges;
    }

    tempoChangesInARow = bpm != previousBpm ? tempoChangesInARow + 1 : 0;

    lastReportedPpq = reportedPpq;

    if (mode == Mode::afterRamp)
        return followLine (block, result);

    // A ramp ends where the host's tempo leaves the ramp's first one (a host that reports that tempo throughout),
    // or stops changing or falls behind the ramp's (a host that reports each cycle's tempo; once the ramp's start
    // is known, any new tempo may be its end): where the ramp reached the reported tempo before this report,
    // whichever rate the reports still allow.
    const auto onRamp = mode == Mode::rampFromAnchor || mode == Mode::rampFromLater;
    const auto tempoSettled = bpm != anchorBpm && (previousBpm == anchorBpm || previousBpm == bpm || pinned || mode == Mode::rampFromLater);

    if (onRamp && tempoSettled && startLineAtRampEnd (block.t, quartersPerSample))
        return followLine (block, result);

    if (block.continuesLastReport)
    {
        // The next report is measured from this one: lastReportedPpq has moved on to it.
        if (! onRamp)
        {
            lastSample = sample;

            if (bpm == anchorBpm)
                heldAnchorTempoT = block.t;

            return false;
        }

        // Unless the ramp has the position elsewhere: then the host moved on at a steady tempo.
        if (std::abs (reportedPpq - rampPpq (block.t)) <= bandTolerance())
        {
            lastSample = sample;
            return rampAt (block.t, block.length, sampleRate, result);
        }
    }
    else
    {
        grid = reportgrids::narrowGrid (grid, reportedPpq);
    }

    takeReport (block);

    if (mode == Mode::rampFromLater)
        return followBend (block, result);

    return followFromAnchor (block, result);
}

bool TempoRampFollower::carriesLastReportOn (double reportedPpq, int64_t sample, double quartersPerSample) const noexcept
{
    // A report that only carries the last one on at the reported tempo (a host that reports now and then, or
    // the second piece of a cycle the host cut) tells nothing of the curve.
    const auto carried = lastReportedPpq + (double) (sample - lastSample) * quartersPerSample;
    return std::abs (reportedPpq - carried) <= 1.0e-9 * std::max (1.0, std::abs (carried));
}

void TempoRampFollower::takeReport (const Block& block) noexcept
{
    remember (block.t, block.reportedPpq, block.bpm);
    lastSample = block.sample;

    // Whatever the host's rounding, a report more than a step from the reported tempo's line rules it out.
    const auto tolerance = bandTolerance();
    const auto steadyResidual = block.reportedPpq - block.t * anchorQuarters;
    steadyLowest = std::min (steadyLowest, steadyResidual);
    steadyHighest = std::max (steadyHighest, steadyResidual);
    const auto offLine = std::abs (steadyResidual - anchorPpq) > tolerance || block.bpm != anchorBpm;

    // The band of the reports on the line, until the first that leaves it: a ramp that starts later starts before.
    if (firstOffLineT == 0.0 && offLine)
        firstOffLineT = block.t;

    if (firstOffLineT == 0.0)
    {
        onLineLowest = std::min (onLineLowest, steadyResidual);
        onLineHighest = std::max (onLineHighest, steadyResidual);
    }

    steadyRuledOut = steadyRuledOut || std::abs (steadyResidual - anchorPpq) > tolerance;
}

bool TempoRampFollower::followFromAnchor (const Block& block, Followed& result) noexcept
{
    // While the reported tempo holds the reports, nothing needs fitting: the rates are narrowed by the remembered
    // reports once it no longer does (or the host names another tempo), and by each report after that.
    const auto looking = mode == Mode::rampFromAnchor || steadyRuledOut || block.bpm != anchorBpm;

    if (pinned && looking)
    {
        if (pinnedNarrowed)
            pinned = narrowPinnedRate (block.t, block.reportedPpq);
        else
            for (int i = 0; i < numReports && pinned; ++i)
                pinned = narrowPinnedRate (reports[(size_t) i].t, reports[(size_t) i].ppq);

        pinnedNarrowed = true;

        // No curve from the anchor holds the reports: the ramp started later, on the line the run began on.
        if (! pinned)
            return startBend (block, result);
    }

    // A host that names each cycle's tempo and sent nothing new since the anchor until now told that the anchor's
    // tempo held until its last report: the ramp started after that, not at the anchor. Only a second new tempo in a
    // row tells such a ramp from a step (a host that reports every block names a step's tempo once and holds it), so
    // the first is taken as the host says it.
    if (pinned && block.bpm != anchorBpm && heldAnchorTempoT > 0.0)
    {
        if (tempoChangesInARow < 2)
            return false;

        pinned = false;
        return startBend (block, result);
    }

    // A host that reports each cycle's tempo names the rate outright, where the positions allow it.
    if (pinned && block.bpm != anchorBpm)
    {
        const auto named = std::log (block.bpm / anchorBpm) / block.t;
        const auto margin = tempoPrecision / block.t;

        if (named + margin >= pinnedLow && named - margin <= pinnedHigh)
        {
            pinnedLow = std::max (pinnedLow, named - margin);
            pinnedHigh = std::min (pinnedHigh, named + margin);
            steadyRuledOut = true;
        }
    }

    // No ramp changes the tempo by a tenth within a cycle: that is a relocation.
    if (pinned && mode == Mode::onLine && std::abs (0.5 * (pinnedLow + pinnedHigh)) * block.length > maxTempoChangePerCycle)
        pinned = false;

    if (! looking)
        return false;

    if (pinned)
        return followPinned (block, result);

    // A run that lay on the sample line has an exact anchor: where no curve from it holds the reports, the ramp
    // started later.
    if (onSampleLine)
        return startBend (block, result);

    return followFitted (block, result);
}

bool TempoRampFollower::followPinned (const Block& block, Followed& result) noexcept
{
    // The anchor lies on the curve: the ramp starts at the run's start.
    if (mode == Mode::onLine && ! steadyRuledOut)
        return false;

    mode = Mode::rampFromAnchor;
    k = 0.5 * (pinnedLow + pinnedHigh);
    a = anchorPpq;
    return rampAt (block.t, block.length, block.sampleRate, result);
}

bool TempoRampFollower::followFitted (const Block& block, Followed& result) noexcept
{
    // Elsewhere the anchor's own report is as rounded as the others: the curve that holds every report in the
    // narrowest band, that band no wider than the reports' step.
    const auto tolerance = bandTolerance();
    const auto steadyBand = steadyHighest - steadyLowest;

    if (mode == Mode::onLine && steadyBand <= tolerance)
        return false;

    double offset = 0.0;
    const auto fittedRate = fitRate (tolerance);
    const auto rampBand = band (fittedRate, offset);

    if (! (rampBand <= tolerance))
        return startBend (block, result);

    if (mode == Mode::onLine && ! (numReports >= minReports && steadyBand > std::max (tolerance, 2.0 * rampBand)))
        return false;

    mode = Mode::rampFromAnchor;
    k = fittedRate;
    a = offset;
    return rampAt (block.t, block.length, block.sampleRate, result);
}

bool TempoRampFollower::rampAt (double t, double blockLength, double sampleRate, Followed& result) const noexcept
{
    const auto start = rampPpq (t);
    const auto end = rampPpq (t + blockLength);
    result.bpm = (end - start) / blockLength * 60.0 * sampleRate;

    if (t >= rampStartT)
    {
        result.ppq = start;
        result.curve.ratePerSample = k;
        result.curve.ratePerQuarter = k / (anchorQuarters * std::exp (k * (t - rampStartT)));
        return true;
    }

    const auto middle = rampPpq (t + 0.5 * blockLength);
    const auto sag = 0.5 * (start + end) - middle;
    result.ppq = start - 0.5 * sag;
    return true;
}

double TempoRampFollower::rampPpq (double t) const noexcept
{
    return t <= rampStartT ? a + anchorQuarters * t : a + anchorQuarters * (rampStartT + grow (k, t - rampStartT));
}

rampcurve::ErrorBounds TempoRampFollower::errorBounds() const noexcept
{
    const auto step = grid >= 0 ? reportgrids::steps[grid] : anchorQuarters;
    const auto margin = 0.01 * step;

    if (runHostError.known)
        return { runHostError.lowest - margin, runHostError.highest + margin };

    // A host that names each cycle's tempo through a ramp may truncate its positions as well as round them (JACK's
    // ticks, which jalv passes on): the truth lies up to a step either way of its reports. Its tempos hold the ramp.
    const auto reach = tempoChanges >= 2 ? 1.0 : 0.5;
    return { -reach * step - margin, reach * step + margin };
}

bool TempoRampFollower::narrowPinnedRate (double t, double reportedPpq) noexcept
{
    const auto [lowest, highest] = errorBounds();

    // A report no rate in range reaches (one behind the anchor: a loop or a relocation) leaves none.
    if (! rampcurve::reachable (anchorQuarters, t, reportedPpq + lowest - anchorPpq, reportedPpq + highest - anchorPpq))
        return false;

    pinnedLow = std::max (pinnedLow, rampcurve::rateThrough (anchorQuarters, t, reportedPpq + lowest - anchorPpq));
    pinnedHigh = std::min (pinnedHigh, rampcurve::rateThrough (anchorQuarters, t, reportedPpq + highest - anchorPpq));
    return pinnedLow <= pinnedHigh;
}

double TempoRampFollower::bandTolerance() const noexcept
{
    return grid >= 0 ? reportgrids::steps[grid] * (1.0 + reportgrids::onGridTolerance) : anchorQuarters;
}

bool TempoRampFollower::startRun (double reportedPpq, int64_t sample, double bpm, double sampleRate, const HostError& hostError) noexcept
{
    runHostError = hostError;
    mode = Mode::onLine;
    anchorSample = lastSample = sample;
    anchorPpq = lastReportedPpq = reportedPpq;
    anchorBpm = lastBpm = bpm;
    anchorQuarters = bpm / 60.0 / sampleRate;
    rate = sampleRate;
    lastOtherTempoT = 0.0;
    tempoChanges = 0;
    tempoChangesInARow = 0;
    heldAnchorTempoT = 0.0;
    numReports = 0;
    next = 0;
    steadyRuledOut = false;
    steadyLowest = steadyHighest = reportedPpq;
    firstOffLineT = 0.0;
    onLineLowest = onLineHighest = reportedPpq;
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

void TempoRampFollower::remember (double t, double ppq, double bpm) noexcept
{
    reports[(size_t) next] = { t, ppq, bpm };
    next = (next + 1) % capacity;
    numReports = std::min (numReports + 1, capacity);
}

double TempoRampFollower::band (double rampRate, double& middle) const noexcept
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

double TempoRampFollower::fitRate (double tolerance) const noexcept
{
    const auto& newest = newestReport();

    if (newest.t <= 0.0)
        return 0.0;

    auto lowRate = rampcurve::rateThrough (anchorQuarters, newest.t, newest.ppq - anchorPpq - 2.0 * tolerance);
    auto highRate = rampcurve::rateThrough (anchorQuarters, newest.t, newest.ppq - anchorPpq + 2.0 * tolerance);
    // A golden-section search: each step keeps one of the two inner points and draws one band, not two.
    constexpr double golden = 0.6180339887498949;
    double unused = 0.0;
    auto lower = highRate - golden * (highRate - lowRate), upper = lowRate + golden * (highRate - lowRate);
    auto lowerBand = band (lower, unused), upperBand = band (upper, unused);

    for (int i = 0; i < 40 && highRate - lowRate > 0.0; ++i)
    {
        if (lowerBand <= upperBand)
        {
            highRate = upper;
            upper = lower;
            upperBand = lowerBand;
            lower = highRate - golden * (highRate - lowRate);
            lowerBand = band (lower, unused);
        }
        else
        {
            lowRate = lower;
            lower = upper;
            lowerBand = upperBand;
            upper = lowRate + golden * (highRate - lowRate);
            upperBand = band (upper, unused);
        }
    }

    return 0.5 * (lowRate + highRate);
}

bool TempoRampFollower::startLineAtRampEnd (double t, double quartersPerSample) noexcept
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
    else if (mode == Mode::rampFromLater)
    {
        numAllowed = startSearch.getAllowed (allowed);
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
    mode = Mode::afterRamp;
    lineSample = (double) anchorSample + endOffset;
    linePpq = endPpq;
    lineBpm = -1.0;   // taken by the first report on the line
    lineReports = 0;
    return true;
}

bool TempoRampFollower::startBend (const Block& block, Followed& result) noexcept
{
    // Until a report has left the line by more than a step, a run on the sample line waits for one.
    if (firstOffLineT == 0.0)
        return onSampleLine ? false : startRun (block.reportedPpq, block.sample, block.bpm, block.sampleRate, block.hostError);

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

    mode = Mode::rampFromLater;
    pinned = false;
    // A host that names each cycle's tempo, and sent nothing new while the anchor's held, told where it still held:
    // the ramp started in that cycle or later. A host that names no other tempo may carry a ramp's first cycles on
    // within a report's precision.
    const auto earliest = block.bpm != anchorBpm ? std::min (heldAnchorTempoT, firstOffLineT) : 0.0;
    startSearch.begin ({ a, anchorBpm, anchorQuarters, lineSlack }, earliest, firstOffLineT);

    if (followBend (block, result))
        return true;

    // Still looking for the start, or no ramp from the line holds the reports: then a new run.
    return mode == Mode::rampFromLater ? false : startRun (block.reportedPpq, block.sample, block.bpm, block.sampleRate, block.hostError);
}

bool TempoRampFollower::followBend (const Block& block, Followed& result) noexcept
{
    const auto outcome = startSearch.narrow (reports.data(), numReports, newestReport(), errorBounds(), block.length);

    // While the start is looked for, and no ramp found before holds the newest report: a report on no grid is
    // exact, so the block starts there at the reported tempo; rounded reports are left to the steady runs, which
    // know the host's rounding (and place a tempo change, which is no ramp, on its tick).
    if (outcome == RampStartSearch::Outcome::looking)
    {
        if (grid >= 0)
            return false;

        result.ppq = newestReport().ppq;
        result.bpm = newestReport().bpm;
        return true;
    }

    rampStartT = startSearch.getStart();
    k = startSearch.getRate();

    // No ramp changes the tempo by a tenth within a cycle: that is a relocation.
    if (outcome == RampStartSearch::Outcome::none || std::abs (k) * block.length > maxTempoChangePerCycle)
    {
        mode = Mode::idle;
        return false;
    }

    return rampAt (block.t, block.length, block.sampleRate, result);
}

bool TempoRampFollower::followLine (const Block& block, Followed& result) noexcept
{
    const auto reportedPpq = block.reportedPpq;
    const auto bpm = block.bpm;

    if (lineBpm < 0.0)
        lineBpm = bpm;

    if (! block.continuesLastReport)
        grid = reportgrids::narrowGrid (grid, reportedPpq);

    const auto position = linePpq + ((double) block.sample - lineSample) * block.quartersPerSample;
    const auto residual = reportedPpq - position;
    const auto tolerance = bandTolerance();
    lineLowest = lineReports == 0 ? residual : std::min (lineLowest, residual);
    lineHighest = lineReports == 0 ? residual : std::max (lineHighest, residual);
    ++lineReports;

    if (bpm != lineBpm || std::abs (residual) > tolerance || lineHighest - lineLowest > tolerance)
        return startRun (reportedPpq, block.sample, bpm, block.sampleRate, block.hostError);

    // How far the true line lies from this one: within what the ramp's rates allow, and within the host's error
    // of every report on it.
    const auto [lowestError, highestError] = errorBounds();
    const auto low = std::max ((lineSample - lineLatest) * block.quartersPerSample, lineHighest + lowestError);
    const auto high = std::min ((lineSample - lineEarliest) * block.quartersPerSample, lineLowest + highestError);

    lastSample = block.sample;
    result.ppq = position + (low <= high ? 0.5 * (low + high) : 0.0);
    result.bpm = bpm;
    return true;
}

} // namespace tandrel
