#include "BarPlaybackPlan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>

namespace tandrel
{

namespace
{
    constexpr double secondsPerMinute = 60.0;
    constexpr double millisecondsPerSecond = 1000.0;
    /** Tempo used when the options carry none (120 BPM). */
    constexpr double fallbackSecondsPerQuarterNote = 0.5;
    /** Largest minimum gap between two slots of a beat, in the unit of the beat duration (seconds in a plan). */
    constexpr double maxMinimumSlotGap = 0.03;
    /** Minimum gap as a fraction of the slot spacing, when that is smaller than maxMinimumSlotGap. */
    constexpr double minimumSlotGapFraction = 0.2;
    /** Shortest duration of an audio event, in seconds. */
    constexpr double minimumAudioEventSeconds = 0.01;
    /** Timing offsets are percentages of the slot spacing. */
    constexpr double percent = 100.0;
    /** Room for any double printed in fixed notation with two decimals. */
    constexpr std::size_t maxFixedSecondsLength = std::numeric_limits<double>::max_exponent10 + 8;

    /** Places slotCount slots within a beat (see getSlotOffsetsWithinBeat), writing slot i's start through startAt (i).
        Shared by the vector overload and the plan builder, which writes straight into its slot events. */
    template <typename StartAt>
    void placeSlotsWithinBeat (int slotCount, const int* offsets, std::size_t offsetCount, double beatDuration,
                               StartAt&& startAt)
    {
        if (slotCount <= 0)
            return;

        const auto n = static_cast<std::size_t> (slotCount);
        const auto spacing = beatDuration / static_cast<double> (slotCount);
        const auto gap = std::min (minimumSlotGapFraction * spacing, maxMinimumSlotGap);

        for (std::size_t i = 0; i < n; ++i)
        {
            const auto offset = i < offsetCount ? offsets[i] : 0;
            const auto index = static_cast<double> (i);
            const auto desired = index * spacing + (offset / percent) * spacing;
            const auto lower = index * gap;
            const auto upper = beatDuration - static_cast<double> (n - i) * gap;
            startAt (i) = std::max (lower, std::min (std::max (lower, upper), desired));
        }

        for (std::size_t i = 1; i < n; ++i)
            startAt (i) = std::max (startAt (i), startAt (i - 1) + gap);

        for (std::size_t i = n - 1; i >= 1; --i)
            startAt (i - 1) = std::min (startAt (i - 1), startAt (i) - gap);
    }
} // namespace

//==============================================================================
BarPlaybackPlan createBarPlaybackPlan (const CreateBarPlaybackPlanOptions& options)
{
    BarPlaybackPlan plan;
    createBarPlaybackPlan (options, plan);
    return plan;
}

void createBarPlaybackPlan (const CreateBarPlaybackPlanOptions& options, BarPlaybackPlan& result)
{
    // Every field is overwritten below; the vectors are cleared, not replaced, so their capacity survives.
    result.barNumber = options.barNumber;
    result.slotEvents.clear();
    result.audioEvents.clear();

    const auto secondsPerQuarterNote = options.tempoBpm > 0.0 ? secondsPerMinute / options.tempoBpm : fallbackSecondsPerQuarterNote;
    const auto beatScale = options.quarterNotesPerBeat > 0.0 ? options.quarterNotesPerBeat : 1.0;
    result.secondsPerBeat = secondsPerQuarterNote * beatScale;

    result.muted = isBarMutedInCycle (options.barNumber, options.barMutingEnabled, options.playBars, options.muteBars);

    const auto pocketSeconds = clampGlobalTimingOffsetMs (options.globalTimingOffsetMs) / millisecondsPerSecond;
    const auto& pattern = options.pattern;
    const auto& timing = options.timingPattern;

    for (std::size_t beat = 0; beat < pattern.size(); ++beat)
    {
        const auto& slots = pattern[beat];
        const auto* offsets = beat < timing.size() ? timing[beat].data() : nullptr;
        const auto offsetCount = beat < timing.size() ? timing[beat].size() : std::size_t { 0 };
        const auto firstEvent = result.slotEvents.size();

        for (std::size_t slot = 0; slot < slots.size(); ++slot)
            result.slotEvents.push_back ({ static_cast<int> (beat), static_cast<int> (slot), slots[slot], 0.0 });

        // Slot starts are computed in place in timeSeconds, then shifted by the beat start and the pocket.
        placeSlotsWithinBeat (static_cast<int> (slots.size()), offsets, offsetCount, result.secondsPerBeat,
                              [&] (std::size_t i) -> double& { return result.slotEvents[firstEvent + i].timeSeconds; });

        const auto beatStart = static_cast<double> (beat) * result.secondsPerBeat;

        for (auto i = firstEvent; i < result.slotEvents.size(); ++i)
            result.slotEvents[i].timeSeconds = beatStart + result.slotEvents[i].timeSeconds + pocketSeconds;
    }

    if (result.muted)
        return;

    const auto barEnd = static_cast<double> (pattern.size()) * result.secondsPerBeat;
    const auto& events = result.slotEvents;

    for (std::size_t i = 0; i < events.size(); ++i)
    {
        const auto& event = events[i];

        if (event.sound == SubdivisionSound::off)
            continue;

        const auto next = i + 1 < events.size() ? events[i + 1].timeSeconds : barEnd;
        result.audioEvents.push_back ({ event.beatIndex, event.slotIndex, event.sound, event.timeSeconds,
                                        std::max (minimumAudioEventSeconds, next - event.timeSeconds) });
    }
}

//==============================================================================
std::vector<double> getSlotOffsetsWithinBeat (int slotCount, const std::vector<int>& slotOffsets, double beatDuration)
{
    std::vector<double> starts;
    getSlotOffsetsWithinBeat (slotCount, slotOffsets, beatDuration, starts);
    return starts;
}

void getSlotOffsetsWithinBeat (int slotCount, const std::vector<int>& slotOffsets, double beatDuration,
                               std::vector<double>& result)
{
    result.clear();

    if (slotCount <= 0)
        return;

    result.resize (static_cast<std::size_t> (slotCount));
    placeSlotsWithinBeat (slotCount, slotOffsets.data(), slotOffsets.size(), beatDuration,
                          [&result] (std::size_t i) -> double& { return result[i]; });
}

//==============================================================================
double nextMeasureBoundaryPpq (double positionPpq, double barStartPpq, double barLengthPpq, double offsetPpq) noexcept
{
    return barStartPpq + std::ceil ((positionPpq - offsetPpq - barStartPpq) / barLengthPpq) * barLengthPpq;
}

bool isBarMutedInCycle (int barNumber, bool enabled, int playBars, int muteBars) noexcept
{
    if (! enabled)
        return false;

    // Computed in long long so that extreme inputs cannot overflow; identical to int arithmetic otherwise.
    const auto cycle = static_cast<long long> (playBars) + muteBars;

    if (cycle <= 0)
        return false;

    const auto positionInCycle = ((static_cast<long long> (barNumber) - 1) % cycle) + 1;
    return positionInCycle > playBars;
}

std::string formatPlaybackPlanSummary (const BarPlaybackPlan& plan, int maxEvents)
{
    std::string summary = "Bar " + std::to_string (plan.barNumber) + (plan.muted ? " muted" : " active") + " | events ";

    const auto count = maxEvents > 0 ? std::min (plan.audioEvents.size(), static_cast<std::size_t> (maxEvents))
                                     : std::size_t { 0 };

    if (count == 0)
        return summary + "none";

    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& event = plan.audioEvents[i];

        if (i > 0)
            summary += " ; ";

        // std::to_chars is locale-independent, so the decimal point is always '.' whatever the host's locale;
        // the buffer holds the longest fixed-notation double (309 integer digits, sign, point, two decimals).
        std::array<char, maxFixedSecondsLength> seconds {};
        const auto written = std::to_chars (seconds.data(), seconds.data() + seconds.size(), event.startSeconds,
                                            std::chars_format::fixed, 2);

        summary += "B" + std::to_string (event.beatIndex + 1) + "S" + std::to_string (event.slotIndex + 1) + " "
                 + toDisplayString (event.sound) + " @" + std::string (seconds.data(), written.ptr) + "s";
    }

    return summary;
}

} // namespace tandrel
