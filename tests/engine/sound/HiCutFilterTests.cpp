#include "engine/sound/BundledSampleLibrary.h"
#include "engine/sound/HiCutFilter.h"
#include "support/HostTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using namespace tandrel::testing;
using tandrel::HiCutFilter;
using S = tandrel::SubdivisionSound;

namespace
{
    const double hostRates[] { 8000.0, 11025.0, 16000.0, 22050.0, 24000.0, 32000.0, 44100.0,
                               48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };

    std::vector<float> sine (double frequency, double sampleRate, int numSamples)
    {
        std::vector<float> samples ((size_t) numSamples);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate);
        return samples;
    }

    uint32_t bitsOf (float value)
    {
        uint32_t bits = 0;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    float peakAfter (const std::vector<float>& samples, size_t start)
    {
        float peak = 0.0f;
        for (size_t i = start; i < samples.size(); ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }
} // namespace

//==============================================================================
TEST (HiCutFilter, cutsOnlyBelowWhatTheRateAllowsAndIsStableWhereItCuts)
{
    const double cutoffs[] { 300.0, 1000.0, 4000.0, 7000.0, 10000.0, 16500.0, 20000.0 };

    for (const auto rate : hostRates)
    {
        for (const auto cutoff : cutoffs)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, cutoff " + juce::String (cutoff));
            EXPECT_EQ (HiCutFilter::cuts (rate, cutoff), cutoff < 0.45 * rate);

            HiCutFilter filter;
            filter.setCutoff (rate, cutoff);
            EXPECT_EQ (filter.isActive(), HiCutFilter::cuts (rate, cutoff));

            if (! filter.isActive())
                continue;

            // Unity gain at DC, and what it filtered dies away.
            std::vector<float> samples ((size_t) rate / 5, 1.0f);
            filter.process (samples.data(), (int) samples.size());
            EXPECT_NEAR (samples.back(), 1.0f, 1.0e-5f);

            std::fill (samples.begin(), samples.end(), 0.0f);
            filter.process (samples.data(), (int) samples.size());
            EXPECT_TRUE (filter.isSettled());
        }
    }
}

TEST (HiCutFilter, aCutoffAboveTheRatesLimitPassesTheSignalUntouched)
{
    // At 16 kHz the knob's top used to fold back to a 4 kHz low-pass: a 6 kHz tone must pass as it is.
    HiCutFilter filter;
    filter.setCutoff (16000.0, 20000.0);
    EXPECT_FALSE (filter.isActive());

    const auto tone = sine (6000.0, 16000.0, 512);
    auto filtered = tone;
    filter.process (filtered.data(), (int) filtered.size());
    EXPECT_EQ (filtered, tone);
}

TEST (HiCutFilter, attenuatesAboveItsCutoffAndPassesBelow)
{
    struct Case { double rate, cutoff, frequency; float minimumPeak, maximumPeak; };
    const Case table[] {
        { 48000.0, 1000.0, 100.0, 0.95f, 1.05f },   // a decade below: passes
        { 48000.0, 1000.0, 10000.0, 0.0f, 0.02f },  // a decade above: -40 dB
        { 8000.0, 3000.0, 500.0, 0.95f, 1.05f },    // at the lowest host rate, the cut just below its limit
        { 48000.0, 1000.0, 1000.0, 0.69f, 0.72f },  // at the cutoff: -3 dB, the flattest pass band's corner
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz through " + juce::String (c.cutoff) + " Hz at " + juce::String (c.rate));
        HiCutFilter filter;
        filter.setCutoff (c.rate, c.cutoff);
        auto samples = sine (c.frequency, c.rate, (int) c.rate / 2);
        filter.process (samples.data(), (int) samples.size());
        const auto peak = peakAfter (samples, samples.size() / 2);
        EXPECT_GE (peak, c.minimumPeak);
        EXPECT_LE (peak, c.maximumPeak);
    }
}

TEST (HiCutFilter, settlesOnceItsInputHasDiedAway)
{
    HiCutFilter filter;
    filter.setCutoff (48000.0, 300.0);
    std::vector<float> block (4800, 0.0f);
    block[0] = 1.0f;

    filter.process (block.data(), 64);
    EXPECT_FALSE (filter.isSettled());

    filter.process (block.data() + 64, (int) block.size() - 64);
    EXPECT_TRUE (filter.isSettled());
}

