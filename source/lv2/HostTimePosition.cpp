#include "lv2/HostTimePosition.h"

#include "model/BeatPattern.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace tandrel::lv2
{
namespace
{
    bool isUsableUnit (int unit) noexcept
    {
        return unit == 1 || unit == 2 || unit == 4 || unit == 8 || unit == 16 || unit == 32;
    }

    // Ardour's position is rounded to 1/1920 of a quarter and barBeat is a 32-bit float.
    constexpr double barBeatTolerance = 1.0e-4;

    // How far apart two messages must be before the distance between them tells the tempo's
    // note value: long enough that their rounding (1/1920 quarter each) moves the measured
    // tempo by well under the factor of two between neighbouring note values.
    constexpr double minimumMeasuredQuarters = 0.05;

    // std::floor without the library call, for the per-block arithmetic (|value| < 2^62).
    inline double floorOf (double value) noexcept
    {
        const auto truncated = (double) (int64_t) value;
        return truncated > value ? truncated - 1.0 : truncated;
    }
} // namespace

double HostTimePosition::quartersIntoBar (double barBeat, std::optional<double> predictedIntoBar) const noexcept
{
    // barBeat = whole beats + quarter notes since the last of them, and those quarter notes
    // stay below one beat. With beats shorter than a quarter note the whole beats are the
    // integer part; with longer ones (2/2) a value such as 1.5 may be beat 0 and 1.5 quarters,
    // or beat 1 and 0.5: the one nearer to where the transport was going wins, else the later.
    const auto quartersPerBeat = 4.0 / position.beatUnit;
    double best = 0.0;
    bool found = false;

    for (auto beat = std::floor (barBeat + barBeatTolerance); beat >= 0.0; beat -= 1.0)
    {
        const auto quartersSinceBeat = barBeat - beat;

        if (quartersSinceBeat > quartersPerBeat + barBeatTolerance)
            break;

        const auto candidate = beat * quartersPerBeat + std::max (0.0, quartersSinceBeat);

        if (! found || (predictedIntoBar && std::abs (candidate - *predictedIntoBar) < std::abs (best - *predictedIntoBar)))
            best = candidate;

        found = true;

        if (! predictedIntoBar)
            break;
    }

    // Nothing fits (a host that counts the fraction in beats, past a quarter): read it as beats.
    return found ? best : barBeat * quartersPerBeat;
}

void HostTimePosition::apply (const TimePositionMessage& message, uint32_t offsetInBlock, double sampleRate) noexcept
{
    // Where the transport was going, at the point in the block the message describes.
    std::optional<double> predictedPpq;
    const auto predictedFrame = position.frame + (offsetInBlock == 0 ? 0 : (int64_t) std::llround ((double) offsetInBlock * position.speed));
    const auto previousMeter = std::make_pair (position.beatsPerBar, position.beatUnit);
    const auto previousSpeed = position.speed;
    if (known && position.speed != 0.0 && sampleRate > 0.0)
        predictedPpq = position.ppq + (double) offsetInBlock * position.speed / sampleRate * position.quarterNotesPerMinute / 60.0;

    // The meter first: the position below is counted in its beats.
    if (message.beatUnit && isUsableUnit (*message.beatUnit))
        position.beatUnit = *message.beatUnit;

    // A meter of up to the longest bar the engine keeps; any other leaves the meter as it was.
    if (message.beatsPerBar && std::isfinite (*message.beatsPerBar) && *message.beatsPerBar >= 1.0
        && *message.beatsPerBar <= (double) tandrel::maxBarBeats)
    {
        // Hosts repeat the meter in every message: round it only when it changes.
        if (*message.beatsPerBar != lastBeatsPerBarSent)
        {
            lastBeatsPerBarSent = *message.beatsPerBar;
            roundedBeatsPerBar = (int) std::lround (lastBeatsPerBarSent);
        }

        position.beatsPerBar = roundedBeatsPerBar;
    }

    const auto quartersPerBeat = 4.0 / position.beatUnit;
    const auto quartersPerBar = position.beatsPerBar * quartersPerBeat;

    if (message.beatsPerMinute && std::isfinite (*message.beatsPerMinute) && *message.beatsPerMinute > 0.0)
    {
        hostBeatsPerMinute = *message.beatsPerMinute;
        hasTempo = true;
    }

    if (message.speed && std::isfinite (*message.speed))
        position.speed = *message.speed;

    if (message.frame)
        position.frame = *message.frame;

    // bar and barBeat place the transport exactly in the meter; time:beat is the fallback.
    if (message.bar && message.barBeat && std::isfinite (*message.barBeat) && *message.barBeat >= 0.0 && *message.bar >= 0)
    {
        std::optional<double> predictedIntoBar;
        if (predictedPpq)
            predictedIntoBar = *predictedPpq - (double) *message.bar * quartersPerBar;

        auto ppq = (double) *message.bar * quartersPerBar + quartersIntoBar (*message.barBeat, predictedIntoBar);

        // While the frame runs on exactly, the music runs on too: a report a whole number of
        // quarter notes away from where the transport was going is the host counting the
        // quarter notes of a long beat into the next beat or bar (Ardour does in 2/2), not a
        // jump. Relocations and loops move the frame as well, and are followed as reported.
        const auto continuous = predictedPpq && message.frame && *message.frame == predictedFrame
                             && position.speed == previousSpeed
                             && std::make_pair (position.beatsPerBar, position.beatUnit) == previousMeter;

        if (continuous)
        {
            const auto wholeQuarters = std::round (ppq - *predictedPpq);

            if (wholeQuarters != 0.0 && std::abs (ppq - *predictedPpq - wholeQuarters) < 0.05)
                ppq -= wholeQuarters;
        }

        position.ppq = ppq;
        position.bar = (int64_t) std::floor (ppq / quartersPerBar + 1.0e-9);
        hasPlace = true;
    }
    else if (message.beat && std::isfinite (*message.beat))
    {
        position.ppq = *message.beat * quartersPerBeat;
        position.bar = (int64_t) std::floor (*message.beat / position.beatsPerBar);
        hasPlace = true;
    }

    if (hasTempo && hasPlace && message.frame)
        learnTempoNoteValue (sampleRate);

    position.quarterNotesPerMinute = hostBeatsPerMinute * 4.0 / tempoNoteValue;
    known = hasTempo && hasPlace;

    // The message describes a point inside the block; the block starts that much earlier.
    if (offsetInBlock > 0)
        moveBy (-(double) offsetInBlock, sampleRate);
}

bool HostTimePosition::isContinuedBy (const ReportedPlace& place) const noexcept
{
    // A quarter note at 300 beats per minute and 192 kHz spans 38400 samples: this is a
    // fraction of a sample, within which a report and the running position agree anyway.
    constexpr double tolerance = 1.0e-5;

    if (! known || ! place.hasFrame || place.frame != position.frame)
        return false;

    const auto quartersPerBeat = 4.0 / position.beatUnit;

    // As apply() reads them: bar and barBeat first, time:beat otherwise.
    if (place.hasBar && place.hasBarBeat)
    {
        if (place.bar != position.bar || place.barBeat < 0.0)
            return false;

        // The barBeat this position has in the hosts' convention: whole beats since the bar
        // line, plus the quarter notes since the last of them.
        const auto intoBar = position.ppq - (double) position.bar * position.beatsPerBar * quartersPerBeat;

        if (! (std::abs (intoBar) < 1.0e6))
            return false;

        const auto wholeBeats = floorOf (intoBar / quartersPerBeat + 1.0e-9);
        return std::abs (place.barBeat - (wholeBeats + intoBar - wholeBeats * quartersPerBeat)) <= tolerance;
    }

    return place.hasBeat && std::abs (place.beat * quartersPerBeat - position.ppq) <= tolerance;
}

void HostTimePosition::learnTempoNoteValue (double sampleRate) noexcept
{
    const auto sameStretch = hasAnchor && position.speed != 0.0 && position.speed == anchorSpeed
                          && hostBeatsPerMinute == anchorBeatsPerMinute && position.beatsPerBar == anchorBeatsPerBar
                          && position.beatUnit == anchorBeatUnit && position.frame > anchorFrame && sampleRate > 0.0;

    if (sameStretch)
    {
        const auto quarters = position.ppq - anchorPpq;

        if (std::abs (quarters) < minimumMeasuredQuarters)
            return;   // keep the anchor: the stretch is still too short to measure

        const auto minutes = (double) (position.frame - anchorFrame) / sampleRate / 60.0;
        const auto measuredQuarterTempo = quarters / (minutes * position.speed);
        auto bestError = 0.1;   // accept a note value only when it explains the motion to 10 %

        for (const int noteValue : { 1, 2, 4, 8, 16, 32 })
        {
            const auto error = std::abs (hostBeatsPerMinute * 4.0 / noteValue / measuredQuarterTempo - 1.0);

            if (error < bestError)
            {
                bestError = error;
                tempoNoteValue = noteValue;
            }
        }
    }

    hasAnchor = position.speed != 0.0;
    anchorFrame = position.frame;
    anchorPpq = position.ppq;
    anchorBeatsPerMinute = hostBeatsPerMinute;
    anchorSpeed = position.speed;
    anchorBeatsPerBar = position.beatsPerBar;
    anchorBeatUnit = position.beatUnit;
}

void HostTimePosition::advance (uint32_t numSamples, double sampleRate) noexcept
{
    moveBy ((double) numSamples, sampleRate);
}

void HostTimePosition::moveBy (double samples, double sampleRate) noexcept
{
    if (position.speed == 0.0 || ! (sampleRate > 0.0))
        return;

    const auto moved = samples * position.speed;
    // At normal speed a whole number of samples moves the frame by exactly that many.
    position.frame += position.speed == 1.0 ? (int64_t) moved : (int64_t) std::llround (moved);

    if (! hasPlace)
        return;

    position.ppq += moved / sampleRate * position.quarterNotesPerMinute / 60.0;

    const auto barLength = position.beatsPerBar * 4.0 / position.beatUnit;
    const auto bars = position.ppq / barLength + 1.0e-9;
    position.bar = (int64_t) (std::abs (bars) < 4.0e18 ? floorOf (bars) : std::floor (bars));
}

} // namespace tandrel::lv2
