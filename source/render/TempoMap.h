#pragma once

#include "model/TempoSegment.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tandrel::render
{

/** Something that happens at a position in quarter notes: a new tempo, a new meter, both, or
    neither (a place where the renderer must start a block, such as the end of the count-in).
    A new meter starts a new bar where it stands, even inside a bar, which is what a
    time-signature event in a MIDI file says: the bar before is cut short. (Ardour moves a meter
    marker dropped inside a bar to the nearest bar line instead.) */
struct TempoMapPoint
{
    double ppq = 0.0;
    std::optional<double> bpm;
    std::optional<Meter> meter;
};

/** A song's tempo and meter over time, and the sample clock of a render at one sample rate.

    Positions follow the exact times of the tempo map, and a click lands on the sample its exact
    time falls in. Each point of the map has a sample of its own, the one its exact time falls
    in (worked out from all the tempi before it, so rounding never accumulates), and there the
    position is exactly the point's quarter note: a block that starts on that sample starts
    exactly on the change, as in a host that cuts its blocks at tempo-map changes, and plays the
    click that stands on it with the new tempo, meter and pattern. Everywhere else the position
    is reported a millionth of a sample early, so that the block before a change never reaches
    it and a beat on an exact sample is never rounded down to the sample before. */
class TempoMap
{
public:
    /** One stretch of one tempo and one meter, and when it starts in seconds. */
    struct Segment : TempoSegment
    {
        double startSeconds = 0.0;
    };

    /** Points may come in any order and must not lie before quarter note 0; at one position
        the last point given wins. Tempi must be positive. */
    TempoMap (double sampleRate, double firstBpm, Meter firstMeter, std::vector<TempoMapPoint> points);

    double getSampleRate() const noexcept { return sampleRate; }
    const std::vector<Segment>& getSegments() const noexcept { return segments; }

    const Segment& getSegmentAtSample (int64_t sample) const noexcept;
    const Segment& getSegmentAtPpq (double ppq) const noexcept;

    double getPpqAtSample (int64_t sample) const noexcept;
    /** Exact time of a position, in seconds from quarter note 0. */
    double getSecondsAtPpq (double ppq) const noexcept;
    /** The sample that the exact time of a position falls in. */
    int64_t getSampleAtPpq (double ppq) const noexcept;

    /** The 0-based bar that holds a position (a position on a bar line belongs to the bar that
        starts there). */
    int64_t getBarIndexAtPpq (double ppq) const noexcept;
    double getBarStartPpq (int64_t barIndex) const noexcept;
    int64_t getBarStartSample (int64_t barIndex) const noexcept { return getSampleAtPpq (getBarStartPpq (barIndex)); }
    /** The first bar line at or after a position, as a bar index. */
    int64_t getFirstBarIndexFrom (double ppq) const noexcept;

    /** The first sample after this one where a block must start: a segment's first sample, or
        the sample after it, so that the block on the change is one sample long and the next
        follows the exact times again. */
    std::optional<int64_t> getNextBlockBoundary (int64_t sample) const noexcept;

private:
    /** Bars of one meter, from the bar line where that meter starts. */
    struct MeterRun
    {
        double startPpq = 0.0;
        int64_t firstBar = 0;
        Meter meter;
    };

    const MeterRun& getMeterRunAtPpq (double ppq) const noexcept;

    double sampleRate;
    std::vector<Segment> segments;
    std::vector<MeterRun> meterRuns;
    std::vector<int64_t> blockBoundaries;
};

} // namespace tandrel::render
