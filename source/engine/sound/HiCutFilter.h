#pragma once

namespace tandrel
{

//==============================================================================
/**
    The hi-cut: a second-order low-pass (Q = 1/sqrt 2, 12 dB per octave) for the rendered
    clicks, the only place its coefficients are computed.

    A state-variable filter in the trapezoidal (zero-delay feedback) form: its two states are
    the band-pass and low-pass integrators, which mean the same whatever the cutoff, so a cutoff
    that moves while a click rings changes how the filter goes on, not what it holds. A
    direct-form biquad reads its states through the coefficients: stepping those mid-click made
    spikes of several times the click's level. On top, the cutoff glides to a new value (a
    one-pole of glideSeconds), so an automated or quickly turned knob changes the sound without
    zipper steps. At a steady cutoff the response is the bilinear low-pass's.

    The bilinear low-pass has no solution at or above half the sample rate and turns lopsided
    just below it, so a cutoff at or above getHighestCutoff leaves the filter out: the knob's top
    is "no cut" at low host rates instead of a low-pass folded back into the audible band. The
    way out glides to the highest cutoff first. A filter with nothing ringing (left out, reset or
    settled) takes a new cutoff at once.

    Lock-free and allocation-free: coefficients are plain numbers owned by the filter, so the
    audio thread may set them every block.
*/
class HiCutFilter
{
public:
    /** How long a new cutoff takes to arrive (a one-pole's time constant). */
    static constexpr double glideSeconds = 0.005;

    /** The highest cutoff a rate allows; the filter is left out from there up. */
    static double getHighestCutoff (double sampleRate) noexcept;

    /** Whether a cutoff at this rate filters at all. */
    static bool cuts (double sampleRate, double cutoffHz) noexcept;

    /** Takes the cutoff the filter glides to from here on; taken at once while nothing rings. */
    void setCutoff (double sampleRate, double cutoffHz) noexcept;

    /** Forgets the signal filtered so far, and ends a glide where it was going. */
    void reset() noexcept;

    /** False while the cutoff leaves the filter out (and no glide is on its way in or out). */
    bool isActive() const noexcept { return active; }

    /** Whether the cutoff is still on its way to the last one set. */
    bool isGliding() const noexcept { return warpedCutoff != targetWarpedCutoff; }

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
    void takeWarpedCutoff (double newWarpedCutoff) noexcept;
    void processGliding (float* samples, int numSamples) noexcept;

    // The cutoff as the bilinear transform warps it, tan (pi fc / fs), and the three products of it
    // the filter runs on.
    double warpedCutoff = 0.0, targetWarpedCutoff = 0.0;
    double gain1 = 1.0, gain2 = 0.0;
    double glideCoefficient = 1.0;

    // Double precision: with a low cutoff at a high rate the integrators move by tiny steps that
    // single precision would lose.
    double bandState = 0.0, lowState = 0.0;
    bool active = false;
    // Whether the glide ends in leaving the filter out.
    bool leavingOut = true;
    bool hasCutoff = false;
    double lastSampleRate = 0.0, lastCutoffHz = 0.0;
};

} // namespace tandrel
