/*
 * Builds the pattern for a count-in bar, with one slot per beat.
 */
#include "CountInPattern.h"

namespace tandrel
{

BeatPattern createCountInPattern (int beats)
{
    BeatPattern pattern;

    // With zero or negative beats the loop never runs, so the pattern comes back empty.
    for (int beat = 0; beat < beats; ++beat)
        pattern.push_back ({ beat == 0 ? SubdivisionSound::accent : SubdivisionSound::normal });

    return pattern;
}

} // namespace tandrel
