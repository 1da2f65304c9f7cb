#pragma once

#include "lv2/HostTimePosition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tandrel::testing
{
/** A song's tempo (quarter notes per minute) and meter, as an LV2 host describes its position in it. */
struct Song
{
    double bpm;
    int beatsPerBar;
    int beatUnit;
};

/** The message a host sends for a position in quarter notes: bar, barBeat (whole beats and the
    quarter notes since the last), time:beat in the meter's beats, a quarter-note tempo. */
inline lv2::TimePositionMessage lv2Message (int64_t frame, double ppq, const Song& song, bool withBeat)
{
    const auto quartersPerBeat = 4.0 / song.beatUnit;
    const auto quartersPerBar = quartersPerBeat * song.beatsPerBar;
    const auto bar = std::floor (ppq / quartersPerBar + 1.0e-12);
    const auto intoBar = std::max (0.0, ppq - bar * quartersPerBar);
    const auto beat = std::floor (intoBar / quartersPerBeat + 1.0e-12);

    lv2::TimePositionMessage message;
    message.frame = frame;
    message.speed = 1.0;
    message.bar = (int64_t) bar;
    message.barBeat = (double) (float) (beat + (intoBar - beat * quartersPerBeat));
    if (withBeat)
        message.beat = ppq / quartersPerBeat;
    message.beatUnit = song.beatUnit;
    message.beatsPerBar = song.beatsPerBar;
    message.beatsPerMinute = (double) (float) song.bpm;
    return message;
}
} // namespace tandrel::testing
