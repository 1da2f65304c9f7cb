#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// Songs for the tempo-map tests, written as Standard MIDI Files with JUCE's own writer, and the
// grid a DAW would lay over them, worked out here from the song's events alone.
namespace tandrel::rendertesting
{

/** One event of a song: a tempo, a meter, or a note that marks where the music is. */
struct SongEvent
{
    double quarter = 0.0;
    double bpm = 0.0;          // a tempo event when above 0
    int numerator = 0;         // a meter event when above 0
    int denominator = 4;
    bool note = false;
};

inline SongEvent tempoAt (double quarter, double bpm)                      { return { quarter, bpm, 0, 4, false }; }
inline SongEvent meterAt (double quarter, int numerator, int denominator)  { return { quarter, 0.0, numerator, denominator, false }; }
inline SongEvent noteAt (double quarter)                                   { return { quarter, 0.0, 0, 4, true }; }

constexpr int fixtureTicksPerQuarter = 960;

/** Writes the tracks (each a list of events) as a type 1 file, or type 0 when there is one. */
inline juce::File writeMidiSong (const juce::File& file, const std::vector<std::vector<SongEvent>>& tracks)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (fixtureTicksPerQuarter);

    for (const auto& track : tracks)
    {
        juce::MidiMessageSequence sequence;

        for (const auto& event : track)
        {
            const auto tick = event.quarter * fixtureTicksPerQuarter;

            if (event.bpm > 0.0)
                sequence.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / event.bpm)), tick);

            if (event.numerator > 0)
                sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (event.numerator, event.denominator), tick);

            if (event.note)
            {
                sequence.addEvent (juce::MidiMessage::noteOn (10, 37, (juce::uint8) 100), tick);
                sequence.addEvent (juce::MidiMessage::noteOff (10, 37), tick + fixtureTicksPerQuarter / 8);
            }
        }

        sequence.updateMatchedPairs();
        midi.addTrack (sequence);
    }

    file.deleteFile();
    juce::FileOutputStream stream (file);
    midi.writeTo (stream, tracks.size() == 1 ? 0 : 1);
    return file;
}

/** A click the song's grid expects: its sample and whether it opens a bar. */
struct GridClick
{
    int64_t sample = 0;
    bool downbeat = false;
};

/** Every beat of the song's first `bars` bars, in samples: bar lines follow the meters (a meter
    event inside a bar starts a new bar there), times follow the tempi from quarter note 0, at the
    whole microseconds per quarter note a file stores. A song is at 120 BPM and in 4/4 until its
    first tempo and meter events. A beat lands on the sample its exact time falls in. */
inline std::vector<GridClick> expectedBeatGrid (std::vector<SongEvent> song, int bars, double sampleRate)
{
    std::stable_sort (song.begin(), song.end(), [] (const auto& a, const auto& b) { return a.quarter < b.quarter; });

    std::vector<SongEvent> tempi, meters;
    for (auto event : song)
    {
        // A MIDI file stores whole microseconds per quarter note.
        event.bpm = event.bpm > 0.0 ? 60.0e6 / (double) std::lround (60.0e6 / event.bpm) : 0.0;

        if (event.bpm > 0.0)       tempi.push_back (event);
        if (event.numerator > 0)   meters.push_back (event);
    }

    const auto secondsAt = [&] (double quarter)
    {
        double seconds = 0.0, from = 0.0, bpm = 120.0;

        for (const auto& tempo : tempi)
        {
            if (tempo.quarter >= quarter)
                break;

            seconds += (tempo.quarter - from) * 60.0 / bpm;
            from = tempo.quarter;
            bpm = tempo.bpm;
        }

        return seconds + (quarter - from) * 60.0 / bpm;
    };

    int numerator = 4, denominator = 4;
    size_t nextMeter = 0;
    double barStart = 0.0;
    std::vector<GridClick> grid;

    for (int bar = 0; bar < bars; ++bar)
    {
        while (nextMeter < meters.size() && meters[nextMeter].quarter <= barStart + 1.0e-9)
        {
            numerator = meters[nextMeter].numerator;
            denominator = meters[nextMeter].denominator;
            ++nextMeter;
        }

        const auto beatLength = 4.0 / denominator;
        auto barEnd = barStart + numerator * beatLength;

        if (nextMeter < meters.size() && meters[nextMeter].quarter < barEnd)
            barEnd = meters[nextMeter].quarter;

        for (int beat = 0; barStart + beat * beatLength < barEnd - 1.0e-9; ++beat)
            grid.push_back ({ (int64_t) std::floor (secondsAt (barStart + beat * beatLength) * sampleRate + 0.5), beat == 0 });

        barStart = barEnd;
    }

    return grid;
}

} // namespace tandrel::rendertesting
