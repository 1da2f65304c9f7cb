/*
 * Reads the tempo and time-signature events of a MIDI file into a SongMap. The file first passes a
 * size check and a signature check. Its track chunks are then extracted and parsed by
 * juce::MidiFile. Every tempo and meter meta event from every track becomes a TimedChange in
 * ticks. After a stable sort by tick, changes on tick 0 set the song's first tempo and meter, and
 * later ones become changes in quarter notes. The song's length in bars comes from a clock built
 * from that map, placed against the last opening event and the last closing event.
 */
#include "render/MidiTempoMapReader.h"

#include "render/StandardMidiFileChunks.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <limits>

namespace tandrel::render
{
namespace
{
    // Checked from the file's size before it is loaded into memory.
    constexpr int64_t maxMidiFileBytes = 64 * 1024 * 1024;
    // 2^6 = 64, so a denominator exponent above 6 is refused.
    constexpr int largestNoteValueExponent = 6;   // 1/64 notes

    // As built here, a change holds either a tempo or a meter, never both.
    struct TimedChange
    {
        double tick = 0.0;
        std::optional<double> bpm;
        std::optional<Meter> meter;
    };

    bool startsLikeMidi (const juce::MemoryBlock& data)
    {
        if (data.getSize() < 4)
            return false;

        const auto tagAt = [&data] (size_t offset)
        {
            // Past the end of the data this gives a string that matches neither tag.
            return data.getSize() >= offset + 4 ? juce::String::fromUTF8 (static_cast<const char*> (data.getData()) + offset, 4) : juce::String();
        };

        // RIFF holds WAV and AVI files too: only its RMID form wraps a MIDI file.
        return tagAt (0) == "MThd" || (tagAt (0) == "RIFF" && tagAt (8) == "RMID");
    }

    /** Marks the end of something rather than the start: on a bar line it closes the bar before. */
    bool isClosingEvent (const juce::MidiMessage& message)
    {
        // isClosingEvent feeds lastClosingTick, which is handled apart from every other event when
        // the length in bars is worked out.
        return message.isNoteOff() || message.isEndOfTrackMetaEvent();
    }
} // namespace

juce::Result readSongMapFromMidiFile (const juce::File& file, SongMap& song)
{
    const auto name = "\"" + file.getFileName() + "\"";

    if (file.getSize() > maxMidiFileBytes)
        return juce::Result::fail (name + " is too large to be a song's MIDI file.");

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return juce::Result::fail (name + " cannot be read.");

    if (! startsLikeMidi (data))
        return juce::Result::fail (name + " is not a MIDI file.");

    const auto tracks = extractMidiFileTracks (data);
    juce::MidiFile midi;
    int fileType = 0;

    // When no track data comes back, the file counts as damaged.
    if (! tracks)
        return juce::Result::fail (name + " is a truncated or damaged MIDI file.");

    // Reads the extracted track data in place, without a copy, so tracks must outlive the stream.
    juce::MemoryInputStream stream (*tracks, false);

    if (! midi.readFrom (stream, false, &fileType))
        return juce::Result::fail (name + " is a truncated or damaged MIDI file.");

    if (fileType == 2)
        return juce::Result::fail (name + " is a type 2 MIDI file (independent patterns); save the song as type 0 or 1.");

    // A positive time format is ticks per quarter note; SMPTE timing is stored as a negative
    // value.
    const auto ticksPerQuarter = (int) midi.getTimeFormat();

    if (ticksPerQuarter <= 0)
        return juce::Result::fail (name + " counts time in SMPTE frames instead of beats, so it holds no tempo map.");

    std::vector<TimedChange> changes;
    double lastOpeningTick = 0.0, lastClosingTick = 0.0;

    for (int track = 0; track < midi.getNumTracks(); ++track)
    {
        const auto& sequence = *midi.getTrack (track);

        for (const auto* event : sequence)
        {
            const auto& message = event->message;
            // Timestamps stay in ticks because they are never converted to seconds.
            const auto tick = message.getTimeStamp();
            // Tick 1440 at 960 per quarter prints "1.500", which is trimmed to "1.5". Tick 1920
            // prints "2.000", which becomes "2." and then "2".
            const auto where = " at quarter note " + juce::String (tick / ticksPerQuarter, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + ".";

            if (isClosingEvent (message))
                lastClosingTick = std::max (lastClosingTick, tick);
            else
                lastOpeningTick = std::max (lastOpeningTick, tick);

            if (! message.isMetaEvent())
                continue;

            const auto* bytes = message.getMetaEventData();
            const auto length = message.getMetaEventLength();

            if (message.getMetaEventType() == 0x51)
            {
                if (length < 3)
                    return juce::Result::fail (name + " has a damaged tempo event" + where);

                // Three big-endian bytes give microseconds per quarter note. 500000 gives 60e6 /
                // 500000 = 120 BPM.
                const auto microsecondsPerQuarter = (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];

                if (microsecondsPerQuarter == 0)
                    return juce::Result::fail (name + " sets a tempo of zero" + where);

                changes.push_back ({ tick, 60.0e6 / microsecondsPerQuarter, {} });
            }
            else if (message.getMetaEventType() == 0x58)
            {
                if (length < 2)
                    return juce::Result::fail (name + " has a damaged time signature" + where);

                if (bytes[0] == 0)
                    return juce::Result::fail (name + " sets a meter of zero beats" + where);

                if (bytes[1] > largestNoteValueExponent)
                    return juce::Result::fail (name + " sets a meter whose note value is finer than a 64th (1/2^" + juce::String (bytes[1]) + ")" + where);

                // The first byte is the beat count and the second the denominator's exponent: 6/8
                // is stored as 6 and 3, and 1 << 3 = 8.
                changes.push_back ({ tick, {}, Meter { bytes[0], 1 << bytes[1] } });
            }
        }
    }

    // The stable sort keeps events of one tick in file order (track by track), so among several
    // tick-0 events the last one read wins below.
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });

    // A Standard MIDI File plays at 120 BPM in 4/4 until its first tempo and meter events, as
    // every DAW reads it: only events on the first tick set the song's start.
    song = {};

    for (const auto& change : changes)
    {
        // Only tick 0 sets the start. A tempo at a later tick leaves 120 BPM from the reset song
        // in force until then.
        if (change.tick == 0.0)
        {
            if (change.bpm)   song.firstBpm = *change.bpm;
            if (change.meter) song.firstMeter = *change.meter;
            continue;
        }

        // Ticks become quarter notes: tick 3840 at 960 per quarter is quarter note 4.0.
        song.changes.push_back ({ change.tick / ticksPerQuarter, change.bpm, change.meter });
    }

    // Where the bars fall does not depend on the sample rate.
    const auto clock = song.createClock (48000.0);
    // The bar that holds the last opening event counts whole, hence the +1 on its index.
    const auto barsToOpening = clock.getBarIndexAtPpq (lastOpeningTick / ticksPerQuarter) + 1;
    // Per this file's contract, a closing event on a bar line ends the bar before it, so a
    // note-off exactly at a bar line adds no further bar.
    const auto barsToClosing = clock.getFirstBarIndexFrom (lastClosingTick / ticksPerQuarter);
    // A file with no events still gets one bar.
    const auto bars = std::max ({ (int64_t) 1, barsToOpening, barsToClosing });

    // Clamped so the int64 bar count fits in an int.
    song.lengthInBars = (int) std::min (bars, (int64_t) std::numeric_limits<int>::max());
    return juce::Result::ok();
}

} // namespace tandrel::render
