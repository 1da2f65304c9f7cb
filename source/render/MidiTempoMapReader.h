#pragma once

#include "render/SongMap.h"

namespace tandrel::render
{

/** Reads the tempo (FF 51) and time-signature (FF 58) events of a Standard MIDI File, type 0
    or 1, from all its tracks. The song's first tempo and meter are those of its first events,
    wherever they stand (120 BPM and 4/4 when there are none); it runs to the end of the bar
    that holds the file's last event, where a note-off or the end of a track on a bar line
    closes the bar before it. Fails with one sentence on a file that is not MIDI, is cut short,
    counts time in SMPTE frames, or holds a tempo of zero or a meter of zero beats or of a note
    value finer than a 64th. */
juce::Result readSongMapFromMidiFile (const juce::File& file, SongMap& song);

} // namespace tandrel::render
