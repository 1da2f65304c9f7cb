#pragma once

#include "render/RenderedClick.h"
#include "render/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace tandrel::render
{

/** The click track as a Standard MIDI File, so that a drummer's sampler or a DAW's drum instrument
    can play the same clicks: one General MIDI percussion note per sound (channel 10), its velocity
    from the gain the click was played with, and the song's tempo and meter events.

    The file's first tick is the first bar of the render (the count-in's, if any). A MIDI file
    cannot hold a note before its start, so when clicks sound before that bar (a negative pocket
    moves the first downbeat earlier) the file starts whole bars earlier, of the first tempo and
    meter: getLeadInBars says how many. */
class MidiClickTrack
{
public:
    static constexpr int ticksPerQuarterNote = 960;
    static constexpr int percussionChannel = 10;
    static constexpr int accentNote = 76;   // Hi Wood Block
    static constexpr int normalNote = 77;   // Low Wood Block
    static constexpr int ghostNote = 37;    // Side Stick

    /** The clock is the render's (count-in first); endPpq is where the rendered bars end. */
    MidiClickTrack (const std::vector<RenderedClick>& clicks, const TempoMap& clock, double endPpq);

    const juce::MidiFile& getMidiFile() const noexcept { return midiFile; }
    int getLeadInBars() const noexcept { return leadInBars; }

    /** The note a sound plays (0 for off). */
    static int getNoteForSound (SubdivisionSound sound) noexcept;
    /** A gain as a note velocity, 1 to 127. */
    static int getVelocityForGain (float gain) noexcept;

    /** Writes the file through a temporary file beside it, replacing an existing one only when
        allowed. */
    juce::Result writeTo (const juce::File& file, bool overwrite) const;

private:
    juce::MidiFile midiFile;
    int leadInBars = 0;
};

} // namespace tandrel::render
