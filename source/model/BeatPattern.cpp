/*
 * Holds the rules for editing a bar's beat pattern and its per-slot timing offsets. Each edit
 * copies its input and returns a changed copy. Indices that do not exist leave the copy unchanged.
 * Bars are sized from a host numerator through getBarSignature and getPatternSignature, and
 * resizePattern and fitBeatInto fill missing beats with defaults. Timing edits end in
 * resizeTimingPattern, which forces the timing into the pattern's shape, so the pattern must be
 * updated before its timing. Sounds map to the saved words in one table, which serves both the
 * display strings and the parsing of saved states.
 */
#include "BeatPattern.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

namespace tandrel
{

namespace
{
    /** The order in which cycleSlotSound steps through the sounds. */
    constexpr std::array<SubdivisionSound, 4> soundCycleOrder { SubdivisionSound::off,
                                                                SubdivisionSound::normal,
                                                                SubdivisionSound::accent,
                                                                SubdivisionSound::ghost };

    /** The words saved states and presets have always used for the sounds: a file format, kept as it is. */
    constexpr std::array<std::pair<SubdivisionSound, std::string_view>, 4> savedSoundWords { {
        { SubdivisionSound::off, "off" },
        { SubdivisionSound::normal, "green" },
        { SubdivisionSound::accent, "orange" },
        { SubdivisionSound::ghost, "blue" } } };

    /** The lowest swing amount (swing only ever delays). */
    constexpr int minSwingAmount = 0;

    /** Returns true when index addresses an element of a container of the given size. */
    bool isValidIndex (int index, std::size_t size) noexcept
    {
        // The sign test comes first, so a negative index is rejected before the cast could turn it
        // into a huge size.
        return index >= 0 && static_cast<std::size_t> (index) < size;
    }

    /** The sound of the default beat for a beat index: one accent slot on beat 0, one normal slot elsewhere. */
    SubdivisionSound getDefaultBeatSound (std::size_t beatIndex) noexcept
    {
        return beatIndex == 0 ? SubdivisionSound::accent : SubdivisionSound::normal;
    }

    /** Returns the default beat for a beat index. */
    std::vector<SubdivisionSound> createDefaultBeat (std::size_t beatIndex)
    {
        return { getDefaultBeatSound (beatIndex) };
    }

    /** The meter a host without a usable numerator gets. */
    constexpr int fallbackBeatsPerBar = 4;

