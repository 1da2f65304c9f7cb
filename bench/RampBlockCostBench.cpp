#include "engine/plugin/ClickTrackProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <vector>

// What one 64-frame block at 48 kHz costs the audio thread while the host plays a tempo ramp the way
// Ardour 7 reports it (the position rounded to 1/1920 of a quarter, the ramp's first tempo until it
// ends), against a steady run reported the same way. Following a ramp means looking for its start
// and rate; however that work is split, no block may pay for much of it at once. A block's cost is
// this thread's processor time. Counters: the ramp's slowest block, the steady run's 99.9th-percentile
// block and the one over the other, as one play meets them (the median of several plays; with the steady run's
// slowest block, which shows what the machine alone costs one block of a play), and as
// each block's own cost (the least over the plays: every play sends the same reports, so the least
// leaves out the times the machine was busy elsewhere).

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int plays = 7;

double threadMicroseconds() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1.0e6 + (double) now.tv_nsec * 1.0e-3;
}

/** A song at firstBpm that ramps from quarter rampStart to rampEnd, reaching secondBpm there (every quarter note
    adds the same number of BPM), and holds it. Equal tempos make a steady song. */
struct Song
{
    double firstBpm;
    double secondBpm;
    double rampStart;
    double rampEnd;
    int numerator;
    int denominator;
    double seconds;

    bool ramps() const noexcept { return firstBpm != secondBpm; }
    double growth() const noexcept { return (secondBpm - firstBpm) / 60.0 / (rampEnd - rampStart); }   // per second
    double startSeconds() const noexcept { return rampStart * 60.0 / firstBpm; }
    double endSeconds() const noexcept { return startSeconds() + (ramps() ? std::log (secondBpm / firstBpm) / growth() : 0.0); }

    double positionAt (double secondsIn) const noexcept
    {
        if (! ramps() || secondsIn < startSeconds())
            return secondsIn * firstBpm / 60.0;

        return secondsIn < endSeconds() ? rampStart + firstBpm / 60.0 * std::expm1 (growth() * (secondsIn - startSeconds())) / growth()
                                        : rampEnd + (secondsIn - endSeconds()) * secondBpm / 60.0;
    }
};

/** Ardour 7's reports: an exact sample count, the position rounded to 1/1920 of a quarter, and the tempo the ramp
    started at until it ends. */
class ArdourStylePlayHead final : public juce::AudioPlayHead
{
public:
    explicit ArdourStylePlayHead (const Song& songToPlay) : song (songToPlay) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto secondsIn = (double) frame / sampleRate;
        const auto ppq = std::round (song.positionAt (secondsIn) * 1920.0) / 1920.0;
        const auto quartersPerBar = song.numerator * 4.0 / song.denominator;
        const auto bar = std::floor (ppq / quartersPerBar);

        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (secondsIn < song.endSeconds() ? song.firstBpm : song.secondBpm);
        info.setTimeSignature (TimeSignature { song.numerator, song.denominator });
        info.setTimeInSamples (frame);
        info.setTimeInSeconds (secondsIn);
        info.setPpqPosition (ppq);
        info.setPpqPositionOfLastBarStart (bar * quartersPerBar);
        info.setBarCount ((int64_t) bar);
        return info;
    }

    int64_t frame = 0;

private:
    Song song;
};

/** Each block's cost in microseconds, in each of several plays of the whole song. */
std::vector<std::vector<double>> blockCosts (const Song& song)
{
    const auto numBlocks = (size_t) (song.seconds * sampleRate / blockSize);
    std::vector<std::vector<double>> costs (plays, std::vector<double> (numBlocks));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto& play : costs)
    {
        ClickTrackProcessor processor;
        ArdourStylePlayHead playHead (song);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, blockSize);

        for (auto& cost : play)
        {
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                juce::FloatVectorOperations::clear (buffer.getWritePointer (channel), blockSize);

            const auto started = threadMicroseconds();
            processor.processBlock (buffer, midi);
            cost = threadMicroseconds() - started;
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            playHead.frame += blockSize;
        }

        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

    return costs;
}

double percentile (std::vector<double> costs, double share)
{
    std::sort (costs.begin(), costs.end());
    return costs[std::min (costs.size() - 1, (size_t) std::ceil (share * (double) costs.size()) - 1)];
}

double median (std::vector<double> values) { return percentile (std::move (values), 0.5); }

/** Each block's own cost: the least over the plays, without the times the machine was busy elsewhere. */
std::vector<double> leastOverPlays (const std::vector<std::vector<double>>& costs)
{
    auto least = costs.front();

    for (const auto& play : costs)
        for (size_t block = 0; block < play.size(); ++block)
            least[block] = std::min (least[block], play[block]);

    return least;
}

void slowestRampBlock (benchmark::State& state, const Song& ramp)
{
    const Song steady { ramp.firstBpm, ramp.firstBpm, 0.0, 1.0, ramp.numerator, ramp.denominator, ramp.seconds };

    for (auto _ : state)
    {
        const auto rampCosts = blockCosts (ramp);
        const auto steadyCosts = blockCosts (steady);

        // As one play meets it, the machine's own hiccups included: the median over the plays.
        std::vector<double> slowestPerPlay, steadyP999PerPlay, steadySlowestPerPlay;

        for (const auto& play : rampCosts)
            slowestPerPlay.push_back (*std::max_element (play.begin(), play.end()));

        for (const auto& play : steadyCosts)
        {
            steadyP999PerPlay.push_back (percentile (play, 0.999));
            steadySlowestPerPlay.push_back (*std::max_element (play.begin(), play.end()));
        }

        const auto slowest = median (slowestPerPlay), steadyP999 = median (steadyP999PerPlay);
        state.counters["ramp_slowest_us"] = slowest;
        state.counters["steady_p999_us"] = steadyP999;
        state.counters["ratio"] = slowest / steadyP999;
        // A play's slowest block of a steady run: what the machine alone makes of one block in a play.
        state.counters["steady_slowest_us"] = median (steadySlowestPerPlay);

        // Each block's own cost.
        const auto ownRamp = leastOverPlays (rampCosts);
        const auto ownSlowest = *std::max_element (ownRamp.begin(), ownRamp.end());
        const auto ownSteadyP999 = percentile (leastOverPlays (steadyCosts), 0.999);
        state.counters["own_ramp_slowest_us"] = ownSlowest;
        state.counters["own_steady_p999_us"] = ownSteadyP999;
        state.counters["own_ratio"] = ownSlowest / ownSteadyP999;
    }
}

// From the song's start, 90 up to 140 BPM over two bars, as Ardour's own ramp case.
void rampFromTheStart (benchmark::State& state) { slowestRampBlock (state, { 90.0, 140.0, 0.0, 8.0, 4, 4, 8.0 }); }
// In 3/4 at 120, from bar 3 down to 80 BPM over two bars: the ramp's start is looked for on the steady line.
void rampDownAfterTwoBars (benchmark::State& state) { slowestRampBlock (state, { 120.0, 80.0, 6.0, 12.0, 3, 4, 10.0 }); }
// From a tenth of a quarter past bar 3 in 4/4: a start on no note, looked for again as the reports come in.
void rampBetweenNotes (benchmark::State& state) { slowestRampBlock (state, { 120.0, 80.0, 8.1, 14.1, 4, 4, 10.0 }); }
} // namespace

BENCHMARK (rampFromTheStart)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (rampDownAfterTwoBars)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (rampBetweenNotes)->Iterations (1)->Unit (benchmark::kMillisecond);
