/*
 * Works out which bar, beat and slot the listener hears, using the audio thread's last published
 * block. findHeardBeat first places the block's first sample in its bar. If the transport plays
 * and the block is fresh, it then moves forward by the wall-clock time since processing, steps
 * back by the output latency, and picks the newest recent slot at or before that sample.
 * findHeardBar and accentFlashLevel then read that result to get the Standalone's bar and the
 * accent flash.
 */
#include "ui/beat/HeardBeat.h"

#include <algorithm>
#include <cmath>

namespace tandrel::ui
{

bool HeardBeat::operator== (const HeardBeat& other) const noexcept
{
    // Two slots match when both are empty, or when both hold the same sample, beat and slot index;
    // msSinceSlot is left out, so time passing alone never counts as a change.
    const auto sameSlot = slot.has_value() == other.slot.has_value()
                       && (! slot.has_value() || (slot->sample == other.slot->sample && slot->beatIndex == other.slot->beatIndex
                                                  && slot->slotIndex == other.slot->slotIndex));
    return playing == other.playing && hasPosition == other.hasPosition && barIndex == other.barIndex
        && beatIndex == other.beatIndex && sameSlot;
}

HeardBeat findHeardBeat (const BeatPosition& position, uint32_t nowMs, int latencySamples) noexcept
{
    HeardBeat heard;
    heard.hasPosition = position.hasPosition;

    if (! position.hasPosition)
        return heard;

    // Where the block stands: the bar and beat of its first sample.
    const auto quartersPerBeat = 4.0 / (position.denominator > 0 ? position.denominator : 4);
    // The tiny epsilon stops a ppq that lands exactly on a beat from flooring to the beat before;
    // e.g. in 6/8 a beat is 0.5 quarters, so 1.5 quarters into the bar gives beat index 3, then
    // clamped to 0..5.
    const auto beatsIntoBar = std::floor ((position.ppq - position.barStartPpq) / quartersPerBeat + 1.0e-9);
    heard.barIndex = position.barIndex;
    heard.beatIndex = std::isfinite (beatsIntoBar) ? (int) std::clamp (beatsIntoBar, 0.0, (double) std::max (0, position.numerator - 1)) : 0;

    // The counter wraps every 49 days; the difference of two readings does not.
    const auto elapsedMs = (int32_t) (nowMs - position.processedAtMs);

    // A stopped transport or a block older than heardBeatStaleMs leaves playing false, keeping the
    // block's own bar and beat.
    if (! position.playing || elapsedMs > (int32_t) heardBeatStaleMs)
        return heard;

    const auto sampleRate = position.sampleRate > 0.0 ? position.sampleRate : 44100.0;
    // Negative elapsed time and latency count as zero; e.g. at 48000 Hz, 10 ms after processing
    // with 480 samples of latency, the heard sample is the block's own first sample.
    const auto heardSample = (double) position.sample + std::max (0, elapsedMs) * sampleRate / 1000.0
                           - std::max (0, latencySamples);

    // Searching from the newest slot back makes the first slot at or before the heard sample the
    // latest one sounding; if none has come out yet, playing stays false.
    for (int i = position.numRecentSlots; --i >= 0;)
    {
        const auto& slot = position.recentSlots[(size_t) i];

        if ((double) slot.sample <= heardSample)
        {
            heard.playing = true;
            heard.slot = slot;
            heard.barIndex = slot.barIndex;
            heard.beatIndex = slot.beatIndex;
            heard.msSinceSlot = (heardSample - (double) slot.sample) * 1000.0 / sampleRate;
            break;
        }
    }

    return heard;
}

HeardBar findHeardBar (const std::array<StandaloneBar, 2>& playedBars, const HeardBeat& heard) noexcept
{
    // Nothing is known while nothing is heard or while the second played bar's index is negative.
    if (! heard.playing || playedBars[1].barIndex < 0)
        return {};

    // When the heard bar is not entry 0, entry 1 is used, as the header describes it, the latest.
    const auto& bar = playedBars[0].barIndex == heard.barIndex ? playedBars[0] : playedBars[1];
    return { true, bar.bpm, bar.silent };
}

float accentFlashLevel (const HeardBeat& heard) noexcept
{
    if (! heard.playing || ! heard.slot.has_value() || ! heard.slot->audible
        || heard.slot->sound != SubdivisionSound::accent || heard.msSinceSlot >= accentFlashMs)
        return 0.0f;

    const auto remaining = 1.0 - heard.msSinceSlot / accentFlashMs;
    // Rounding up to eighths: 40 ms after an accent, remaining is about 0.733, times 8 is 5.87,
    // rounded up to 6, so the level reads 0.75.
    return (float) (std::ceil (remaining * 8.0) / 8.0);
}

} // namespace tandrel::ui
