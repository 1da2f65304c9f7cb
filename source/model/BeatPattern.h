#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tandrel
{

//==============================================================================
/** The sound of one subdivision slot: off, or the role that plays it (SoundRole). The values are saved. */
enum class SubdivisionSound : int
{
    off    = 0, ///< silent slot
    normal = 1, ///< plays the normal role
    accent = 2, ///< plays the accent role
    ghost  = 3  ///< plays the ghost role
};

/** Beats per bar; the underlying value is the number of beats. The named values are the meters a
    pattern follows beat for beat; a longer host bar (up to maxBarBeats) is formed by its count. */
enum class TimeSignature : int
{
    oneBeat       = 1,
    twoBeats      = 2,
    threeBeats    = 3,
    fourBeats     = 4,
    fiveBeats     = 5,
    sixBeats      = 6,
    sevenBeats    = 7,
    eightBeats    = 8,
    nineBeats     = 9,
    tenBeats      = 10,
    elevenBeats   = 11,
    twelveBeats   = 12,
    thirteenBeats = 13,
    fourteenBeats = 14,
    fifteenBeats  = 15,
    sixteenBeats  = 16
};

/** One list of slot sounds per beat of the bar, each list in time order (1 to 4 slots). */
using BeatPattern = std::vector<std::vector<SubdivisionSound>>;

/** Per-slot timing offsets in percent of the slot spacing, shaped like the BeatPattern they belong to. */
using TimingPattern = std::vector<std::vector<int>>;

//==============================================================================
/** Lowest per-slot timing offset, in percent of the slot spacing. */
inline constexpr int minTimingOffset = -45;
/** Highest per-slot timing offset (and highest swing amount), in percent of the slot spacing. */
inline constexpr int maxTimingOffset = 45;
/** Earliest pocket (global timing) offset in milliseconds. */
inline constexpr int minGlobalTimingOffsetMs = -100;
/** Latest pocket (global timing) offset in milliseconds. */
inline constexpr int maxGlobalTimingOffsetMs = 100;
/** Hard maximum number of slots in one beat. */
inline constexpr int maxSlotsPerBeat = 4;
/** The most beats a pattern holds: a meter of up to this many beats is followed beat for beat, and
    the pattern editor, the saved state and the meters offered everywhere stop here. */
inline constexpr int maxPatternBeats = 16;
/** The longest host bar whose bar lines are kept: its first maxPatternBeats beats play the pattern,
    every later one a default (normal) beat. A longer numerator counts as no usable meter, so that
    a broken host cannot make a bar of millions of beats. */
inline constexpr int maxBarBeats = 64;

//==============================================================================
/** Returns the number of beats per bar, i.e. the enumeration's integer value unchanged. */
int toBeatsPerBar (TimeSignature signature) noexcept;

/** The beats per bar the engine plays for a host's numerator: the numerator itself from 1 to maxBarBeats,
    otherwise (no usable numerator) four. */
TimeSignature getBarSignature (bool hasNumerator, int numerator) noexcept;

/** The beats of the pattern the user edits and saves in a bar of that many beats: all of them, up to
    maxPatternBeats. */
TimeSignature getPatternSignature (TimeSignature barSignature) noexcept;

/** Returns the word saved states, presets and summaries use for a sound ("off", "green", "orange",
    "blue"), or "unknown" for other values. */
std::string toDisplayString (SubdivisionSound sound);

/** The sound a saved word names, as toDisplayString writes it; nothing for any other word. */
std::optional<SubdivisionSound> soundFromSavedWord (std::string_view word) noexcept;

//==============================================================================
/** Returns one single-slot beat per beat of the bar: accent on beat 0, normal elsewhere (empty below 1 beat). */
BeatPattern createDefaultPattern (TimeSignature signature);

/** Returns a two-slot beat: accent (beat 0) or normal (other beats), then ghost. */
std::vector<SubdivisionSound> createResetBeatPattern (int beatIndex);

/** Returns one list per beat of the bar, each holding the single offset 0 (empty below 1 beat). */
TimingPattern createDefaultTimingPattern (TimeSignature signature);

/** Returns a timing pattern of the pattern's shape that delays the odd slots of 2- and 4-slot beats by the clamped swing amount. */
TimingPattern createSwingTimingPattern (const BeatPattern& pattern, int swingAmount);

/** Writes the swing offsets of one beat (as createSwingTimingPattern makes them) into offsets, reusing its storage. */
void createSwingOffsetsInto (const std::vector<SubdivisionSound>& beat, int swingAmount, std::vector<int>& offsets);

/** Clamps a swing amount to 0..maxTimingOffset. */
int clampSwingAmount (int swingAmount) noexcept;

//==============================================================================
/** Returns the pattern fitted to the signature's beat count: beats kept (cut to 4 slots), missing or empty beats
    defaulted; beats past maxPatternBeats always take their default. */
BeatPattern resizePattern (const BeatPattern& pattern, TimeSignature signature);

/** Writes beat beatIndex of the pattern as resizePattern fits it into beat, reusing beat's storage (no allocation
    when it has room for maxSlotsPerBeat slots). Nothing is written for a negative index. */
void fitBeatInto (const BeatPattern& pattern, int beatIndex, std::vector<SubdivisionSound>& beat);

/** Returns the pattern with a ghost slot appended to the beat, if it has fewer than 4 slots. */
BeatPattern addSlotToBeat (const BeatPattern& pattern, int beatIndex);

/** Returns the pattern with the beat's last slot removed, if it has more than 1 slot. */
BeatPattern removeSlotFromBeat (const BeatPattern& pattern, int beatIndex);

/** Returns the pattern with the slot's sound advanced along off, normal, accent, ghost (unknown values become normal). */
BeatPattern cycleSlotSound (const BeatPattern& pattern, int beatIndex, int slotIndex);

//==============================================================================
/** Returns a timing pattern of exactly the pattern's shape: existing entries clamped, missing ones 0. */
TimingPattern resizeTimingPattern (const TimingPattern& timing, const BeatPattern& pattern);

/** Clamps a per-slot timing offset to minTimingOffset..maxTimingOffset. */
int clampTimingOffset (int offset) noexcept;

/** Returns the timing with a 0 appended to the beat (if it has fewer than 4 entries), then fitted to the pattern's shape. */
TimingPattern addTimingSlotToBeat (const TimingPattern& timing, const BeatPattern& pattern, int beatIndex);

/** Returns the timing with the beat's last entry removed (if it has more than 1), then fitted to the pattern's shape. */
TimingPattern removeTimingSlotFromBeat (const TimingPattern& timing, const BeatPattern& pattern, int beatIndex);

/** Returns the timing with one entry set to the clamped offset, if both indices exist. */
TimingPattern updateSlotTiming (const TimingPattern& timing, int beatIndex, int slotIndex, int offset);

/** Clamps a pocket offset to minGlobalTimingOffsetMs..maxGlobalTimingOffsetMs. */
int clampGlobalTimingOffsetMs (int offsetMs) noexcept;

//==============================================================================
/** Returns the label of a slot within its beat ("1", "&", "trip", "e", ...), or "S" and the one-based slot number. */
std::string getSubdivisionLabel (int slotCount, int slotIndex);

/** Returns the beat number alone for slot 0, else the beat number followed by the slot's subdivision label ("3e"). */
std::string getBeatSubdivisionLabel (int beatNumber, int slotCount, int slotIndex);

/** Returns a one-line summary such as "B1:orange | B2:green,blue" (empty for an empty pattern). */
std::string formatPatternSummary (const BeatPattern& pattern);

} // namespace tandrel
