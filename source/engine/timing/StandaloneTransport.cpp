#include "engine/timing/StandaloneTransport.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{

namespace
{
    /** Bars looked ahead for a change of silence within one block: far more than fit in one. */
    constexpr int64_t mostBarsSearched = 64;
} // namespace

//==============================================================================
double StandaloneTransport::clampBpm (double bpm) noexcept
{
    if (! std::isfinite (bpm))
        return defaultBpm;

    // Tenths are what the field shows and steps by; a stored 87.04 plays as 87.
    return std::round (std::clamp (bpm, minimumBpm, maximumBpm) * 10.0) / 10.0;
}

int StandaloneTransport::clampCountInBars (int bars) noexcept
{
    return std::clamp (bars, 0, maximumCountInBars);
}

void StandaloneTransport::setTempo (double bpm) noexcept      { requestedBpm.store (clampBpm (bpm)); }
void StandaloneTransport::setCountInBars (int bars) noexcept  { requestedCountInBars.store (clampCountInBars (bars)); }
TransportMeter StandaloneTransport::getMeter() const noexcept { return unpackMeter (requestedMeter.load()); }

void StandaloneTransport::setMeter (TransportMeter meter) noexcept
{
    if (meter.isSupported())
        requestedMeter.store (packMeter (meter));
}

TempoTrainer StandaloneTransport::clampTrainer (TempoTrainer trainer) noexcept
{
    const TempoTrainer defaults;
    const auto tempo = [] (double bpm, double fallback, double low, double high)
    { return roundTrainerTempo (std::clamp (std::isfinite (bpm) ? bpm : fallback, low, high)); };

    trainer.startBpm = tempo (trainer.startBpm, defaults.startBpm, TempoTrainer::minimumBpm, TempoTrainer::maximumBpm);
    trainer.targetBpm = tempo (trainer.targetBpm, defaults.targetBpm, TempoTrainer::minimumBpm, TempoTrainer::maximumBpm);
    trainer.stepBpm = tempo (trainer.stepBpm, defaults.stepBpm, TempoTrainer::minimumStepBpm, TempoTrainer::maximumStepBpm);
    trainer.barsPerStep = std::clamp (trainer.barsPerStep, TempoTrainer::minimumBarsPerStep, TempoTrainer::maximumBarsPerStep);
    trainer.ending = trainer.ending == TrainerEnding::startOver ? TrainerEnding::startOver : TrainerEnding::holdTarget;
    return trainer;
}

void StandaloneTransport::setTrainer (bool on, TempoTrainer trainer) noexcept
{
    requestedTrainer.store (packTrainer (on, clampTrainer (trainer)));
}

bool StandaloneTransport::isTrainerOn() const noexcept        { return (requestedTrainer.load() & 1u) != 0; }
TempoTrainer StandaloneTransport::getTrainer() const noexcept { return unpackTrainer (requestedTrainer.load()); }

void StandaloneTransport::setSilentBars (bool on, SilentBars bars) noexcept
{
    bars.playedBars = std::clamp (bars.playedBars, SilentBars::minimumBars, SilentBars::maximumBars);
    bars.silentBars = std::clamp (bars.silentBars, SilentBars::minimumBars, SilentBars::maximumBars);
    requestedSilentBars.store (packSilentBars (on, bars));
}

bool StandaloneTransport::areSilentBarsOn() const noexcept     { return (requestedSilentBars.load() & 1u) != 0; }
SilentBars StandaloneTransport::getSilentBars() const noexcept { return unpackSilentBars (requestedSilentBars.load()); }

double StandaloneTransport::getStartingTempo() const noexcept
{
    return isTrainerOn() ? getTrainer().startBpm : getTempo();
}

void StandaloneTransport::start() noexcept
{
    startCount.fetch_add (1);
    runRequested.store (true);
}

void StandaloneTransport::stop() noexcept
{
    runRequested.store (false);
}

uint32_t StandaloneTransport::packMeter (TransportMeter meter) noexcept
{
    return ((uint32_t) meter.numerator << 8) | (uint32_t) meter.denominator;
}

TransportMeter StandaloneTransport::unpackMeter (uint32_t packed) noexcept
{
    return { (int) (packed >> 8), (int) (packed & 0xffu) };
}

uint64_t StandaloneTransport::packTrainer (bool on, const TempoTrainer& trainer) noexcept
{
    // Tempos and the step in tenths of a BPM: 12, 12 and 10 bits; the bars per step in 7, the ending in 1.
    const auto tenths = [] (double bpm) { return (uint64_t) std::llround (bpm * 10.0); };
    return (on ? 1u : 0u) | (tenths (trainer.startBpm) << 1) | (tenths (trainer.targetBpm) << 13)
         | (tenths (trainer.stepBpm) << 25) | ((uint64_t) trainer.barsPerStep << 35)
         | ((trainer.ending == TrainerEnding::startOver ? 1ull : 0ull) << 42);
}

