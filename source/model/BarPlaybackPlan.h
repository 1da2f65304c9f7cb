#pragma once

#include "BeatPattern.h"

#include <string>
#include <vector>

namespace tandrel
{

//==============================================================================
/** The input record of createBarPlaybackPlan: one bar's pattern, tempo, pocket and muting cycle. */
struct CreateBarPlaybackPlanOptions
{
    int barNumber = 1;                  ///< one-based bar number, copied into the plan and used for the muting cycle
    double tempoBpm = 120.0;            ///< quarter notes per minute; 0 or below means no tempo (120 BPM is used)
    double quarterNotesPerBeat = 1.0;   ///< length of one pattern beat in quarter notes; 0 or below means 1
    int globalTimingOffsetMs = 0;       ///< pocket offset, clamped by clampGlobalTimingOffsetMs before use
    BeatPattern pattern;                ///< the bar's beats and slots
    TimingPattern timingPattern;        ///< per-slot offsets in percent of slot spacing; may be shorter than the pattern
    bool barMutingEnabled = false;      ///< whether the bar-muting cycle applies
    int playBars = 1;                   ///< bars that sound at the start of each muting cycle
    int muteBars = 1;                   ///< bars muted after them
};

/** The time of one slot (audible or off) of a planned bar. */
struct SlotPlaybackEvent
{
    int beatIndex = 0;                            ///< zero-based beat
    int slotIndex = 0;                            ///< zero-based slot within the beat
    SubdivisionSound sound = SubdivisionSound {}; ///< the slot's sound (may be off)
    double timeSeconds = 0.0;                     ///< from the nominal bar start, pocket offset included
};

/** One audible click of a planned bar, with its duration up to the next slot or the bar end. */
struct AudioPlaybackEvent
{
    int beatIndex = 0;                            ///< zero-based beat
    int slotIndex = 0;                            ///< zero-based slot within the beat
    SubdivisionSound sound = SubdivisionSound {}; ///< the slot's sound (never off)
    double startSeconds = 0.0;                    ///< equal to the slot event's timeSeconds
    double durationSeconds = 0.0;                 ///< at least 0.01 in a plan
};

/** One bar's schedule, in seconds relative to the bar's nominal start. */
struct BarPlaybackPlan
{
    int barNumber = 1;                            ///< copied from the options
    double secondsPerBeat = 0.5;                  ///< duration of one pattern beat
    bool muted = false;                           ///< the bar lies in the muted part of the cycle
    std::vector<SlotPlaybackEvent> slotEvents;    ///< one per slot, off slots included, beat by beat, slot by slot
    std::vector<AudioPlaybackEvent> audioEvents;  ///< one per audible slot; empty when muted
};

//==============================================================================
/** Builds the schedule of one bar: slot times (with per-slot offsets and pocket) and audible events with durations. */
BarPlaybackPlan createBarPlaybackPlan (const CreateBarPlaybackPlanOptions& options);

/** Same as above, writing into result; reuses its vectors' capacity so the audio thread need not allocate in steady state. */
void createBarPlaybackPlan (const CreateBarPlaybackPlanOptions& options, BarPlaybackPlan& result);

/** Returns the start of each of slotCount slots within a beat of beatDuration, honouring offsets, order and a minimum gap. */
std::vector<double> getSlotOffsetsWithinBeat (int slotCount, const std::vector<int>& slotOffsets, double beatDuration);

/** Same as above, writing into result; reuses its capacity so the audio thread need not allocate in steady state. */
void getSlotOffsetsWithinBeat (int slotCount, const std::vector<int>& slotOffsets, double beatDuration,
                               std::vector<double>& result);

/** Returns the first bar boundary b (grid from barStartPpq, period barLengthPpq > 0) with b + offsetPpq at or after positionPpq. */
double nextMeasureBoundaryPpq (double positionPpq, double barStartPpq, double barLengthPpq, double offsetPpq) noexcept;

/** Returns true when the one-based bar lies in the muted part of a cycle of playBars sounding then muteBars muted bars. */
bool isBarMutedInCycle (int barNumber, bool enabled, int playBars, int muteBars) noexcept;

/** Returns a one-line summary such as "Bar 1 active | events B1S1 orange @0.00s ; B2S1 green @0.50s". */
std::string formatPlaybackPlanSummary (const BarPlaybackPlan& plan, int maxEvents);

} // namespace tandrel
