#pragma once

#include "engine/timing/ClickScheduling.h"
#include "engine/timing/RampCurve.h"
#include "engine/timing/RampStartSearch.h"

#include <array>
#include <cstdint>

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
    anchor holds the reports, and the ramp starts somewhere on the steady line the run's first
    reports lay on (RampStartSearch finds where).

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
        scheduling::TempoCurve curve;   // how the position bends away from bpm's line over the block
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
    bool isFollowing() const noexcept
    {
        return mode == Mode::rampFromAnchor || mode == Mode::afterRamp || (mode == Mode::rampFromLater && startSearch.hasFoundAny());
    }

    /** The host's error as it was known when the run began: what a steady tempo showed before the ramp. */
    const HostError& getRunHostError() const noexcept { return runHostError; }

    void reset() noexcept { mode = Mode::idle; }

    /** Takes the report of one block. True when the reports follow a ramp, or the tempo after one: then
        result holds the position at the block's first sample and the tempo over the block. */
    bool follow (double reportedPpq, int64_t sample, double bpm, double sampleRate, const HostError& hostError,
                 Followed& result) noexcept;

private:
    /** What the run's reports are followed as. A run starts on the line (startRun); leaves it for a ramp from its
        anchor (followPinned, followFitted) or from a later point of the line (startBend); reaches the steady tempo
        after the ramp (startLineAtRampEnd); and ends where its reports fit none of these. */
    enum class Mode
    {
        idle,             // no run: the next report starts one
        onLine,           // the reports lie on the reported tempo's line, as far as they tell
        rampFromAnchor,   // a ramp from the run's anchor
        rampFromLater,    // a ramp that starts later, on the line the run began on
        afterRamp,        // the steady tempo the ramp reached
    };

    /** One report as the follower takes it. */
    struct Block
    {
        double reportedPpq;
        int64_t sample;
        double bpm;
        double sampleRate;
        double quartersPerSample;
        double t;        // samples since the run's anchor
        double length;   // samples since the last report
        bool continuesLastReport;
        const HostError& hostError;
    };

    static constexpr int capacity = rampcurve::rememberedReports;
    static constexpr int minReports = 3;
    static constexpr double maxTempoChangePerCycle = 0.1;
    // A run far longer than any ramp: the curve's arithmetic stays in its exact range.
    static constexpr double maxRunSamples = 1.0e9;

    /** A block of this length from t samples past the anchor. Past the ramp's start it is placed on the fitted
        ramp's curve: its position at the block's first sample, the chord's tempo (which ends the block where the
        curve does) and the curve's bend. A block across the ramp's start runs on a straight line: the chord,
        lowered by half its sag below the curve at the block's middle, which halves the largest distance between
        line and curve. */
    bool rampAt (double t, double blockLength, double sampleRate, Followed& result) const noexcept;

    /** The fitted ramp's position t samples past the anchor: the steady line up to the ramp's start, the curve after. */
    double rampPpq (double t) const noexcept;

    /** How far the truth may lie from a report (truth minus report, in quarter notes): what a steady tempo showed
        of the host before the run, else half the reports' step either way (a host that rounds). */
    rampcurve::ErrorBounds errorBounds() const noexcept;

    /** Narrows the rates whose curve from the anchor passes within the host's error of this report; false when
        none is left. */
    bool narrowPinnedRate (double t, double reportedPpq) noexcept;

    double bandTolerance() const noexcept;
    bool startRun (double reportedPpq, int64_t sample, double bpm, double sampleRate, const HostError& hostError) noexcept;
    void remember (double t, double ppq, double bpm) noexcept;
    const rampcurve::Report& newestReport() const noexcept { return reports[(size_t) ((next + capacity - 1) % capacity)]; }

    /** The width of the narrowest band around the curve of this rate that holds every report, and its middle. */
    double band (double rampRate, double& middle) const noexcept;

    /** The rate whose curve holds the reports in the narrowest band: the newest report brackets it within twice
        the tolerance, and the band's width is one-humped across that bracket. */
    double fitRate (double tolerance) const noexcept;

    /** Where the ramp's tempo reached the newly reported one, when that was since the host last reported another
        tempo and before this report: from there the position runs on at the new tempo. */
    bool startLineAtRampEnd (double t, double quartersPerSample) noexcept;

    /** Whether a report only carries the last one on at the reported tempo. */
    bool carriesLastReportOn (double reportedPpq, int64_t sample, double quartersPerSample) const noexcept;
    /** Remembers a report that tells of the curve, and where it lies against the reported tempo's line. */
    void takeReport (const Block& block) noexcept;

    /** A ramp from the run's anchor: through the anchor where it lies on the sample line (pinned), else the curve
        that holds every report in the narrowest band (fitted). */
    bool followFromAnchor (const Block& block, Followed& result) noexcept;
    bool followPinned (const Block& block, Followed& result) noexcept;
    bool followFitted (const Block& block, Followed& result) noexcept;

    /** Takes up a ramp that starts later than the run, on the line its first reports lay on; a new run where there
        is no such line, or no such ramp holds the reports. */
    bool startBend (const Block& block, Followed& result) noexcept;
    bool followBend (const Block& block, Followed& result) noexcept;

    bool followLine (const Block& block, Followed& result) noexcept;

    Mode mode = Mode::idle;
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
    // How often the host named another tempo in this run: more than once, it names each cycle's.
    int tempoChanges = 0;
    // How many reports in a row each named a tempo other than the one before: a ramp reported cycle by cycle.
    int tempoChangesInARow = 0;
    // The last report that only carried the one before on at the anchor's tempo (0: none): a host that sends a
    // message only when something changes tells there that the tempo held.
    double heldAnchorTempoT = 0.0;
    int grid = -1;

    // The newest reports of the run after its anchor: the latest bound the curve most closely.
    std::array<rampcurve::Report, capacity> reports {};
    int numReports = 0;
    int next = 0;

    // While every report allows a curve through the anchor's report: the rates that do.
    bool pinned = true;
    bool pinnedNarrowed = false;
    double pinnedLow = 0.0;
    double pinnedHigh = 0.0;

    // Where the run lay on the steady line: the band of its reports there, and the first report that left it (0
    // while none has: a report after the anchor lies past it).
    double firstOffLineT = 0.0;
    double onLineLowest = 0.0;
    double onLineHighest = 0.0;
    bool onSampleLine = false;

    // The fitted ramp: its rate and offset, and where it starts (samples past the anchor; 0 but for a bend).
    double k = 0.0;
    double a = 0.0;
    double rampStartT = 0.0;

    // A ramp that starts later than the run, on its line (a + anchorQuarters t, known within lineSlack).
    double lineSlack = 0.0;
    RampStartSearch startSearch;

    // The steady tempo after the ramp: where the ramp reached it, and the band of the reports around it.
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
