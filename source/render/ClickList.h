#pragma once

#include "render/RenderedClick.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tandrel::render
{

/** The --list-clicks table, as CSV with a header line: per click its bar (count-in bars are 0, -1
    and so on), its place in the bar in the meter's beats (1.5 is the "and" of beat 1; swing moves it, the
    pocket does not),
    its sound (accent, normal or ghost), the MIDI velocity --midi-out gives it, the time in
    seconds and the sample of the file where it starts, and the tempo where it belongs (its bar's
    tempo under a trainer). */
juce::String formatClickList (const std::vector<RenderedClick>& clicks, double sampleRate);

/** The name of a sound's role: accent, normal or ghost. */
juce::String getRoleName (SubdivisionSound sound);

} // namespace tandrel::render
