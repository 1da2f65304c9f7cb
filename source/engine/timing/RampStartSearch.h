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

    Looking for the start costs a few hundred curves; it is done again only while the start
    lies on no note, and then at most once in refitSamples unless the ramp found misses the
    newest report. Audio thread only; no allocation.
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

    /** Starts looking for a start within latest samples past the run's anchor. */
    void begin (const Line& steadyLine, double latest) noexcept;

    /** Takes the newest report, the last one remembered of the run. False when no start and rate hold the reports
        any longer. */
    bool narrow (const rampcurve::Report* reports, int numReports, const rampcurve::Report& newest,
                 const rampcurve::ErrorBounds& error) noexcept;

    /** Where the ramp found starts, in samples past the run's anchor, and its rate. */
    double getStart() const noexcept { return start; }
    double getRate() const noexcept { return rate; }

    /** The ramps the reports still allow, as (start, rate): the two rates the start leaves, and where it lies on
        no note, the two ends of the stretch of starts. Returns how many. */
    int getAllowed (std::array<std::pair<double, double>, 4>& allowed) const noexcept;

    /** The ramp's position t samples past the run's anchor: the line up to its start, the curve after. */
    double positionAt (double t) const noexcept;

private:
    std::pair<double, double> ratesFrom (const rampcurve::Report* reports, int numReports, double t0,
                                         const rampcurve::ErrorBounds& error) const noexcept;
    /** Keeps of the rates from low to high those that put the ramp, span samples after its start, at the tempo this
        report names, where it names another than the line's. */
    void keepRatesNamingTempo (const rampcurve::Report& report, double span, double& low, double& high) const noexcept;
    bool narrowOnNote (const rampcurve::Report& newest, const rampcurve::ErrorBounds& error) noexcept;
    bool fit (const rampcurve::Report* reports, int numReports, const rampcurve::Report& newest,
              const rampcurve::ErrorBounds& error) noexcept;

    static constexpr double startPrecision = 0.05;   // samples
    static constexpr double refitSamples = 2048.0;
    static constexpr double sixteenth = 0.25;        // quarter notes

    Line line;
    double earliest = 0.0;
    double latest = 0.0;
    double earliestRate = 0.0;
    double latestRate = 0.0;
    bool onNote = false;
    double lastFitT = -1.0;

    double start = 0.0;
    double rate = 0.0;
    double lowRate = 0.0;
    double highRate = 0.0;
};

} // namespace tandrel
