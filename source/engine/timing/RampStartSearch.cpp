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

void RampStartSearch::begin (const Line& steadyLine, double latestStart) noexcept
{
    line = steadyLine;
    earliest = 0.0;
    latest = latestStart;
    onNote = false;
    hasFound = false;
    lastFitT = -1.0;
    start = rate = 0.0;
    searching.step = Step::idle;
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
    const auto budget = std::max (minCurvesPerBlock, (int) std::min (blockLength * curvesPerSample, 1.0e6));

    if (searching.step != Step::idle)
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
    rate = 0.5 * (low + high);
    return true;
}

std::pair<double, double> RampStartSearch::ratesFrom (const Report* reports, int numReports, double t0,
                                                      const ErrorBounds& error) const noexcept
{
    const auto quarters = line.quartersPerSample;
    const auto startPpq = line.ppq + quarters * t0;
    auto low = -std::numeric_limits<double>::max(), high = std::numeric_limits<double>::max();

    for (int i = 0; i < numReports; ++i)
    {
        const auto& report = reports[i];
        const auto span = report.t - t0;

        if (span <= 0.0)
            continue;

        const auto lowestAdvance = report.ppq + error.lowest - line.slack - startPpq;
        const auto highestAdvance = report.ppq + error.highest + line.slack - startPpq;

        // A report no rate in range reaches (one behind the start: a loop or a relocation) leaves none.
        if (! rampcurve::reachable (quarters, span, lowestAdvance, highestAdvance))
            return { 1.0, -1.0 };

        low = std::max (low, rampcurve::rateThrough (quarters, span, lowestAdvance));
        high = std::min (high, rampcurve::rateThrough (quarters, span, highestAdvance));

        keepRatesNamingTempo (report, span, low, high);
    }

    return { low, high };
}

void RampStartSearch::startSearch (const Report* reports, int numReports, const Report& newest, const ErrorBounds& error) noexcept
{
    auto& job = searching;
    job.numReports = std::min (numReports, rampcurve::rememberedReports);
    std::copy (reports, reports + job.numReports, job.reports.begin());
    job.newest = newest;
    job.error = error;
    job.failed = false;

    constexpr double golden = 0.6180339887498949;
    job.low = earliest;
    job.high = latest;
    job.x1 = job.high - golden * (job.high - job.low);
    job.x2 = job.low + golden * (job.high - job.low);
    job.step = Step::firstProbe;
}

double RampStartSearch::slackAt (double t0) const noexcept
{
    const auto& job = searching;
    const auto [low, high] = ratesFrom (job.reports.data(), job.numReports, t0, job.error);
    const auto span = job.newest.t - t0;
    return low <= high ? line.quartersPerSample * (grow (high, span) - grow (low, span))
                       : -line.quartersPerSample * (grow (low, span) - grow (high, span));
}

bool RampStartSearch::carryOn (int budget) noexcept
{
    auto& job = searching;
    constexpr double golden = 0.6180339887498949;

    // Each turn draws at most one curve (the rates one start leaves, through every report); the turns that only
    // decide draw none.
    while (job.step != Step::idle && budget > 0)
    {
        switch (job.step)
        {
            case Step::firstProbe:
                job.f1 = slackAt (job.x1);
                --budget;
                job.step = Step::secondProbe;
                break;

            case Step::secondProbe:
                job.f2 = slackAt (job.x2);
                --budget;
                job.iteration = 0;
                job.step = Step::widest;
                break;

            // The start that leaves the widest band of positions at the newest report...
            case Step::widest:
                if (job.iteration < maxIterations && job.high - job.low > startPrecision)
                {
                    ++job.iteration;
                    --budget;

                    if (job.f1 >= job.f2)
                    {
                        job.high = job.x2;
                        job.x2 = job.x1;
                        job.f2 = job.f1;
                        job.x1 = job.high - golden * (job.high - job.low);
                        job.f1 = slackAt (job.x1);
                    }
                    else
                    {
                        job.low = job.x1;
                        job.x1 = job.x2;
                        job.f1 = job.f2;
                        job.x2 = job.low + golden * (job.high - job.low);
                        job.f2 = slackAt (job.x2);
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
                --budget;
                // Where the outer end itself leaves a rate, there is nothing to narrow.
                job.iteration = slackAt (job.outside) >= 0.0 ? maxIterations : 0;
                job.step = job.step == Step::earliestOutside ? Step::earliestEdge : Step::latestEdge;
                break;

            case Step::earliestEdge:
            case Step::latestEdge:
                if (job.iteration < maxIterations && std::abs (job.outside - job.inside) > startPrecision)
                {
                    ++job.iteration;
                    --budget;
                    const auto middle = 0.5 * (job.inside + job.outside);
                    (slackAt (middle) >= 0.0 ? job.inside : job.outside) = middle;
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
                job.step = Step::middleStart;

                if (firstNote == lastNote && std::abs (firstNote) < 1.0e12)
                {
                    --budget;
                    const auto noteStart = (firstNote * sixteenth - line.ppq) / quarters;
                    auto rates = ratesFrom (job.reports.data(), job.numReports, noteStart, job.error);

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
                }
                break;
            }

            // Elsewhere the middle of the starts, and of the rates it leaves (or the widest start's, where the middle
            // leaves none), and the rates the ends of the stretch leave.
            case Step::middleStart:
                --budget;
                job.onNote = false;
                job.start = 0.5 * (job.earliest + job.latest);
                job.rates = ratesFrom (job.reports.data(), job.numReports, job.start, job.error);
                job.step = job.rates.first <= job.rates.second ? Step::earliestRates : Step::widestStart;
                break;

            case Step::widestStart:
                --budget;
                job.start = job.f1 >= job.f2 ? job.x1 : job.x2;
                job.rates = ratesFrom (job.reports.data(), job.numReports, job.start, job.error);
                job.step = Step::earliestRates;
                break;

            case Step::earliestRates:
                --budget;
                job.earliestRate = middleOf (ratesFrom (job.reports.data(), job.numReports, job.earliest, job.error));
                job.step = Step::latestRates;
                break;

            case Step::latestRates:
                --budget;
                job.latestRate = middleOf (ratesFrom (job.reports.data(), job.numReports, job.latest, job.error));
                job.step = Step::idle;
                break;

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

    if (! onNote)
    {
        earliestRate = job.earliestRate;
        latestRate = job.latestRate;
    }
}

RampStartSearch::Outcome RampStartSearch::search (const Report* reports, int numReports, const Report& newest,
                                                  const ErrorBounds& error, int budget) noexcept
{
    // Until the search ends, the ramp found before stands in where it still passes near the newest report.
    if (! carryOn (budget))
        return hasFound && passesNear (newest, error) ? Outcome::found : Outcome::looking;

    if (searching.failed)
        return Outcome::none;

    finishSearch();
    hasFound = true;

    // The reports that came in while the search ran: each narrows the rates of a start on a note, and the ramp
    // found must pass near the newest. Where it does not, it is looked for again.
    const auto searchedUntil = searching.newest.t;
    auto holds = true;

    for (int i = 0; i < numReports && holds; ++i)
        if (reports[i].t > searchedUntil)
            holds = onNote ? narrowOnNote (reports[i], error) : passesNear (reports[i], error);

    if (holds)
        return Outcome::found;

    lastFitT = newest.t;
    startSearch (reports, numReports, newest, error);
    return Outcome::looking;
}

} // namespace tandrel
