/*
 * Builds a render's tempo and meter timeline from points. Sorted by position, they become
 * segments, each a stretch of one tempo and meter carrying its exact start sample and seconds.
 * They also become meter runs, each a stretch of one meter carrying the index of its first bar.
 * Segments answer time and sample lookups, meter runs answer bar lookups, and both are
 * binary-searched, so each must stay sorted by start. Block boundaries hold, for every segment
 * after the first, its start sample and the one after, sorted and without duplicates.
 */
#include "render/TempoMap.h"

#include <algorithm>
#include <cmath>

namespace tandrel::render
{
namespace
{
    // Positions are sums of bar lengths and tempo spans; this absorbs their rounding, far below
    // any musical difference (a millionth of a tick at 960 ticks per quarter).
    constexpr double ppqTolerance = 1.0e-9;
} // namespace

TempoMap::TempoMap (double rate, double firstBpm, Meter firstMeter, std::vector<TempoMapPoint> points)
    : sampleRate (rate)
{
    // The stable sort keeps the given order among points at one position, so the later point's
    // fields overwrite the earlier one's.
    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.ppq < b.ppq; });

    Segment first;
    first.bpm = firstBpm;
    first.meter = firstMeter;
    segments.push_back (first);
    meterRuns.push_back ({ 0.0, 0, firstMeter });

    for (const auto& point : points)
    {
        auto& last = segments.back();

        // A point within tolerance of the current segment's start changes that segment instead of
        // adding an empty one.
        if (std::abs (point.ppq - last.startPpq) > ppqTolerance)
        {
            Segment next;
            static_cast<TempoSegment&> (next) = last.continuedAt (point.ppq, sampleRate);
            // The seconds come from the exact start sample: exact sample 66150 at 44100 Hz is 1.5
            // s.
            next.startSeconds = next.exactStartSample / sampleRate;
            segments.push_back (next);
        }

        auto& segment = segments.back();

        if (point.bpm)
            segment.bpm = *point.bpm;

        if (point.meter)
        {
            segment.meter = *point.meter;
            auto& run = meterRuns.back();

            // A meter at the run's own start replaces that run's meter.
            if (std::abs (point.ppq - run.startPpq) <= ppqTolerance)
            {
                run.meter = *point.meter;
            }
            else
            {
                // The bar cut short by a change inside it still counts as a bar.
                const auto barsBefore = (int64_t) std::ceil ((point.ppq - run.startPpq) / run.meter.getQuarterNotesPerBar() - ppqTolerance);
                // With 4/4 from quarter note 0, a meter at quarter note 6 gives 6 / 4 = 1.5,
                // rounded up to 2, so the new run starts at bar index 2 and bar index 1 is only 2
                // quarter notes long. Subtracting the tolerance keeps an exact bar line such as 8
                // at 2 bars rather than 3.
                meterRuns.push_back ({ point.ppq, run.firstBar + barsBefore, *point.meter });
            }
        }
    }

    // The first segment starts at sample 0 and needs no boundary.
    for (size_t i = 1; i < segments.size(); ++i)
    {
        blockBoundaries.push_back (segments[i].startSample);
        blockBoundaries.push_back (segments[i].startSample + 1);
    }

    std::sort (blockBoundaries.begin(), blockBoundaries.end());
    // Two changes that fall in one sample would otherwise give repeated boundaries.
    blockBoundaries.erase (std::unique (blockBoundaries.begin(), blockBoundaries.end()), blockBoundaries.end());
}

const TempoMap::Segment& TempoMap::getSegmentAtSample (int64_t sample) const noexcept
{
    const auto after = std::upper_bound (segments.begin(), segments.end(), sample,
                                         [] (int64_t s, const Segment& segment) { return s < segment.startSample; });
    // A sample before the first start is clamped to the first segment.
    return after == segments.begin() ? segments.front() : *std::prev (after);
}

const TempoMap::Segment& TempoMap::getSegmentAtPpq (double ppq) const noexcept
{
    // The tolerance puts a position a hair before a segment's start inside that segment.
    const auto after = std::upper_bound (segments.begin(), segments.end(), ppq + ppqTolerance,
                                         [] (double p, const Segment& segment) { return p < segment.startPpq; });
    return after == segments.begin() ? segments.front() : *std::prev (after);
}

const TempoMap::MeterRun& TempoMap::getMeterRunAtPpq (double ppq) const noexcept
{
    const auto after = std::upper_bound (meterRuns.begin(), meterRuns.end(), ppq + ppqTolerance,
                                         [] (double p, const MeterRun& run) { return p < run.startPpq; });
    return after == meterRuns.begin() ? meterRuns.front() : *std::prev (after);
}

double TempoMap::getPpqAtSample (int64_t sample) const noexcept
{
    return getSegmentAtSample (sample).getPpqAtSample (sample, sampleRate);
}

double TempoMap::getSecondsAtPpq (double ppq) const noexcept
{
    const auto& segment = getSegmentAtPpq (ppq);
    return segment.startSeconds + (ppq - segment.startPpq) * 60.0 / segment.bpm;
}

int64_t TempoMap::getSampleAtPpq (double ppq) const noexcept
{
    return getSegmentAtPpq (ppq).getSampleAtPpq (ppq, sampleRate);
}

int64_t TempoMap::getBarIndexAtPpq (double ppq) const noexcept
{
    const auto& run = getMeterRunAtPpq (ppq);
    // Adding the tolerance before the floor keeps a position like 7.9999999999 in 4/4 on bar index
    // 2 rather than 1.
    return run.firstBar + (int64_t) std::floor ((ppq - run.startPpq) / run.meter.getQuarterNotesPerBar() + ppqTolerance);
}

double TempoMap::getBarStartPpq (int64_t barIndex) const noexcept
{
    // Runs are searched by bar index; their firstBar values increase with their positions. Bars
    // past the last run are counted on in its meter.
    const auto after = std::upper_bound (meterRuns.begin(), meterRuns.end(), barIndex,
                                         [] (int64_t bar, const MeterRun& run) { return bar < run.firstBar; });
    const auto& run = after == meterRuns.begin() ? meterRuns.front() : *std::prev (after);
    return run.startPpq + (double) (barIndex - run.firstBar) * run.meter.getQuarterNotesPerBar();
}

int64_t TempoMap::getFirstBarIndexFrom (double ppq) const noexcept
{
    const auto bar = getBarIndexAtPpq (ppq);
    return std::abs (getBarStartPpq (bar) - ppq) <= ppqTolerance ? bar : bar + 1;
}

std::optional<int64_t> TempoMap::getNextBlockBoundary (int64_t sample) const noexcept
{
    // Only boundaries strictly after this sample count, and there is none once the last change is
    // passed.
    const auto next = std::upper_bound (blockBoundaries.begin(), blockBoundaries.end(), sample);

    if (next == blockBoundaries.end())
        return {};

    return *next;
}

} // namespace tandrel::render
