/*
 * Builds a one-track Standard MIDI File from the rendered clicks and the render's tempo map, and
 * writes it to disk. The constructor first finds how many whole bars of lead-in the earliest
 * negative click needs, then shifts every tick by that many bars of the first meter. It adds tempo
 * and time-signature meta events where segments change, and a note-on/note-off pair for each
 * sounding click, grouped by pitch so that notes of one pitch never overlap. The two static
 * mappings turn a click's sound into a note and its gain into a velocity. writeTo serializes the
 * finished file through a temporary file.
 */
#include "render/MidiClickTrack.h"
#include "model/SoundRole.h"

#include "render/FileWriteStream.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tandrel::render
{
namespace
{
    // Drum sounds ignore their length; a thirty-second note keeps notes of one pitch apart.
    constexpr int noteLengthTicks = MidiClickTrack::ticksPerQuarterNote / 8;

    // Rounds to the nearest tick at 960 per quarter note: 1.5 quarter notes gives tick 1440. A
    // negative position gives a negative tick, which is why callers add the lead-in first.
    int toTick (double ppq) noexcept
    {
        return (int) std::llround (ppq * MidiClickTrack::ticksPerQuarterNote);
    }
} // namespace

int MidiClickTrack::getNoteForSound (SubdivisionSound sound) noexcept
{
    // Indexed by the role index from roleIndexForSound, so the order here must follow that index.
    constexpr int notes[numRoles] { accentNote, normalNote, ghostNote };
    const auto role = roleIndexForSound (sound);
    // A negative role index gives 0, and the constructor then leaves the click out of the file.
    return role < 0 ? 0 : notes[role];
}

int MidiClickTrack::getVelocityForGain (float gain) noexcept
{
    // A NaN or infinite gain still gives a note, at the quietest velocity.
    if (! std::isfinite (gain))
        return 1;

    // Gain 0.5 gives 63.5, which lround makes 64. Gain 0 is raised to 1, because a note-on of
    // velocity 0 is read as a note-off. Gains above 1 stop at 127.
    return std::clamp ((int) std::lround (gain * 127.0f), 1, 127);
}

MidiClickTrack::MidiClickTrack (const std::vector<RenderedClick>& clicks, const TempoMap& clock, double endPpq)
{
    const auto& segments = clock.getSegments();
    // The lead-in is measured in bars of the first segment's meter, because those are the bars
    // placed before the render's first tick.
    const auto firstBarLength = segments.front().meter.getQuarterNotesPerBar();
    // Starts at zero so that only clicks before the first bar can set a lead-in.
    double earliest = 0.0;

    for (const auto& click : clicks)
        earliest = std::min (earliest, click.ppq);

    if (earliest < 0.0)
        leadInBars = (int) std::ceil (-earliest / firstBarLength - 1.0e-9);

    const auto leadInPpq = leadInBars * firstBarLength;
    juce::MidiMessageSequence track;

    // Tempo and meter wherever they change; a segment that only marks a block boundary adds nothing.
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& segment = segments[i];
        // The first segment is put at tick 0 whatever its start, so the lead-in bars play at the
        // first tempo and meter.
        const auto tick = i == 0 ? 0 : toTick (segment.startPpq + leadInPpq);

        if (i == 0 || segment.bpm != segments[i - 1].bpm)
            track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / segment.bpm)), tick);

        if (i == 0 || segment.meter != segments[i - 1].meter)
            track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (segment.meter.numerator, segment.meter.denominator), tick);
    }

    // Each note ends a thirty-second note later, or just before the next note of its pitch.
    std::map<int, std::vector<std::pair<int, int>>> onsetsByNote;   // note -> (tick, velocity)

    for (const auto& click : clicks)
        if (const auto note = getNoteForSound (click.sound); note != 0)
            onsetsByNote[note].push_back ({ toTick (click.ppq + leadInPpq), getVelocityForGain (click.gain) });

    for (auto& [note, onsets] : onsetsByNote)
    {
        std::sort (onsets.begin(), onsets.end());

        for (size_t i = 0; i < onsets.size(); ++i)
        {
            const auto [tick, velocity] = onsets[i];
            // noteLengthTicks is 120 (960 / 8).
            auto end = tick + noteLengthTicks;

            if (i + 1 < onsets.size())
                end = std::max (tick + 1, std::min (end, onsets[i + 1].first - 1));

            track.addEvent (juce::MidiMessage::noteOn (percussionChannel, note, (juce::uint8) velocity), tick);
            track.addEvent (juce::MidiMessage::noteOff (percussionChannel, note), end);
        }
    }

    // Links each note-on to its note-off in the sequence before the end-of-track time is read from
    // it.
    track.updateMatchedPairs();
    // The end of track goes at the rendered end or after the last note-off, whichever is later.
    track.addEvent (juce::MidiMessage::endOfTrack(), std::max ((double) toTick (endPpq + leadInPpq), track.getEndTime()));
    // Events were added per pitch, not in time order; sort puts the whole sequence in time order
    // before it goes into the file.
    track.sort();

    midiFile.setTicksPerQuarterNote (ticksPerQuarterNote);
    midiFile.addTrack (track);
}

juce::Result MidiClickTrack::writeTo (const juce::File& file, bool overwrite) const
{
    // Checked before anything is written, so an existing file is left untouched.
    if (file.exists() && ! overwrite)
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" already exists; add --force to replace it.");

    juce::TemporaryFile temporary (file);

    auto written = false;
    juce::String cause;

    {
        // The inner scope closes the stream before the temporary file replaces the target.
        FileWriteStream stream (temporary.getFile());
        written = stream.openedOk() && midiFile.writeTo (stream, 0);
        // finish runs even when writing failed, and a failure in either step counts.
        written = stream.finish() && written;
        cause = stream.getStatus().getErrorMessage();
    }

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("\"" + file.getFullPathName() + "\" could not be written"
                                   + (cause.isNotEmpty() ? ": " + cause.trimCharactersAtEnd (".") : juce::String()) + ".");

    return juce::Result::ok();
}

} // namespace tandrel::render
