#pragma once

#include "model/BeatPattern.h"

namespace tandrel
{

//==============================================================================
/** A time signature: numerator beats of a 1/denominator note. Positions count quarter notes,
    as hosts report them, so in 6/8 a beat is half a quarter note and a bar three. */
struct Meter
{
    int numerator = 4;
    int denominator = 4;

    double getQuarterNotesPerBeat() const noexcept { return 4.0 / denominator; }
    double getQuarterNotesPerBar() const noexcept  { return numerator * getQuarterNotesPerBeat(); }

    /** Whether the pattern follows this meter beat by beat: 1 to maxPatternBeats beats. */
    bool hasPatternBeats() const noexcept          { return numerator >= 1 && numerator <= maxPatternBeats; }

    /** A meter the Standalone and a rendered click track offer: 1 to maxPatternBeats beats over
        1, 2, 4, 8 or 16. */
    bool isSupported() const noexcept;

    bool operator== (const Meter& other) const noexcept { return numerator == other.numerator && denominator == other.denominator; }
    bool operator!= (const Meter& other) const noexcept { return ! operator== (other); }
};

} // namespace tandrel
