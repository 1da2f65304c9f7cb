#include "engine/timing/StandaloneTransport.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{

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
    segment = {};
    segment.bpm = requestedBpm.load();
    segment.meter = getMeter();
}

bool StandaloneTransport::changeRequested() const noexcept
{
    return requestedBpm.load() != segment.bpm || getMeter() != segment.meter;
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

    if (bars == 0 || getBarLineSample (bars) != sample || ! changeRequested())
        return;

    // The new tempo and meter start on this bar line, at its exact time.
    Segment next;
    static_cast<TempoSegment&> (next) = segment.continuedAt (segment.startPpq + (double) bars * segment.meter.getQuarterNotesPerBar(), sampleRate);
    next.startSample = sample;
    next.firstBar = segment.firstBar + bars;
    next.bpm = requestedBpm.load();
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

    if (changeRequested() || bar + 1 == countInBars)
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
    return position;
}

void StandaloneTransport::advance (int numSamples) noexcept
{
    if (playing)
        sample += std::max (numSamples, 0);
}

} // namespace tandrel
