/*
 * Decides which time signatures the Standalone and the rendered click track accept.
 */
#include "model/Meter.h"

namespace tandrel
{

bool Meter::isSupported() const noexcept
{
    // Only 1, 2, 4, 8 and 16 pass, so a 3 or a 32 fails.
    const auto supportedDenominator = denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 || denominator == 16;
    return hasPatternBeats() && supportedDenominator;
}

} // namespace tandrel