// A stereo pair filtered and added in one pass must come out bit for bit as each channel filtered
// alone and added: the rendered click track may not move by a single bit for being cheaper.
TEST (HiCutFilter, aPairFilteredAndAddedTogetherMatchesEachChannelAloneBitForBit)
{
    struct Case { double rate, firstCutoff, secondCutoff; int length; };
    const Case cases[] {
        { 48000.0, 20000.0, 20000.0, 64 },     // the default hi-cut, an even block
        { 44100.0, 700.0, 700.0, 37 },         // a low cutoff, an odd block
        { 96000.0, 5000.0, 5000.0, 1 },        // a single frame
        { 48000.0, 300.0, 9000.0, 50 },        // two different cutoffs
        { 32000.0, 16000.0, 2000.0, 64 },      // the first left out, the second cutting
        { 8000.0, 20000.0, 20000.0, 16 },      // both left out: the clicks are added as they are
    };

    // As in the processor's blocks: tiny values flush to zero, keeping their sign.
    const juce::ScopedNoDenormals noDenormals;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.firstCutoff) + " / " + juce::String (c.secondCutoff)
                      + " Hz, " + juce::String (c.length) + " frames");

        HiCutFilter firstAlone, secondAlone, firstPaired, secondPaired;
        firstAlone.setCutoff (c.rate, c.firstCutoff);
        firstPaired.setCutoff (c.rate, c.firstCutoff);
        secondAlone.setCutoff (c.rate, c.secondCutoff);
        secondPaired.setCutoff (c.rate, c.secondCutoff);

        // Several blocks, so that the state each block leaves behind is compared too.
        for (int block = 0; block < 5; ++block)
        {
            auto clicksLeft = sine (997.0 + 1000.0 * block, c.rate, c.length);
            auto clicksRight = sine (13000.0 - 2000.0 * block, c.rate, c.length);
            if (block == 2)
                std::fill (clicksLeft.begin(), clicksLeft.end(), 0.0f);   // one channel falls silent while its filter rings
            if (block == 3)
            {
                // Below the smallest normal float once filtered: flushed to negative zeros.
                std::fill (clicksLeft.begin(), clicksLeft.end(), -1.2e-38f);
                std::fill (clicksRight.begin(), clicksRight.end(), -1.2e-38f);
            }

            // The host's own signal the clicks are added to; every other block a cleared buffer, whose
            // first channel takes the clicks as they are (a negative zero included), as
            // AudioBuffer::addFrom does, and whose second adds them to its zeros.
            const auto mixIsClear = block % 2 == 1;
            const auto hostLeft = mixIsClear ? std::vector<float> ((size_t) c.length, 0.0f) : sine (50.0, c.rate, c.length);
            const auto hostRight = mixIsClear ? std::vector<float> ((size_t) c.length, 0.0f) : sine (71.0, c.rate, c.length);

            auto left = clicksLeft, right = clicksRight, mixLeft = hostLeft, mixRight = hostRight;
            HiCutFilter::processPairAndAdd (firstPaired, left.data(), mixLeft.data(), secondPaired, right.data(), mixRight.data(),
                                            c.length, mixIsClear);

            firstAlone.process (clicksLeft.data(), c.length);
            secondAlone.process (clicksRight.data(), c.length);

            for (int i = 0; i < c.length; ++i)
            {
                const auto index = (size_t) i;
                const auto expectedLeft = mixIsClear ? clicksLeft[index] : hostLeft[index] + clicksLeft[index];
                const auto expectedRight = hostRight[index] + clicksRight[index];
                ASSERT_EQ (bitsOf (mixLeft[index]), bitsOf (expectedLeft)) << "block " << block << ", left sample " << i;
                ASSERT_EQ (bitsOf (mixRight[index]), bitsOf (expectedRight)) << "block " << block << ", right sample " << i;
            }
        }
    }
}

