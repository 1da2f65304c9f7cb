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

    Looking for the start costs a hundred or so curves through every remembered report: far
    more than a small block may spend. So a search is spread over the reports that follow, a
    few curves for each block's worth of samples, on its own copy of the reports it began with;
    meanwhile the ramp found before is kept as long as it passes near the newest report, and
    none is given where there is none. It is looked for again only while the start lies on no
    note, and then at most once in refitSamples unless the ramp found misses the newest report.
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

    /** Starts looking for a start within latest samples past the run's anchor. */
    void begin (const Line& steadyLine, double latest) noexcept;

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

    std::pair<double, double> ratesFrom (const rampcurve::Report* reports, int numReports, double t0,
                                         const rampcurve::ErrorBounds& error) const noexcept;
    /** Keeps of the rates from low to high those that put the ramp, span samples after its start, at the tempo this
        report names, where it names another than the line's. */
    void keepRatesNamingTempo (const rampcurve::Report& report, double span, double& low, double& high) const noexcept;
    bool narrowOnNote (const rampcurve::Report& newest, const rampcurve::ErrorBounds& error) noexcept;
    bool passesNear (const rampcurve::Report& report, const rampcurve::ErrorBounds& error) const noexcept;

    void startSearch (const rampcurve::Report* reports, int numReports, const rampcurve::Report& newest,
                      const rampcurve::ErrorBounds& error) noexcept;
    /** How far apart the rates a start leaves put the search's newest report, in quarter notes (below 0: none). */
    double slackAt (double t0) const noexcept;
    /** Carries the search on by up to budget curves; true once it has ended. */
    bool carryOn (int budget) noexcept;
    /** Takes what a search that ended found. */
    void finishSearch() noexcept;
    /** Carries the search on, and once it has ended, takes the reports that came in meanwhile. */
    Outcome search (const rampcurve::Report* reports, int numReports, const rampcurve::Report& newest,
                    const rampcurve::ErrorBounds& error, int budget) noexcept;

    static constexpr double startPrecision = 0.05;   // samples
    static constexpr double refitSamples = 2048.0;
    static constexpr double sixteenth = 0.25;        // quarter notes
    static constexpr int maxIterations = 40;
    // Curves a search may draw per sample of the block that carries it on, and per block at least. A search
    // draws about 80, a few microseconds each: a 64-sample block then pays four (about 20 us against the 1.5 us of
    // a steady block), and at 1024 samples a search ends in the block after the one it began in.
    static constexpr double curvesPerSample = 1.0 / 16.0;
    static constexpr int minCurvesPerBlock = 2;

    Line line;
    double earliest = 0.0;
    double latest = 0.0;
    double earliestRate = 0.0;
    double latestRate = 0.0;
    bool onNote = false;
    bool hasFound = false;
    double lastFitT = -1.0;

    double start = 0.0;
    double rate = 0.0;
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
        // What it found: the start, the rates it leaves, whether it lies on a note, and the rates the ends leave.
        double start = 0.0;
        std::pair<double, double> rates;
        bool onNote = false;
        double earliestRate = 0.0, latestRate = 0.0;
    };

    Search searching;
};

} // namespace tandrel
