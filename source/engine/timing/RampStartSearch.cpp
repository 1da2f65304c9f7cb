#include "engine/timing/RampStartSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tandrel
{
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
    lastFitT = -1.0;
    start = rate = 0.0;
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

bool RampStartSearch::narrow (const Report* reports, int numReports, const Report& newest, const ErrorBounds& error) noexcept
{
    if (onNote)
    {
        if (narrowOnNote (newest, error))
            return true;
    }
    else if (lastFitT >= 0.0 && newest.t - lastFitT < refitSamples)
    {
        // Between searches the ramp found holds every report but the newest few, which it passes near.
        const auto miss = positionAt (newest.t) - newest.ppq;

        if (miss >= error.lowest - line.slack && miss <= error.highest + line.slack)
            return true;
    }

    lastFitT = newest.t;
    return fit (reports, numReports, newest, error);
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

bool RampStartSearch::fit (const Report* reports, int numReports, const Report& newest, const ErrorBounds& error) noexcept
{
    const auto quarters = line.quartersPerSample;

    // How far apart the rates a start leaves put the newest report, in quarter notes (below 0: no rate is left).
    const auto slackAt = [&] (double t0)
    {
        const auto [low, high] = ratesFrom (reports, numReports, t0, error);
        const auto span = newest.t - t0;
        return low <= high ? quarters * (grow (high, span) - grow (low, span))
                           : -quarters * (grow (low, span) - grow (high, span));
    };

    // The start that leaves the widest band of positions there...
    constexpr double golden = 0.6180339887498949;
    auto low = earliest, high = latest;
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

    earliest = edge (best, earliest);
    latest = edge (best, latest);

    const auto middleOf = [] (std::pair<double, double> rates) { return 0.5 * (rates.first + rates.second); };
    const auto wasOnNote = onNote;
    onNote = false;

    // Where the stretch holds a single sixteenth note and a ramp from there holds the reports, that is the start.
    const auto firstNote = std::ceil ((line.ppq + quarters * earliest) / sixteenth);
    const auto lastNote = std::floor ((line.ppq + quarters * latest) / sixteenth);

    if (firstNote == lastNote && std::abs (firstNote) < 1.0e12)
    {
        const auto noteStart = (firstNote * sixteenth - line.ppq) / quarters;
        auto rates = ratesFrom (reports, numReports, noteStart, error);

        // The rates the reports before the remembered ones left this start keep narrowing, as from an anchor.
        if (wasOnNote && noteStart == start)
            rates = { std::max (rates.first, lowRate), std::min (rates.second, highRate) };

        if (rates.first <= rates.second)
        {
            onNote = true;
            start = noteStart;
            lowRate = rates.first;
            highRate = rates.second;
            rate = middleOf (rates);
            return true;
        }
    }

    // Elsewhere the middle of the starts, and of the rates it leaves.
    start = 0.5 * (earliest + latest);
    auto rates = ratesFrom (reports, numReports, start, error);

    if (! (rates.first <= rates.second))
    {
        start = best;
        rates = ratesFrom (reports, numReports, best, error);
    }

    lowRate = rates.first;
    highRate = rates.second;
    rate = middleOf (rates);
    earliestRate = middleOf (ratesFrom (reports, numReports, earliest, error));
    latestRate = middleOf (ratesFrom (reports, numReports, latest, error));
    return true;
}

} // namespace tandrel
