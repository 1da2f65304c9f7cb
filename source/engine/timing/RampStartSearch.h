#pragma once

#include "engine/timing/RampCurve.h"

#include <array>
#include <utility>

namespace tandrel
{

//==============================================================================
/**
    Where a tempo ramp that starts after a steady stretch starts, and its rate: a ritardando
    from bar 3 of a song played from its start, while the host goes on reporting the tempo it
    had before.

    The steady line the run's first reports lay on is known (exactly where the run lies on the
    sample line, else within the band of its reports): the ramp starts at some point t0 of it.
    Each t0 leaves the rates whose curve from the line at t0 passes within the host's error of
    every remembered report after it, and names the tempo of each that reported another; the
    stretch of t0 that leaves any rate only narrows, report by report, and its middle is taken,
    with the middle of the rates it leaves.

    A ramp starts at a tempo marker, which musicians put on a note of the song's grid: where
    the stretch holds a single sixteenth note and a ramp from there holds the reports, that is
    the start, and from then on each report only narrows its rates, as from an anchor.

    Looking for the start costs eighty or so curves through every remembered report: far more
    than a small block may spend. So a search is spread over the reports that follow, report by
    report, a few reports' worth of curves for each block's worth of samples, on its own copy of
    the reports it began with; a curve a block leaves half drawn, the next draws on. Meanwhile
    the ramp found before is kept as long as it passes near the newest report, and none is given
    where there is none. The reports that came in while it ran are then taken within the same
    budget. It is looked for again only while the start lies on no note, and then at most once
    in refitSamples unless the ramp found misses the newest report.
    Audio thread only; no allocation.
*/
class RampStartSearch
{
public:
    /** The steady line the ramp leaves: its position at the run's anchor, its tempo as reported and in quarter notes
        per sample, and how far the truth may lie from it either way. */
    struct Line
    {
        double ppq = 0.0;
        double bpm = 0.0;
        double quartersPerSample = 0.0;
        double slack = 0.0;
    };

    enum class Outcome
    {
        found,     // getStart() and getRate() hold the reports
        looking,   // no ramp known yet holds the newest report: a search is under way
        none,      // no start and rate hold the reports any longer
    };

    /** Starts looking for a start between earliest and latest samples past the run's anchor. */
    void begin (const Line& steadyLine, double earliest, double latest) noexcept;

    /** Takes the newest report, the last one remembered of the run, blockLength samples after the one before: the
        longer the block, the more of a search it carries on. */
    Outcome narrow (const rampcurve::Report* reports, int numReports, const rampcurve::Report& newest,
                    const rampcurve::ErrorBounds& error, double blockLength) noexcept;

    /** Whether a ramp has been found since begin(): one that held the reports then. */
    bool hasFoundAny() const noexcept { return hasFound; }

    /** Where the ramp found starts, in samples past the run's anchor, and its rate. */
    double getStart() const noexcept { return start; }
    double getRate() const noexcept { return rate; }

    /** The ramps the reports still allow, as (start, rate): the two rates the start leaves, and where it lies on
        no note, the two ends of the stretch of starts. Returns how many. */
    int getAllowed (std::array<std::pair<double, double>, 4>& allowed) const noexcept;

    /** The ramp's position t samples past the run's anchor: the line up to its start, the curve after. */
    double positionAt (double t) const noexcept;

private:
    /** Where a search stands: the start that leaves the widest band of positions at the newest report is looked
        for first, then each end of the stretch of starts that leave any. */
    enum class Step
    {
        idle,
        firstProbe,
        secondProbe,
        widest,
        earliestOutside,
        earliestEdge,
        latestOutside,
        latestEdge,
        noteStart,
        middleStart,
        widestStart,
        earliestRates,
        latestRates,
    };

