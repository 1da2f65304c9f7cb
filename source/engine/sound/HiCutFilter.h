#pragma once

namespace tandrel
{

//==============================================================================
/**
    The hi-cut: a second-order low-pass (Q = 1/sqrt 2, 12 dB per octave) for the rendered
    clicks, the only place its coefficients are computed.

    The bilinear low-pass has no stable solution at or above half the sample rate and turns
    lopsided just below it, so a cutoff at or above getHighestCutoff leaves the filter out:
    the knob's top is "no cut" at low host rates instead of a low-pass folded back into the
    audible band, or an unstable one.

    Lock-free and allocation-free: coefficients are plain numbers owned by the filter, so the
    audio thread may set them every block.
*/
class HiCutFilter
{
public:
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** The highest cutoff a rate allows; the filter is left out from there up. */
    static double getHighestCutoff (double sampleRate) noexcept;

    /** Whether a cutoff at this rate filters at all. */
    static bool cuts (double sampleRate, double cutoffHz) noexcept;

    /** The low-pass for a cutoff the rate allows (see cuts). */
    static Coefficients makeLowPass (double sampleRate, double cutoffHz) noexcept;

    /** Takes the cutoff for the next samples; leaving the filter out also forgets its state. */
    void setCutoff (double sampleRate, double cutoffHz) noexcept;

    /** Forgets the signal filtered so far. */
    void reset() noexcept;

    /** False while the cutoff leaves the filter out. */
    bool isActive() const noexcept { return active; }

    /** Whether what it filtered has died away, so that silence in gives silence out. */
    bool isSettled() const noexcept;

    /** Filters in place; passes the samples untouched while the filter is left out. */
    void process (float* samples, int numSamples) noexcept;

    /** Adds two channels, each filtered as its own filter's process would, to two mix channels,
        in one pass: a stereo pair costs little more than one channel. The click channels serve as
        scratch and may be left filtered or not.

        With firstMixIsClear the first channel overwrites its mix instead, as AudioBuffer::addFrom
        does to the first channel it adds to a cleared buffer (the buffer is no longer clear for the
        second): a negative zero the filter leaves then stays one in the first channel only. */
    static void processPairAndAdd (HiCutFilter& first, float* firstClicks, float* firstMix,
                                   HiCutFilter& second, float* secondClicks, float* secondMix,
                                   int numSamples, bool firstMixIsClear) noexcept;

private:
    Coefficients coefficients;
    // Double precision: with a low cutoff at a high rate the poles sit so close to 1 that
    // single-precision coefficients would move the gain and the corner.
    double state1 = 0.0, state2 = 0.0;
    bool active = false;
    double lastSampleRate = 0.0, lastCutoffHz = 0.0;
};

} // namespace tandrel