    /** Returns the beat count of a signature as a size, 0 for values below 1. */
    std::size_t getBeatCount (TimeSignature signature) noexcept
    {
        // An enum value cast from an int can be 0 or negative; the max turns those into 0 beats
        // instead of letting the cast wrap.
        return static_cast<std::size_t> (std::max (0, toBeatsPerBar (signature)));
    }
} // namespace

//==============================================================================
int toBeatsPerBar (TimeSignature signature) noexcept
{
    return static_cast<int> (signature);
}

TimeSignature getBarSignature (bool hasNumerator, int numerator) noexcept
{
    // For example, 7 gives seven beats, while 0, -3 or 100 (above maxBarBeats) give four.
    if (hasNumerator && numerator >= 1 && numerator <= maxBarBeats)
        return static_cast<TimeSignature> (numerator);

    return static_cast<TimeSignature> (fallbackBeatsPerBar);
}

TimeSignature getPatternSignature (TimeSignature barSignature) noexcept
{
    // For example, a 20-beat host bar gives a 16-beat pattern; the later beats play defaults
    // through fitBeatInto.
    return static_cast<TimeSignature> (std::min (toBeatsPerBar (barSignature), maxPatternBeats));
}

std::string toDisplayString (SubdivisionSound sound)
{
    // A value outside the four named ones, such as one cast from a bad saved int, matches no row
    // and falls through.
    for (const auto& [named, word] : savedSoundWords)
        if (named == sound)
            return std::string (word);

    return "unknown";
}

// The match is exact and case-sensitive, so "Green" or "normal" gives nothing.
std::optional<SubdivisionSound> soundFromSavedWord (std::string_view word) noexcept
{
    for (const auto& [named, saved] : savedSoundWords)
        if (word == saved)
            return named;

    return std::nullopt;
}

//==============================================================================
BeatPattern createDefaultPattern (TimeSignature signature)
{
    const auto beatCount = getBeatCount (signature);

    BeatPattern pattern;
    pattern.reserve (beatCount);

    for (std::size_t beat = 0; beat < beatCount; ++beat)
        pattern.push_back (createDefaultBeat (beat));

    return pattern;
}

std::vector<SubdivisionSound> createResetBeatPattern (int beatIndex)
{
    // Applies the same accent-on-beat-0 rule as getDefaultBeatSound, then adds a ghost slot.
    return { beatIndex == 0 ? SubdivisionSound::accent : SubdivisionSound::normal, SubdivisionSound::ghost };
}

TimingPattern createDefaultTimingPattern (TimeSignature signature)
{
    // Each beat holds a single 0 offset, which matches the one-slot beats of createDefaultPattern.
    return TimingPattern (getBeatCount (signature), std::vector<int> { 0 });
}

TimingPattern createSwingTimingPattern (const BeatPattern& pattern, int swingAmount)
{
    TimingPattern timing;
    timing.reserve (pattern.size());

    for (const auto& beat : pattern)
    {
        std::vector<int> offsets;
        createSwingOffsetsInto (beat, swingAmount, offsets);
        timing.push_back (std::move (offsets));
    }

    return timing;
}

void createSwingOffsetsInto (const std::vector<SubdivisionSound>& beat, int swingAmount, std::vector<int>& offsets)
{
    const auto amount = clampSwingAmount (swingAmount);
    // assign resizes to the beat's slot count and zeroes every entry. With swing 60 (clamped to
    // 45), a 4-slot beat gets {0,45,0,45}, a 2-slot beat {0,45}, and 1- and 3-slot beats stay all
    // zero.
    offsets.assign (beat.size(), 0);

    // Three slots are a triplet: nothing in it is an off-beat to push.
    if (beat.size() != 3)
        for (std::size_t slot = 1; slot < offsets.size(); slot += 2)
            offsets[slot] = amount;
}

int clampSwingAmount (int swingAmount) noexcept
{
    // For example, -10 becomes 0 and 60 becomes 45.
    return std::max (minSwingAmount, std::min (maxTimingOffset, swingAmount));
}

//==============================================================================
BeatPattern resizePattern (const BeatPattern& pattern, TimeSignature signature)
{
    const auto beatCount = getBeatCount (signature);

    // The beats start empty, and fitBeatInto fills each one in place.
    BeatPattern resized (beatCount);

    for (std::size_t beat = 0; beat < beatCount; ++beat)
        fitBeatInto (pattern, static_cast<int> (beat), resized[beat]);

    return resized;
}

void fitBeatInto (const BeatPattern& pattern, int beatIndex, std::vector<SubdivisionSound>& beat)
{
    // A negative index leaves beat exactly as the caller passed it.
    if (beatIndex < 0)
        return;

    const auto index = static_cast<std::size_t> (beatIndex);
    constexpr auto maxSlots = static_cast<std::size_t> (maxSlotsPerBeat);

    // Beats past the longest pattern are never the user's: a longer host bar plays default beats there.
    if (beatIndex < maxPatternBeats && index < pattern.size() && ! pattern[index].empty())
    {
        const auto& source = pattern[index];
        // A source beat of 6 slots keeps its first 4; the assign reuses beat's storage.
        beat.assign (source.begin(), source.begin() + static_cast<std::ptrdiff_t> (std::min (source.size(), maxSlots)));
    }
    else
    {
        // Covers a missing or empty source beat and any index at or past maxPatternBeats. An empty
        // beat 0 becomes one accent slot, and beat 20 of a 24-beat bar becomes one normal slot.
        beat.assign (1, getDefaultBeatSound (index));
    }
}

BeatPattern addSlotToBeat (const BeatPattern& pattern, int beatIndex)
{
    auto result = pattern;

    if (isValidIndex (beatIndex, result.size()))
    {
        auto& beat = result[static_cast<std::size_t> (beatIndex)];

        // A beat that is already full is left as it is, and nothing reports this.
        if (beat.size() < static_cast<std::size_t> (maxSlotsPerBeat))
            beat.push_back (SubdivisionSound::ghost);
    }

    return result;
}

BeatPattern removeSlotFromBeat (const BeatPattern& pattern, int beatIndex)
{
    auto result = pattern;

    if (isValidIndex (beatIndex, result.size()))
    {
        auto& beat = result[static_cast<std::size_t> (beatIndex)];

        // At least one slot always stays, so no edit can empty a beat.
        if (beat.size() > 1)
            beat.pop_back();
    }

    return result;
}

BeatPattern cycleSlotSound (const BeatPattern& pattern, int beatIndex, int slotIndex)
{
    auto result = pattern;

    if (! isValidIndex (beatIndex, result.size()))
        return result;

    auto& beat = result[static_cast<std::size_t> (beatIndex)];

    if (! isValidIndex (slotIndex, beat.size()))
        return result;

    auto& sound = beat[static_cast<std::size_t> (slotIndex)];
    const auto found = std::find (soundCycleOrder.begin(), soundCycleOrder.end(), sound);
    // A sound not in the cycle counts as position 0, so the step below turns it into normal.
    const auto position = found == soundCycleOrder.end() ? std::size_t { 0 }
                                                         : static_cast<std::size_t> (found - soundCycleOrder.begin());
    // The modulo wraps ghost back to off.
    sound = soundCycleOrder[(position + 1) % soundCycleOrder.size()];
    return result;
}

//==============================================================================
TimingPattern resizeTimingPattern (const TimingPattern& timing, const BeatPattern& pattern)
{
    TimingPattern resized;
    resized.reserve (pattern.size());

    for (std::size_t beat = 0; beat < pattern.size(); ++beat)
    {
        // The offsets are sized from the pattern's beat, not from the timing's.
        std::vector<int> offsets (pattern[beat].size(), 0);

        if (beat < timing.size())
        {
            const auto& source = timing[beat];

            // Extra timing entries are dropped, and entries the timing lacks stay 0.
            for (std::size_t slot = 0; slot < offsets.size() && slot < source.size(); ++slot)
                offsets[slot] = clampTimingOffset (source[slot]);
        }

        resized.push_back (std::move (offsets));
    }

    return resized;
}

int clampTimingOffset (int offset) noexcept
{
    return std::max (minTimingOffset, std::min (maxTimingOffset, offset));
}

TimingPattern addTimingSlotToBeat (const TimingPattern& timing, const BeatPattern& pattern, int beatIndex)
{
    auto copy = timing;

    if (isValidIndex (beatIndex, copy.size()))
    {
        auto& offsets = copy[static_cast<std::size_t> (beatIndex)];

        if (offsets.size() < static_cast<std::size_t> (maxSlotsPerBeat))
            offsets.push_back (0);
    }

    // The reshape decides the final shape. If the pattern's beat has not yet gained the slot, the
    // appended 0 is cut off again, so the slot must be added to the pattern first.
    return resizeTimingPattern (copy, pattern);
}

TimingPattern removeTimingSlotFromBeat (const TimingPattern& timing, const BeatPattern& pattern, int beatIndex)
{
    auto copy = timing;

    if (isValidIndex (beatIndex, copy.size()))
    {
        auto& offsets = copy[static_cast<std::size_t> (beatIndex)];

        if (offsets.size() > 1)
            offsets.pop_back();
    }

    // In the same way, if the pattern's beat still has the slot, the reshape pads a 0 back in
    // where the entry was removed.
    return resizeTimingPattern (copy, pattern);
}

TimingPattern updateSlotTiming (const TimingPattern& timing, int beatIndex, int slotIndex, int offset)
{
    auto result = timing;

    // Unlike the add and remove edits, this one does not reshape the timing to any pattern.
    if (isValidIndex (beatIndex, result.size()))
    {
        auto& offsets = result[static_cast<std::size_t> (beatIndex)];

        if (isValidIndex (slotIndex, offsets.size()))
            offsets[static_cast<std::size_t> (slotIndex)] = clampTimingOffset (offset);
    }

    return result;
}

int clampGlobalTimingOffsetMs (int offsetMs) noexcept
{
    // For example, 250 becomes 100 and -400 becomes -100.
    return std::max (minGlobalTimingOffsetMs, std::min (maxGlobalTimingOffsetMs, offsetMs));
}

//==============================================================================
std::string getSubdivisionLabel (int slotCount, int slotIndex)
{
    // Slot 0 is "1" for every slot count, including 1 and counts above 4.
    if (slotIndex == 0)
        return "1";

    static constexpr std::array<const char*, 2> twoSlotLabels   { "1", "&" };
    static constexpr std::array<const char*, 3> threeSlotLabels { "1", "trip", "let" };
    static constexpr std::array<const char*, 4> fourSlotLabels  { "1", "e", "&", "a" };

    // An index past the row gives null, so it falls through to the numbered form: 2 slots, index 3
    // gives "S4".
    const auto labelFrom = [slotIndex] (const auto& row) -> const char*
    {
        return isValidIndex (slotIndex, row.size()) ? row[static_cast<std::size_t> (slotIndex)] : nullptr;
    };

    const char* label = nullptr;

    // A count of 1 or above 4 has no row, so a 5-slot beat's index 1 gives "S2".
    switch (slotCount)
    {
        case 2: label = labelFrom (twoSlotLabels); break;
        case 3: label = labelFrom (threeSlotLabels); break;
        case 4: label = labelFrom (fourSlotLabels); break;
        default: break;
    }

    if (label != nullptr)
        return label;

    // One-based slot number; computed in long long so that INT_MAX cannot overflow.
    return "S" + std::to_string (static_cast<long long> (slotIndex) + 1);
}

std::string getBeatSubdivisionLabel (int beatNumber, int slotCount, int slotIndex)
{
    // For example, beat 2 of 3 slots, index 2 gives "2let".
    auto label = std::to_string (beatNumber);

    if (slotIndex != 0)
        label += getSubdivisionLabel (slotCount, slotIndex);

    return label;
}

std::string formatPatternSummary (const BeatPattern& pattern)
{
    std::string summary;

    for (std::size_t beat = 0; beat < pattern.size(); ++beat)
    {
        if (beat > 0)
            summary += " | ";

        // Beats are shown one-based, so index 0 reads B1.
        summary += "B" + std::to_string (beat + 1) + ":";

        for (std::size_t slot = 0; slot < pattern[beat].size(); ++slot)
        {
            if (slot > 0)
                summary += ",";

            // A value outside the enum prints as "unknown", because the word comes from
            // toDisplayString.
            summary += toDisplayString (pattern[beat][slot]);
        }
    }

    return summary;
}

} // namespace tandrel