TempoTrainer StandaloneTransport::unpackTrainer (uint64_t packed) noexcept
{
    TempoTrainer trainer;
    trainer.startBpm = (double) ((packed >> 1) & 0xfffu) / 10.0;
    trainer.targetBpm = (double) ((packed >> 13) & 0xfffu) / 10.0;
    trainer.stepBpm = (double) ((packed >> 25) & 0x3ffu) / 10.0;
    trainer.barsPerStep = (int) ((packed >> 35) & 0x7fu);
    trainer.ending = ((packed >> 42) & 1u) != 0 ? TrainerEnding::startOver : TrainerEnding::holdTarget;
    return trainer;
}

uint32_t StandaloneTransport::packSilentBars (bool on, SilentBars bars) noexcept
{
    return (on ? 1u : 0u) | ((uint32_t) bars.playedBars << 1) | ((uint32_t) bars.silentBars << 6);
}

SilentBars StandaloneTransport::unpackSilentBars (uint32_t packed) noexcept
{
    return { (int) ((packed >> 1) & 0x1fu), (int) ((packed >> 6) & 0x1fu) };
}

//==============================================================================
void StandaloneTransport::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    playing = false;
    playingNow.store (false);
    countingInNow.store (false);
}

void StandaloneTransport::startRun (uint32_t startNumber) noexcept
{
    playing = true;
    runNumber = startNumber;
    sample = 0;
    countInBars = requestedCountInBars.load();
    adoptPractice (0, true);
    segment = {};
    segment.bpm = getTempoOfBar (0);
    segment.meter = getMeter();
}

void StandaloneTransport::adoptPractice (int64_t bar, bool atStart) noexcept
{
    // The tools count from the first bar after the count-in, or from the bar line a change was taken at.
    const auto firstBar = std::max (bar, (int64_t) countInBars);

    if (const auto word = requestedTrainer.load(); atStart || word != practice.trainerWord)
    {
        practice.trainerWord = word;
        practice.trainerOn = (word & 1u) != 0;
        practice.trainer = unpackTrainer (word);
        practice.trainerFirstBar = firstBar;
    }

    if (const auto word = requestedSilentBars.load(); atStart || word != practice.silentWord)
    {
        // The bars before the change keep the cycle they were played in: a late click of a silent bar stays silent.
        practice.previousSilentOn = ! atStart && practice.silentOn;
        practice.previousSilentBars = practice.silentBars;
        practice.previousSilentFirstBar = practice.silentFirstBar;
        practice.silentChangeBar = bar;
        practice.silentWord = word;
        practice.silentOn = (word & 1u) != 0;
        practice.silentBars = unpackSilentBars (word);
        practice.silentFirstBar = firstBar;
    }
}

bool StandaloneTransport::practiceChangeRequested() const noexcept
{
    return requestedTrainer.load() != practice.trainerWord || requestedSilentBars.load() != practice.silentWord;
}

double StandaloneTransport::getTempoOfBar (int64_t bar) const noexcept
{
    return practice.trainerOn ? practice.trainer.getTempoOfBar (bar - practice.trainerFirstBar) : requestedBpm.load();
}

bool StandaloneTransport::isBarSilent (int64_t bar) const noexcept
{
    if (bar < practice.silentChangeBar)
        return practice.previousSilentOn && practice.previousSilentBars.isSilent (bar - practice.previousSilentFirstBar);

    return practice.silentOn && practice.silentBars.isSilent (bar - practice.silentFirstBar);
}

bool StandaloneTransport::changeDueAfter (int64_t bar) const noexcept
{
    return practiceChangeRequested() || getMeter() != segment.meter || getTempoOfBar (bar + 1) != segment.bpm;
}

double StandaloneTransport::getSamplesPerBar() const noexcept
{
    return segment.meter.getQuarterNotesPerBar() * getSamplesPerQuarter (sampleRate, segment.bpm);
}

int64_t StandaloneTransport::getBarLineSample (int64_t barsIntoSegment) const noexcept
{
    return segment.getSampleAtPpq (segment.startPpq + (double) barsIntoSegment * segment.meter.getQuarterNotesPerBar(), sampleRate);
}

int64_t StandaloneTransport::getBarsIntoSegment() const noexcept
{
    // An estimate from the exact times, then settled on the samples the bar lines fall in.
    auto bars = std::max ((int64_t) 0, (int64_t) std::floor (((double) sample - segment.exactStartSample) / getSamplesPerBar()));

    while (getBarLineSample (bars + 1) <= sample)
        ++bars;

    while (bars > 0 && getBarLineSample (bars) > sample)
        --bars;

    return bars;
}

