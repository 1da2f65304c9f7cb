#pragma once

namespace tandrel
{

/** The most beats a bar's click pattern has. The pattern follows the meter beat by beat up to
    this many beats; under a meter of more beats the plug-in plays bars of four beats. */
inline constexpr int maxBeatsPerBar = 6;

//==============================================================================
/** A time signature: numerator beats of a 1/denominator note. Positions count quarter notes,
    as hosts report them, so in 6/8 a beat is half a quarter note and a bar three. */
struct Meter
{
    int numerator = 4;
    int denominator = 4;

    double getQuarterNotesPerBeat() const noexcept { return 4.0 / denominator; }
    double getQuarterNotesPerBar() const noexcept  { return numerator * getQuarterNotesPerBeat(); }

    /** Whether the pattern follows this meter beat by beat: 1 to maxBeatsPerBar beats. */
    bool hasPatternBeats() const noexcept          { return numerator >= 1 && numerator <= maxBeatsPerBar; }

    /** A meter the Standalone and a rendered click track offer: 1 to maxBeatsPerBar beats over
        2, 4, 8 or 16. */
    bool isSupported() const noexcept;

    bool operator== (const Meter& other) const noexcept { return numerator == other.numerator && denominator == other.denominator; }
    bool operator!= (const Meter& other) const noexcept { return ! operator== (other); }
};

} // namespace tandrel
