#pragma once

#include "BeatPattern.h"

namespace tandrel
{

/** The pattern of a count-in bar: the beats only, one slot each, the first accented and the
    others normal; empty below one beat. */
BeatPattern createCountInPattern (int beats);

} // namespace tandrel