void StandaloneTransport::applyChangesOnBarLine() noexcept
{
    const auto bars = getBarsIntoSegment();

    if (bars == 0 || getBarLineSample (bars) != sample)
        return;

    const auto bar = segment.firstBar + bars;

    if (practiceChangeRequested())
        adoptPractice (bar, false);

    const auto bpm = getTempoOfBar (bar);

    if (bpm == segment.bpm && getMeter() == segment.meter)
        return;

    // The new tempo and meter start on this bar line, at its exact time.
    Segment next;
    static_cast<TempoSegment&> (next) = segment.continuedAt (segment.startPpq + (double) bars * segment.meter.getQuarterNotesPerBar(), sampleRate);
    next.startSample = sample;
    next.firstBar = segment.firstBar + bars;
    next.bpm = bpm;
    next.meter = getMeter();
    segment = next;
}

int StandaloneTransport::beginSegment (int maxSamples) noexcept
{
    maxSamples = std::max (maxSamples, 0);

    if (! runRequested.load())
    {
        playing = false;
        playingNow.store (false);
        countingInNow.store (false);
        return maxSamples;
    }

    if (const auto starts = startCount.load(); ! playing || starts != runNumber)
        startRun (starts);
    else
        applyChangesOnBarLine();

    const auto bars = getBarsIntoSegment();
    const auto bar = segment.firstBar + bars;
    playingNow.store (true);
    countingInNow.store (bar < countInBars);

    if (maxSamples == 0)
        return 0;

    // The one sample a change falls in has the change's exact position; from the next sample on,
    // positions follow the exact times again.
    if (sample == segment.startSample && (double) sample != segment.exactStartSample)
        return 1;

    // The count-in plays a pattern of its own, and a new tempo or meter waits for the bar line: the block
    // is cut there so that each part sees one tempo, one meter and one pattern.
    int64_t length = maxSamples;

    if (changeDueAfter (bar) || bar + 1 == countInBars)
        length = std::min (length, getBarLineSample (bars + 1) - sample);

    return (int) std::max ((int64_t) 1, length);
}

StandaloneTransport::Position StandaloneTransport::getPosition() const noexcept
{
    Position position;
    position.runNumber = runNumber;

    if (! playing)
    {
        position.bpm = requestedBpm.load();
        position.meter = getMeter();
        return position;
    }

    const auto barLength = segment.meter.getQuarterNotesPerBar();

    position.playing = true;
    position.bpm = segment.bpm;
    position.meter = segment.meter;
    position.sample = sample;
    position.ppq = segment.getPpqAtSample (sample, sampleRate);

    // The bar is the one the reported position lies in (a position a hair before a bar line lies in the bar
    // before it), so that the bar start always holds the position.
    auto bars = std::max (0.0, std::floor ((position.ppq - segment.startPpq) / barLength));

    if (bars > 0.0 && segment.startPpq + bars * barLength > position.ppq)
        bars -= 1.0;

    position.barIndex = segment.firstBar + (int64_t) bars;
    position.barStartPpq = segment.startPpq + bars * barLength;
    position.countingIn = segment.firstBar + getBarsIntoSegment() < countInBars;
    position.silentBar = isBarSilent (position.barIndex);
    return position;
}

StandaloneTransport::BarClicks StandaloneTransport::getBarClicks (int64_t bar) const noexcept
{
    if (bar < countInBars)
        return BarClicks::countIn;

    return isBarSilent (bar) ? BarClicks::silent : BarClicks::pattern;
}

StandaloneTransport::ClickBars StandaloneTransport::findClickBars (double pocketSamples, int maxSamples) const noexcept
{
    ClickBars bars;
    bars.length = std::max (maxSamples, 0);

    if (! playing || bars.length == 0 || ! std::isfinite (pocketSamples))
        return bars;

    // The clicks of a bar (counted from the segment's first) start on the sample its pocket-shifted bar line
    // is placed on, or later; a sample earlier keeps the arithmetic of the two placements from ever
    // disagreeing, and no click of the bar before lies that near.
    const auto samplesPerBar = getSamplesPerBar();
    const auto firstSampleOf = [&] (int64_t barsIntoSegment)
    {
        const auto exact = segment.getExactSampleAtPpq (segment.startPpq + (double) barsIntoSegment * segment.meter.getQuarterNotesPerBar(), sampleRate);
        return (int64_t) std::floor (exact + pocketSamples + 0.5) - 1;
    };

    auto current = (int64_t) std::floor (((double) sample - pocketSamples - segment.exactStartSample) / samplesPerBar);

    while (firstSampleOf (current + 1) <= sample)
        ++current;

    while (firstSampleOf (current) > sample)
        --current;

    bars.clicks = getBarClicks (segment.firstBar + current);

    // The next bar whose clicks play something else, within reach.
    for (auto next = current + 1; next <= current + mostBarsSearched; ++next)
    {
        const auto offset = firstSampleOf (next) - sample;

        if (offset >= bars.length)
            break;

        if (getBarClicks (segment.firstBar + next) != bars.clicks)
        {
            bars.length = (int) std::max ((int64_t) 1, offset);
            break;
        }
    }

    return bars;
}

void StandaloneTransport::advance (int numSamples) noexcept
{
    if (playing)
        sample += std::max (numSamples, 0);
}

} // namespace tandrel