    /** Narrows the rates low to high to those whose curve from the line at t0 passes within the host's error of
        this report; false where no rate in range reaches it. */
    bool narrowRates (const rampcurve::Report& report, double t0, const rampcurve::ErrorBounds& error, double& low,
                      double& high) const noexcept;
    /** Keeps of the rates from low to high those that put the ramp, span samples after its start, at the tempo this
        report names, where it names another than the line's. */
    void keepRatesNamingTempo (const rampcurve::Report& report, double span, double& low, double& high) const noexcept;
    bool narrowOnNote (const rampcurve::Report& newest, const rampcurve::ErrorBounds& error) noexcept;
    /** Of the rates from low to high that a ramp from a note allows, the one a song's tempo map most likely drew. */
    double likeliestRate (double low, double high) const noexcept;
    /** Chooses the rate of a start on a note among the rates its reports left. */
    void settleRate() noexcept;
    Outcome take (const rampcurve::Report* reports, int numReports, const rampcurve::Report& newest,
                  const rampcurve::ErrorBounds& error, double blockLength) noexcept;
    bool passesNear (const rampcurve::Report& report, const rampcurve::ErrorBounds& error) const noexcept;

    void startSearch (const rampcurve::Report* reports, int numReports, const rampcurve::Report& newest,
                      const rampcurve::ErrorBounds& error) noexcept;
    /** Draws on the curve from t0 through the search's reports, a report for each unit of the budget: true once it
        is drawn, with the rates it leaves (low above high: none). */
    bool drawCurve (double t0, int& budget, std::pair<double, double>& rates) noexcept;
    /** How far apart the rates a start leaves put the search's newest report, in quarter notes (below 0: none), once
        its curve is drawn. */
    bool drawSlack (double t0, int& budget, double& slack) noexcept;
    /** Carries the search on by up to budget reports' worth of curves, and takes what it spent from the budget; true
        once it has ended. */
    bool carryOn (int& budget) noexcept;
    /** Takes what a search that ended found. */
    void finishSearch() noexcept;
    /** Carries the search on, and once it has ended, takes the reports that came in meanwhile, all within the
        budget. */
    Outcome search (const rampcurve::Report* reports, int numReports, const rampcurve::Report& newest,
                    const rampcurve::ErrorBounds& error, int budget) noexcept;

    static constexpr double startPrecision = 0.05;   // samples
    static constexpr double refitSamples = 2048.0;
    static constexpr double sixteenth = 0.25;        // quarter notes
    static constexpr int maxIterations = 40;
    // The longest ramp, in quarter notes, whose whole-BPM end tempo is looked for within the rates.
    static constexpr int maxRampQuarters = 64;
    // Reports a search may draw its curves through per sample of the block that carries it on, and per block at
    // least: each costs two rates of a report, a few tens of nanoseconds each. A search draws about 80 curves
    // through up to 32 reports; a 64-sample block then pays a few microseconds at most, and at 1024 samples a
    // search ends within a few blocks.
    static constexpr double reportsPerSample = 0.25;
    static constexpr int minReportsPerBlock = 8;

    Line line;
    double earliest = 0.0;
    double latest = 0.0;
    double earliestRate = 0.0;
    double latestRate = 0.0;
    bool onNote = false;
    bool hasFound = false;
    double lastFitT = -1.0;
    // A search has ended and the reports that came in while it ran, up to caughtUpTo, are taken.
    bool catchingUp = false;
    double caughtUpTo = 0.0;

    double start = 0.0;
    double rate = 0.0;
    bool rateSettled = true;
    double lowRate = 0.0;
    double highRate = 0.0;

    // The search under way, on the reports it began with.
    struct Search
    {
        Step step = Step::idle;
        std::array<rampcurve::Report, rampcurve::rememberedReports> reports {};
        int numReports = 0;
        rampcurve::Report newest;
        rampcurve::ErrorBounds error;
        double low = 0.0, high = 0.0, x1 = 0.0, x2 = 0.0, f1 = 0.0, f2 = 0.0;
        double inside = 0.0, outside = 0.0;
        double earliest = 0.0, latest = 0.0;
        int iteration = 0;
        bool failed = false;
        // The curve a step is drawing: from which start, through which report next, and the rates left so far.
        struct Curve
        {
            bool drawing = false;
            double t0 = 0.0;
            int next = 0;
            double low = 0.0, high = 0.0;
        };
        Curve curve;
        // What it found: the start, the rates it leaves, whether it lies on a note, and the rates the ends leave.
        double start = 0.0;
        std::pair<double, double> rates;
        bool onNote = false;
        double earliestRate = 0.0, latestRate = 0.0;
    };

    Search searching;
};

} // namespace tandrel
