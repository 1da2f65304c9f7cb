#pragma once

#include "engine/sound/LoadedSample.h"

namespace tandrel
{

//==============================================================================
/**
    Turns a sound into the copy a voice plays frame for frame at the host's rate: the sound
    band-limited and resampled to that rate, pitched by a speed ratio on the way (a ratio of 2
    plays an octave up and half as long), so that a click sounds the same at every host rate
    and a pitched click does not alias.

    Runs off the audio thread: it allocates, and a long sound at a high rate takes a while.
*/
struct SoundResampler
{
    /** The copy to play at hostRate, or the source itself when the sound is already at that
        rate and unpitched (so a render at the sounds' own rate is the sample, bit for bit).
        Null when the source is unusable or the resampler fails: the caller plays the source. */
    static SamplePointer makePlayableCopy (const SamplePointer& source, double hostRate, double speedRatio);

    /** The speed ratio of a pitch in semitones. */
    static double speedRatioForSemitones (double semitones) noexcept;
};

} // namespace tandrel
