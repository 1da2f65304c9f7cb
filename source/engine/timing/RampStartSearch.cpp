#include "engine/timing/RampStartSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tandrel
{
namespace
{
    double middleOf (std::pair<double, double> rates) noexcept { return 0.5 * (rates.first + rates.second); }
} // namespace

using rampcurve::ErrorBounds;
using rampcurve::grow;
using rampcurve::Report;
using rampcurve::tempoPrecision;

void RampStartSearch::begin (const Line& steadyLine, double earliestStart, double latestStart) noexcept
{
    line = steadyLine;
    earliest = earliestStart;
    latest = latestStart;
    onNote = false;
    hasFound = false;
    lastFitT = -1.0;
    start = rate = 0.0;
    rateSettled = true;
    searching.step = Step::idle;
    catchingUp = false;
}

double RampStartSearch::positionAt (double t) const noexcept
{
    return t <= start ? line.ppq + line.quartersPerSample * t
                      : line.ppq + line.quartersPerSample * (start + grow (rate, t - start));
}

int RampStartSearch::getAllowed (std::array<std::pair<double, double>, 4>& allowed) const noexcept
{
    allowed[0] = { start, lowRate };
    allowed[1] = { start, highRate };
    allowed[2] = { earliest, earliestRate };
    allowed[3] = { latest, latestRate };
    return onNote ? 2 : 4;
}

RampStartSearch::Outcome RampStartSearch::narrow (const Report* reports, int numReports, const Report& newest,
                                                  const ErrorBounds& error, double blockLength) noexcept
{
    const auto outcome = take (reports, numReports, newest, error, blockLength);
    settleRate();
    return outcome;
}

void RampStartSearch::settleRate() noexcept
{
    if (! rateSettled)
        rate = likeliestRate (lowRate, highRate);

    rateSettled = true;
}

RampStartSearch::Outcome RampStartSearch::take (const Report* reports, int numReports, const Report& newest,
                                                const ErrorBounds& error, double blockLength) noexcept
{
    const auto budget = std::max (minReportsPerBlock, (int) std::min (blockLength * reportsPerSample, 1.0e6));

    if (searching.step != Step::idle || catchingUp)
        return search (reports, numReports, newest, error, budget);

    if (hasFound)
    {
        if (onNote)
        {
            if (narrowOnNote (newest, error))
                return Outcome::found;
        }
        // Between searches the ramp found holds every report but the newest few, which it passes near.
        else if (newest.t - lastFitT < refitSamples && passesNear (newest, error))
        {
            return Outcome::found;
        }
    }

    lastFitT = newest.t;
    startSearch (reports, numReports, newest, error);
    return search (reports, numReports, newest, error, budget);
}

double RampStartSearch::likeliestRate (double low, double high) const noexcept
{
    // A ramp drawn in a song reaches a tempo of whole BPM after a whole number of quarter notes: k = (end - start
    // tempo) / (60 * quarters * sample rate). The shortest such ramp whose rate the reports allow, where that length
    // leaves a single end tempo, is the likeliest; any rate they allow is as near the truth as the middle is at
    // worst, and the reports narrow them all alike.
    const auto perQuarterBpm = line.quartersPerSample / line.bpm * 60.0;   // 1 / (60 * sample rate), in BPM terms

    if (! (low <= high) || ! (perQuarterBpm > 0.0))
        return 0.5 * (low + high);

    for (int quarters = 1; quarters <= maxRampQuarters; ++quarters)
    {
        // The end tempos the rates allow over this many quarter notes.
        const auto lowestEnd = line.bpm + low * quarters / perQuarterBpm;
        const auto highestEnd = line.bpm + high * quarters / perQuarterBpm;
        const auto firstWhole = std::ceil (lowestEnd - 1.0e-9);
        const auto lastWhole = std::floor (highestEnd + 1.0e-9);

        if (lastWhole > firstWhole || ! (highestEnd - lowestEnd < 1.0))
            break;

        if (firstWhole == lastWhole && firstWhole > 0.0 && firstWhole != line.bpm)
            return std::clamp ((firstWhole - line.bpm) * perQuarterBpm / quarters, low, high);
    }

    return 0.5 * (low + high);
}

bool RampStartSearch::passesNear (const Report& report, const ErrorBounds& error) const noexcept
{
    const auto miss = positionAt (report.t) - report.ppq;
    return miss >= error.lowest - line.slack && miss <= error.highest + line.slack;
}

void RampStartSearch::keepRatesNamingTempo (const Report& report, double span, double& low, double& high) const noexcept
{
    // A host that reports each cycle's tempo names the ramp's tempo there: e^(rate span) times the line's.
    if (report.bpm != line.bpm)
    {
        const auto named = std::log (report.bpm / line.bpm);
        low = std::max (low, (named - tempoPrecision) / span);
        high = std::min (high, (named + tempoPrecision) / span);
    }
}

bool RampStartSearch::narrowOnNote (const Report& newest, const ErrorBounds& error) noexcept
{
    const auto span = newest.t - start;
    const auto startPpq = line.ppq + line.quartersPerSample * start;
    auto low = std::max (lowRate, rampcurve::rateThrough (line.quartersPerSample, span, newest.ppq + error.lowest - line.slack - startPpq));
    auto high = std::min (highRate, rampcurve::rateThrough (line.quartersPerSample, span, newest.ppq + error.highest + line.slack - startPpq));

    keepRatesNamingTempo (newest, span, low, high);

    if (! (low <= high))
        return false;

    lowRate = low;
    highRate = high;
    // The rate is chosen once the block's reports are all in (settleRate): a search that ended takes several here.
    rateSettled = false;
    return true;
}

bool RampStartSearch::narrowRates (const Report& report, double t0, const ErrorBounds& error, double& low, double& high) const noexcept
{
    const auto quarters = line.quartersPerSample;
    const auto span = report.t - t0;

    if (span <= 0.0)
        return true;

    const auto startPpq = line.ppq + quarters * t0;
    const auto lowestAdvance = report.ppq + error.lowest - line.slack - startPpq;
    const auto highestAdvance = report.ppq + error.highest + line.slack - startPpq;

    // A report no rate in range reaches (one behind the start: a loop or a relocation) leaves none.
    if (! rampcurve::reachable (quarters, span, lowestAdvance, highestAdvance))
        return false;

    low = std::max (low, rampcurve::rateThrough (quarters, span, lowestAdvance));
    high = std::min (high, rampcurve::rateThrough (quarters, span, highestAdvance));
    keepRatesNamingTempo (report, span, low, high);
    return true;
}

void RampStartSearch::startSearch (const Report* reports, int numReports, const Report& newest, const ErrorBounds& error) noexcept
{
    auto& job = searching;
    job.numReports = std::min (numReports, rampcurve::rememberedReports);
    std::copy (reports, reports + job.numReports, job.reports.begin());
    job.newest = newest;
    job.error = error;
    job.failed = false;
    job.curve.drawing = false;

    constexpr double golden = 0.6180339887498949;
    job.low = earliest;
    job.high = latest;
    job.x1 = job.high - golden * (job.high - job.low);
    job.x2 = job.low + golden * (job.high - job.low);
    job.step = Step::firstProbe;
}

bool RampStartSearch::drawCurve (double t0, int& budget, std::pair<double, double>& rates) noexcept
{
    auto& job = searching;
    auto& curve = job.curve;

    // A step asks again for the curve it asked for, until it is drawn: the same start, computed from the same state.
    if (! curve.drawing || curve.t0 != t0)
    {
        curve.drawing = true;
        curve.t0 = t0;
        curve.next = 0;
        curve.low = -std::numeric_limits<double>::max();
        curve.high = std::numeric_limits<double>::max();
    }

    for (; curve.next < job.numReports; ++curve.next)
    {
        if (budget <= 0)
            return false;

        --budget;

        if (! narrowRates (job.reports[(size_t) curve.next], t0, job.error, curve.low, curve.high))
        {
            curve.low = 1.0;
            curve.high = -1.0;
            break;
        }
    }

    curve.drawing = false;
    rates = { curve.low, curve.high };
    return true;
}

bool RampStartSearch::drawSlack (double t0, int& budget, double& slack) noexcept
{
    std::pair<double, double> rates;

    if (! drawCurve (t0, budget, rates))
        return false;

    const auto [low, high] = rates;
    const auto span = searching.newest.t - t0;
    slack = low <= high ? line.quartersPerSample * (grow (high, span) - grow (low, span))
                        : -line.quartersPerSample * (grow (low, span) - grow (high, span));
    return true;
}

bool RampStartSearch::carryOn (int& budget) noexcept
{
    auto& job = searching;
    constexpr double golden = 0.6180339887498949;

    // A step that needs a curve (the rates one start leaves, through every report) draws it report by report within
    // the budget; where the budget runs out first, the block ends there and the next one asks again. Nothing of a
    // step changes before its curve is drawn. The steps that only decide draw none.
    while (job.step != Step::idle && budget > 0)
    {
        switch (job.step)
        {
            case Step::firstProbe:
                if (! drawSlack (job.x1, budget, job.f1))
                    return false;

                job.step = Step::secondProbe;
                break;

            case Step::secondProbe:
                if (! drawSlack (job.x2, budget, job.f2))
                    return false;

                job.iteration = 0;
                job.step = Step::widest;
                break;

            // The start that leaves the widest band of positions at the newest report...
            case Step::widest:
                if (job.iteration < maxIterations && job.high - job.low > startPrecision)
                {
                    const auto keepLower = job.f1 >= job.f2;
                    const auto probe = keepLower ? job.x2 - golden * (job.x2 - job.low)
                                                 : job.x1 + golden * (job.high - job.x1);
                    double slack = 0.0;

                    if (! drawSlack (probe, budget, slack))
                        return false;

                    ++job.iteration;

                    if (keepLower)
                    {
                        job.high = job.x2;
                        job.x2 = job.x1;
                        job.f2 = job.f1;
                        job.x1 = probe;
                        job.f1 = slack;
                    }
                    else
                    {
                        job.low = job.x1;
                        job.x1 = job.x2;
                        job.f1 = job.f2;
                        job.x2 = probe;
                        job.f2 = slack;
                    }
                }
                else if (! (std::max (job.f1, job.f2) >= 0.0))
                {
                    job.failed = true;
                    job.step = Step::idle;
                }
                else
                {
                    job.inside = job.f1 >= job.f2 ? job.x1 : job.x2;
                    job.outside = earliest;
                    job.step = Step::earliestOutside;
                }
                break;

            // ... and the ends of the stretch around it that leave any, kept on their outer side.
            case Step::earliestOutside:
            case Step::latestOutside:
            {
                double slack = 0.0;

                if (! drawSlack (job.outside, budget, slack))
                    return false;

                // Where the outer end itself leaves a rate, there is nothing to narrow.
                job.iteration = slack >= 0.0 ? maxIterations : 0;
                job.step = job.step == Step::earliestOutside ? Step::earliestEdge : Step::latestEdge;
                break;
            }

            case Step::earliestEdge:
            case Step::latestEdge:
                if (job.iteration < maxIterations && std::abs (job.outside - job.inside) > startPrecision)
                {
                    const auto middle = 0.5 * (job.inside + job.outside);
                    double slack = 0.0;

                    if (! drawSlack (middle, budget, slack))
                        return false;

                    ++job.iteration;
                    (slack >= 0.0 ? job.inside : job.outside) = middle;
                }
                else if (job.step == Step::earliestEdge)
                {
                    job.earliest = job.outside;
                    job.inside = job.f1 >= job.f2 ? job.x1 : job.x2;
                    job.outside = latest;
                    job.step = Step::latestOutside;
                }
                else
                {
                    job.latest = job.outside;
                    job.step = Step::noteStart;
                }
                break;

            // Where the stretch holds a single sixteenth note and a ramp from there holds the reports, that is the
            // start, and the search ends there.
            case Step::noteStart:
            {
                const auto quarters = line.quartersPerSample;
                const auto firstNote = std::ceil ((line.ppq + quarters * job.earliest) / sixteenth);
                const auto lastNote = std::floor ((line.ppq + quarters * job.latest) / sixteenth);

                if (! (firstNote == lastNote && std::abs (firstNote) < 1.0e12))
                {
                    job.step = Step::middleStart;
                    break;
                }

                const auto noteStart = (firstNote * sixteenth - line.ppq) / quarters;
                std::pair<double, double> rates;

                if (! drawCurve (noteStart, budget, rates))
                    return false;

                job.step = Step::middleStart;

                // The rates the reports before the remembered ones left this start keep narrowing, as from an
                // anchor.
                if (onNote && noteStart == start)
                    rates = { std::max (rates.first, lowRate), std::min (rates.second, highRate) };

                if (rates.first <= rates.second)
                {
                    job.start = noteStart;
                    job.rates = rates;
                    job.onNote = true;
                    job.step = Step::idle;
                }
                break;
            }

            // Elsewhere the middle of the starts, and of the rates it leaves (or the widest start's, where the middle
            // leaves none), and the rates the ends of the stretch leave.
            case Step::middleStart:
            {
                const auto middle = 0.5 * (job.earliest + job.latest);

                if (! drawCurve (middle, budget, job.rates))
                    return false;

                job.onNote = false;
                job.start = middle;
                job.step = job.rates.first <= job.rates.second ? Step::earliestRates : Step::widestStart;
                break;
            }

            case Step::widestStart:
            {
                const auto widest = job.f1 >= job.f2 ? job.x1 : job.x2;

                if (! drawCurve (widest, budget, job.rates))
                    return false;

                job.start = widest;
                job.step = Step::earliestRates;
                break;
            }

            case Step::earliestRates:
            {
                std::pair<double, double> rates;

                if (! drawCurve (job.earliest, budget, rates))
                    return false;

                job.earliestRate = middleOf (rates);
                job.step = Step::latestRates;
                break;
            }

            case Step::latestRates:
            {
                std::pair<double, double> rates;

                if (! drawCurve (job.latest, budget, rates))
                    return false;

                job.latestRate = middleOf (rates);
                job.step = Step::idle;
                break;
            }

            case Step::idle:
                break;
        }
    }

    return job.step == Step::idle;
}

void RampStartSearch::finishSearch() noexcept
{
    const auto& job = searching;
    earliest = job.earliest;
    latest = job.latest;
    onNote = job.onNote;
    start = job.start;
    lowRate = job.rates.first;
    highRate = job.rates.second;
    rate = middleOf (job.rates);
    rateSettled = ! onNote;

    if (! onNote)
    {
        earliestRate = job.earliestRate;
        latestRate = job.latestRate;
    }
}

RampStartSearch::Outcome RampStartSearch::search (const Report* reports, int numReports, const Report& newest,
                                                  const ErrorBounds& error, int budget) noexcept
{
    // Until the search ends, and the reports that came in meanwhile are taken, the ramp found stands in where it
    // passes near the newest report.
    const auto standIn = [&]
    {
        settleRate();
        return hasFound && passesNear (newest, error) ? Outcome::found : Outcome::looking;
    };

    if (searching.step != Step::idle)
    {
        if (! carryOn (budget))
            return standIn();

        if (searching.failed)
            return Outcome::none;

        finishSearch();
        hasFound = true;
        catchingUp = true;
        caughtUpTo = searching.newest.t;
    }

    // The reports that came in while the search ran, oldest first, within what is left of the budget: each narrows
    // the rates of a start on a note, and the ramp found must pass near each. Where it does not, it is looked for
    // again.
    while (catchingUp)
    {
        const Report* oldest = nullptr;

        for (int i = 0; i < numReports; ++i)
            if (reports[i].t > caughtUpTo && (oldest == nullptr || reports[i].t < oldest->t))
                oldest = reports + i;

        if (oldest == nullptr)
        {
            catchingUp = false;
            break;
        }

        if (budget <= 0)
            return standIn();

        --budget;
        caughtUpTo = oldest->t;

        if (! (onNote ? narrowOnNote (*oldest, error) : passesNear (*oldest, error)))
        {
            catchingUp = false;
            lastFitT = newest.t;
            startSearch (reports, numReports, newest, error);
            return Outcome::looking;
        }
    }

    return Outcome::found;
}

} // namespace tandrel
