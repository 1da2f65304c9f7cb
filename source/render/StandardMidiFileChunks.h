#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tandrel::render
{

/** The header and track chunks of a Standard MIDI File, rebuilt into the plain form that
    juce::MidiFile reads: a six-byte header followed by the header's number of track chunks.

    The standard lets a file grow in ways juce::MidiFile 7 refuses: a header chunk longer than
    six bytes (a reader uses the first six), chunks of unknown types between tracks (a reader
    skips them), and bytes after the last track. Those are skipped here; the track data itself is
    left for juce::MidiFile to read. Nothing when the file is cut short or its chunks do not add
    up: a header that is not there, a track chunk longer than what is left, fewer tracks than the
    header counts. A RIFF-wrapped file (RMID) is read from its MThd chunk on. */
std::optional<juce::MemoryBlock> extractMidiFileTracks (const juce::MemoryBlock& file);

} // namespace tandrel::render