//==============================================================================
// A low-pass never makes a click louder than the click, or than itself at any one cutoff: moving the
// cutoff while clicks ring, in steps or sweeps, may cost at most a decibel on top (a fixed low-pass can
// itself raise a bright sound's peak a little, as its step response overshoots).
namespace
{
    /** The hi-cut for a block starting at a sample, at a rate. */
    using CutoffSchedule = std::function<double (int64_t sample, double rate, std::mt19937& random)>;

    double randomCutoff (std::mt19937& random)
    {
        return 300.0 * std::pow (20000.0 / 300.0, std::uniform_real_distribution<double> (0.0, 1.0) (random));
    }

    /** A click every 250 ms (and a little, so that the steps land on every part of it) through the hi-cut,
        set once a 64-frame block as the processor does; the output's peak. */
    float peakThroughHiCut (const float* click, int clickLength, double rate, const CutoffSchedule& schedule)
    {
        constexpr int block = 64;
        const auto period = (int64_t) (rate / 4) + 37;
        const auto total = (int64_t) (rate * 4);
        std::mt19937 random (20);
        HiCutFilter filter;
        std::vector<float> samples (block);
        float peak = 0.0f;

        for (int64_t start = 0; start < total; start += block)
        {
            filter.setCutoff (rate, schedule (start, rate, random));

            for (int i = 0; i < block; ++i)
            {
                const auto offset = (start + i) % period;
                samples[(size_t) i] = offset < clickLength ? click[offset] : 0.0f;
            }

            filter.process (samples.data(), block);

            for (const auto value : samples)
                peak = std::max (peak, std::abs (value));
        }

        return peak;
    }
} // namespace

TEST (HiCutFilter, aCutoffMovingWhileClicksRingNeverRaisesTheirPeakByMoreThanADecibel)
{
    struct Schedule { const char* name; CutoffSchedule cutoffAt; };
    const Schedule schedules[] {
        { "random steps every 20 ms", [] (int64_t sample, double rate, std::mt19937&)
          {
              std::mt19937 stepRandom ((uint32_t) (sample / (int64_t) (rate / 50)));
              return randomCutoff (stepRandom);
          } },
        { "bottom to top and back every 20 ms", [] (int64_t sample, double rate, std::mt19937&)
          { return (sample / (int64_t) (rate / 50)) % 2 == 0 ? 20000.0 : 300.0; } },
        { "sweeps over the whole range in 50 ms", [] (int64_t sample, double rate, std::mt19937&)
          {
              const auto phase = std::fmod ((double) sample / (rate * 0.05), 2.0);
              return 300.0 * std::pow (20000.0 / 300.0, phase < 1.0 ? phase : 2.0 - phase);
          } },
        { "a new random cutoff every block", [] (int64_t, double, std::mt19937& random) { return randomCutoff (random); } },
    };

    const auto& sounds = tandrel::BundledSampleLibrary::getShared().getSamples();
    ASSERT_FALSE (sounds.empty());
    double worstDb = -100.0;

    for (const auto& sound : sounds)
    {
        ASSERT_NE (sound, nullptr);
        const auto* click = sound->buffer.getReadPointer (0);
        const auto length = sound->buffer.getNumSamples();
        float dryPeak = 0.0f;
        for (int i = 0; i < length; ++i)
            dryPeak = std::max (dryPeak, std::abs (click[i]));

        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            // The louder of the click itself and the click through the filter held at any of these cutoffs.
            auto reference = dryPeak;
            for (double cutoff = 300.0; cutoff <= 20000.0; cutoff *= 1.25)
                reference = std::max (reference, peakThroughHiCut (click, length, rate, [cutoff] (int64_t, double, std::mt19937&) { return cutoff; }));

            for (const auto& schedule : schedules)
            {
                SCOPED_TRACE (sound->displayName + " at " + juce::String (rate) + " Hz, " + schedule.name);
                const auto peak = peakThroughHiCut (click, length, rate, schedule.cutoffAt);
                EXPECT_LE (peak, reference * juce::Decibels::decibelsToGain (1.0f));
                worstDb = std::max (worstDb, (double) juce::Decibels::gainToDecibels (peak / dryPeak));
            }
        }
    }

    RecordProperty ("worstPeakOverTheDryClickDb", juce::String (worstDb, 2).toStdString());
}

