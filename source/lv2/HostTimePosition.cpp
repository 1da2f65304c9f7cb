#include "lv2/HostTimePosition.h"

#include <cmath>

namespace tandrel::lv2
{
namespace
{
    bool isUsableUnit (int unit) noexcept
    {
        return unit == 1 || unit == 2 || unit == 4 || unit == 8 || unit == 16 || unit == 32;
    }
} // namespace

void HostTimePosition::apply (const TimePositionMessage& message, uint32_t offsetInBlock, double sampleRate) noexcept
{
    // The meter first: the position below is counted in its beats.
    if (message.beatUnit && isUsableUnit (*message.beatUnit))
        position.beatUnit = *message.beatUnit;

    if (message.beatsPerBar && std::isfinite (*message.beatsPerBar) && *message.beatsPerBar >= 1.0 && *message.beatsPerBar <= 64.0)
        position.beatsPerBar = (int) std::lround (*message.beatsPerBar);

    const auto quartersPerBeat = 4.0 / position.beatUnit;

    if (message.beatsPerMinute && std::isfinite (*message.beatsPerMinute) && *message.beatsPerMinute > 0.0)
    {
        position.quarterNotesPerMinute = *message.beatsPerMinute * quartersPerBeat;
        hasTempo = true;
    }

    if (message.speed && std::isfinite (*message.speed))
        position.speed = *message.speed;

    if (message.frame)
        position.frame = *message.frame;

    // bar and barBeat place the transport exactly in the meter; time:beat is the fallback.
    if (message.bar && message.barBeat && std::isfinite (*message.barBeat) && *message.bar >= 0)
    {
        position.bar = *message.bar;
        position.ppq = ((double) *message.bar * position.beatsPerBar + *message.barBeat) * quartersPerBeat;
        hasPlace = true;
    }
    else if (message.beat && std::isfinite (*message.beat))
    {
        position.ppq = *message.beat * quartersPerBeat;
        position.bar = (int64_t) std::floor (*message.beat / position.beatsPerBar);
        hasPlace = true;
    }

    known = hasTempo && hasPlace;

    // The message describes a point inside the block; the block starts that much earlier.
    if (offsetInBlock > 0)
        moveBy (-(double) offsetInBlock, sampleRate);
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
    position.frame += (int64_t) std::llround (moved);

    if (! hasPlace)
        return;

    position.ppq += moved / sampleRate * position.quarterNotesPerMinute / 60.0;

    const auto barLength = position.beatsPerBar * 4.0 / position.beatUnit;
    position.bar = (int64_t) std::floor (position.ppq / barLength + 1.0e-9);
}

} // namespace tandrel::lv2
