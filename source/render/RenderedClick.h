#pragma once

#include "model/BeatPattern.h"

#include <cstdint>

namespace tandrel::render
{

/** One click as the processor played it in a render. */
struct RenderedClick
{
    /** The sample of the file it starts on. */
    int64_t sample = 0;
    /** Where it sounds, in quarter notes from the first bar (the count-in's first, if any). */
    double ppq = 0.0;
    /** The bar it belongs to, numbered as --print-map numbers them: bar 1 is the first after the
        count-in, whose bars are 0, -1 and so on. */
    int64_t bar = 1;
    /** Where in its bar it belongs, in the meter's beats from 1 (1.5 is the "and" of beat 1),
        before the pocket moves it. */
    double beat = 1.0;
    /** The tempo where it belongs (before the pocket moved it), in quarter notes per minute: its
        bar's tempo wherever tempi change at bar lines, as a trainer's do. */
    double bpm = 120.0;
    SubdivisionSound sound = SubdivisionSound::normal;
    /** The gain it was played with: its sound's level, volume and the master. */
    float gain = 1.0f;
};

} // namespace tandrel::render