// The same through the whole processor, as the host did it: the default program's clicks, and
// nothing but the hi-cut parameter moved to a random value every 20 ms.
TEST (HiCutFilter, theProcessorsClicksStayWithinADecibelWhileOnlyTheHiCutMovesAtRandom)
{
    const auto playPeak = [] (double rate, const std::function<float (int step)>& hiCutAt)
    {
        EngineHarness harness (rate, 4096, 0);
        HostTimeline host (harness, 120.0);
        const auto stepLength = (int64_t) (rate / 50);
        float peak = 0.0f;

        while (host.sample < (int64_t) (rate * 6))
        {
            *harness.processor->getSettings().getHiCutParameter() = hiCutAt ((int) (host.sample / stepLength));
            // Blocks of 240 frames: five 20 ms steps fall on block starts at 48 kHz, the others inside a block.
            const auto n = (int) std::min<int64_t> (240, stepLength - host.sample % stepLength);
            host.play (n);

            for (int channel = 0; channel < 2; ++channel)
                peak = std::max (peak, harness.buffer.getMagnitude (channel, 0, n));
        }

        return peak;
    };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");
        auto reference = 0.0f;
        for (const auto hiCut : { 300.0f, 1000.0f, 3000.0f, 10000.0f, 20000.0f })
            reference = std::max (reference, playPeak (rate, [hiCut] (int) { return hiCut; }));

        ASSERT_GT (reference, 0.5f) << "the clicks sounded";

        const auto moved = playPeak (rate, [] (int step)
        {
            std::mt19937 random ((uint32_t) step);
            return (float) randomCutoff (random);
        });

        EXPECT_LE (moved, reference * juce::Decibels::decibelsToGain (1.0f));
        RecordProperty ("peakAt" + std::to_string ((int) rate), juce::String (moved, 3).toStdString()
                        + " against " + juce::String (reference, 3).toStdString());
    }
}

//==============================================================================
// The whole engine at every host rate: hi-cut, pitch, master and block size varied together.
TEST (HiCutFilter, everyOutputSampleIsFiniteAndBoundedAtEveryHostRate)
{
    const float hiCuts[] { 300.0f, 5000.0f, 16500.0f, 20000.0f };
    const int blockSizes[] { 1, 333, 4096 };
    const float pitches[] { -12.0f, 0.0f, 12.0f };
    const float masters[] { -30.0f, 0.0f, 6.0f };
    int variation = 0;

    for (const auto rate : hostRates)
    {
        for (const auto hiCut : hiCuts)
        {
            for (const auto blockSize : blockSizes)
            {
                const auto pitch = pitches[(size_t) variation % 3];
                const auto master = masters[(size_t) (variation / 3) % 3];
                ++variation;
                SCOPED_TRACE (juce::String (rate) + " Hz, hi-cut " + juce::String (hiCut) + ", block " + juce::String (blockSize)
                              + ", pitch " + juce::String (pitch) + ", master " + juce::String (master));

                EngineHarness harness (rate, 4096, 0);
                harness.processor->setEditablePattern (tandrel::BeatPattern (4, std::vector<S> { S::accent, S::normal, S::ghost, S::normal }));
                *harness.processor->getSettings().getHiCutParameter() = hiCut;
                *harness.processor->getSettings().getMasterGainParameter() = master;
                for (size_t role = 0; role < 3; ++role)
                    harness.processor->getSettings().setPitchSemitones (role, pitch);

                HostTimeline host (harness, 240.0);
                const auto total = (int64_t) (rate * 0.3);
                float peak = 0.0f;
                int64_t nonFinite = 0;

                while (host.sample < total)
                {
                    const auto n = (int) std::min<int64_t> (blockSize, total - host.sample);
                    host.play (n);

                    for (int channel = 0; channel < 2; ++channel)
                        for (int i = 0; i < n; ++i)
                        {
                            const auto value = harness.buffer.getSample (channel, i);
                            if (! std::isfinite (value))
                                ++nonFinite;
                            else
                                peak = std::max (peak, std::abs (value));
                        }
                }

                ASSERT_EQ (nonFinite, 0);
                // Sixteen voices at the loudest gain (+6 dB master) stay well below this.
                ASSERT_LT (peak, 40.0f);
                ASSERT_GT (peak, 0.0f) << "the clicks sounded";
            }
        }
    }
}
