#pragma once

#include "engine/timing/BeatPositionTracker.h"
#include "engine/timing/EngineSnapshot.h"

#include <cstdint>
#include <optional>

namespace tandrel::ui
{

//==============================================================================
/** What the listener hears at a moment: the bar, the beat and the slot sounding, worked out from the
    audio thread's last published block, the time since it was processed and the output latency. */
struct HeardBeat
{
    /** Clicks are being heard: the transport plays and the first of its run has come out. */
    bool playing = false;
    /** The host gave a position: bar and beat mean something (while stopped, where it stands). */
    bool hasPosition = false;
    /** The bar counted from 0 as the host counts, and the beat of the bar counted from 0. */
    int64_t barIndex = 0;
    int beatIndex = 0;
    /** The slot last heard in this run, while playing. */
    std::optional<SoundingSlot> slot;
    /** Milliseconds since that slot came out. */
    double msSinceSlot = 0.0;

    /** The same bar, beat and slot heard (however long ago). */
    bool operator== (const HeardBeat&) const noexcept;
    bool operator!= (const HeardBeat& other) const noexcept { return ! operator== (other); }
};

/** The Standalone's bar being heard, as its transport played it. */
struct HeardBar
{
    /** A bar of the Standalone's transport is heard: the rest means something. */
    bool known = false;
    double bpm = 0.0;
    bool silent = false;

    bool operator== (const HeardBar& other) const noexcept { return known == other.known && bpm == other.bpm && silent == other.silent; }
    bool operator!= (const HeardBar& other) const noexcept { return ! operator== (other); }
};

/** Of the bars the audio thread played last, the one heard: the heard beat's bar when it is one of them,
    else the latest (nothing while nothing is heard). */
HeardBar findHeardBar (const std::array<StandaloneBar, 2>& playedBars, const HeardBeat&) noexcept;

/** A block older than this means the audio has stopped coming: nothing is playing any more. */
inline constexpr uint32_t heardBeatStaleMs = 500;
/** How long the accent flash lasts after an accent is heard. */
inline constexpr double accentFlashMs = 150.0;

/** What is heard at nowMs (the millisecond counter) from the output, latencySamples behind the audio thread. */
HeardBeat findHeardBeat (const BeatPosition&, uint32_t nowMs, int latencySamples) noexcept;

/** The accent flash's strength, 1 as an audible accent comes out, fading to 0 over accentFlashMs, in
    steps of an eighth so that the display repaints a few times per flash, not at every frame. */
float accentFlashLevel (const HeardBeat&) noexcept;

} // namespace tandrel::ui
