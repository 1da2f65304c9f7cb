/*
 * Runs the tandrel-render executable against a scratch folder and checks what a new user would
 * meet. Most tests are tables of cases: each case rebuilds its inputs, runs the renderer through
 * runRenderer, then checks the exit status, the printed text and which files remain. The signal
 * test starts the renderer through startRenderer instead, so that it can signal the running
 * process. Helpers build valid MIDI variants byte by byte from a JUCE-written song. Others read
 * back the renderer's MIDI output and audio, so the click list, the notes and the audio onsets can
 * be compared sample by sample.
 */
#include "ImpulseClicks.h"
#include "MidiTempoMapFixtures.h"
#include "RenderProgram.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

// tandrel-render as a first user meets it: options that take no value, odd rates, damaged and
// foreign input files, signals, valid MIDI files in forms JUCE alone refuses, clipping, the click
// track as MIDI and as a list.

namespace
{
using namespace tandrel::rendertesting;

// A fixture on a scratch folder named for this suite; every test reads and writes inside folder.
class RenderFirstUse : public RenderScratchFolderTest
{
protected:
    RenderFirstUse() : RenderScratchFolderTest ("tandrel-render-first-use") {}

    /** The files in the folder, but for the given inputs. */
    int countOutputs (const juce::StringArray& inputs = {}) const
    {
        // Counts files and directories directly in the folder, skipping any whose name appears in
        // inputs. Called with no inputs it counts everything, so a test can take a count before a
        // run and compare it after the run.
        int count = 0;
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            count += inputs.contains (entry.getFileName()) ? 0 : 1;
        return count;
    }
};

//==============================================================================
struct RefusedCase
{
    const char* name;
    // Optional. When set, it writes the input files the case needs into the freshly emptied folder
    // before the run.
    std::function<void (const juce::File& folder)> prepare;
    juce::StringArray arguments;   // "{out}" and "{folder}" are replaced
    // A piece of the one expected sentence, matched with contains rather than in full.
    const char* message;
};

TEST_F (RenderFirstUse, refusesWhatCannotBeRenderedAsGivenWithOneSentenceAndStatusTwo)
{
    const auto writeState = [] (const juce::File& where) { writeImpulseState (where.getChildFile ("good.state"), 0); };
    // Writes a valid state and then keeps only its first keepBytes bytes, or half the file when
    // keepBytes is not smaller than its size, so the result is always shorter than a valid state.
    // For example, a 150-byte state with keepBytes 200 keeps 75 bytes.
    const auto cutState = [] (const juce::File& where, int keepBytes)
    {
        juce::MemoryBlock data;
        writeImpulseState (where.getChildFile ("cut.state"), 0).loadFileAsData (data);
        where.getChildFile ("cut.state").replaceWithData (data.getData(), (size_t) keepBytes < data.getSize() ? (size_t) keepBytes : data.getSize() / 2);
    };

    const RefusedCase cases[] {
        // An option that takes no value refuses one, whatever it says.
        { "force=no", {}, { "--force=no", "--bars", "1", "{out}" }, "--force takes no value" },
        { "double-time=off", {}, { "--double-time=off", "--bars", "1", "{out}" }, "--double-time takes no value" },
        { "quiet=no", {}, { "--quiet=no", "--bars", "1", "{out}" }, "--quiet takes no value" },
        // A WAV or FLAC header holds whole hertz.
        { "fractional rate", {}, { "--sample-rate", "8000.9", "--bars", "1", "{out}" }, "--sample-rate takes whole hertz" },
        // A damaged or foreign state is never rendered as the defaults.
        { "state cut short", [&] (const juce::File& f) { cutState (f, 200); }, { "--state", "{folder}/cut.state", "{out}" }, "is cut short" },
        { "state XML cut short", [] (const juce::File& f)
          {
              juce::MemoryBlock data;
              writeImpulseState (f.getChildFile ("x.state"), 0).loadFileAsData (data);
              // Turns the binary state back into its XML text, so the cut lands inside the XML
              // rather than in the binary form. That case expects "is truncated or damaged"
              // instead of "is cut short".
              const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize())->toString();
              f.getChildFile ("cut.state").replaceWithText (xml.substring (0, xml.length() / 2));
          }, { "--state", "{folder}/cut.state", "{out}" }, "is truncated or damaged" },
        { "not a Tandrel state", [] (const juce::File& f) { f.getChildFile ("other.state").replaceWithText ("<OTHER_PLUGIN/>"); },
          { "--state", "{folder}/other.state", "{out}" }, "is not a saved Tandrel state" },
        { "state of random bytes", [] (const juce::File& f) { f.getChildFile ("noise.state").replaceWithData ("\x01\x02\x03\x04\x05", 5); },
          { "--state", "{folder}/noise.state", "{out}" }, "is not a saved Tandrel state" },
        // The same rule for every input and output: what was given is wrong, so status 2.
        { "tempo map that is not MIDI", [] (const juce::File& f) { f.getChildFile ("song.mid").replaceWithText ("Verse"); },
          { "--tempo-map", "{folder}/song.mid", "{out}" }, "is not a MIDI file" },
        { "missing output folder", {}, { "{folder}/missing/out.wav" }, "does not exist" },
        { "output folder that cannot be written", {}, { "/sys/tandrel-click.wav" }, "cannot be written to" },
        { "MIDI output of another type", {}, { "--midi-out", "{folder}/clicks.txt", "{out}" }, "--midi-out takes a file ending in .mid" },
        { "MIDI output that exists", [] (const juce::File& f) { f.getChildFile ("clicks.mid").replaceWithText ("keep"); },
          { "--midi-out", "{folder}/clicks.mid", "--bars", "1" }, "already exists; add --force" },
        { "good state with a flag value", writeState, { "--state", "{folder}/good.state", "--quiet=yes", "{out}" }, "--quiet takes no value" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Emptying and recreating the folder keeps one case's files from leaking into the next.
        folder.deleteRecursively();
        folder.createDirectory();

        if (c.prepare)
            c.prepare (folder);

        // Counted after prepare, so the files a case writes count as inputs. Anything beyond them
        // afterwards is output that the refused run left behind.
        const auto inputs = countOutputs();
        juce::StringArray arguments;
        for (const auto& argument : c.arguments)
            arguments.add (argument.replace ("{out}", path ("out.wav")).replace ("{folder}", folder.getFullPathName()));

        const auto run = runRenderer (arguments);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // After trimming, the output is exactly one line: the refusal is a single sentence with
        // nothing after it.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
        EXPECT_EQ (countOutputs(), inputs);
        // The unwritable path under /sys must not have been created by the case that names it, or
        // by any other case.
        EXPECT_FALSE (juce::File ("/sys/tandrel-click.wav").exists());
    }
}

//==============================================================================
/** Starts the renderer with default signal dispositions and returns its process id. */
pid_t startRenderer (const std::vector<std::string>& arguments)
{
    // The child execs the renderer. The parent gets the child's id, or a negative value when fork
    // fails, which the caller's ASSERT_GT catches.
    const auto pid = fork();

    if (pid == 0)
    {
        // Signals ignored in this test process would stay ignored across execv. Restoring the
        // defaults lets the renderer receive each of these signals as a freshly started process
        // would, rather than missing them and running to the end.
        for (auto signalNumber : { SIGHUP, SIGINT, SIGTERM, SIGQUIT })
            std::signal (signalNumber, SIG_DFL);

        // execv takes a null-terminated array of char pointers; the const_casts only meet its
        // signature. The strings stay alive because execv replaces the process image.
        std::vector<char*> argv { const_cast<char*> (TANDREL_RENDER_EXECUTABLE) };
        for (const auto& argument : arguments)
            argv.push_back (const_cast<char*> (argument.c_str()));
        argv.push_back (nullptr);

        // Sends the renderer's messages to /dev/null so they do not mix into the test's own
        // output.
        const auto devNull = fopen ("/dev/null", "w");
        dup2 (fileno (devNull), STDERR_FILENO);
        execv (argv[0], argv.data());
        // Reached only when execv fails. _exit leaves the child without running the parent's exit
        // handlers, and 127 marks a program that could not be started.
        _exit (127);
    }

    return pid;
}

struct SignalCase
{
    const char* name;
    int signalNumber;
};

TEST_F (RenderFirstUse, aSignalThatEndsARenderRemovesThePartialFileAndExitsWith128PlusItsNumber)
{
    const SignalCase cases[] { { "terminal closed", SIGHUP }, { "Ctrl-C", SIGINT }, { "kill", SIGTERM } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = file ("long.wav");
        // 10000 bars at 20 BPM last at least 30000 s even at one beat a bar, so the render is
        // still writing when the signal arrives.
        const auto pid = startRenderer ({ "--tempo", "20", "--bars", "10000", "--allow-long", "--quiet", out.getFullPathName().toStdString() });
        ASSERT_GT (pid, 0);

        // Once its temporary file ("long_temp...") is there, the render is writing.
        int status = 0;
        bool ended = false;
        const auto writing = [this] { return folder.findChildFiles (juce::File::findFiles, false, "long_temp*").size() > 0; };

        // Polls until the temporary file appears. The non-blocking waitpid notices a renderer that
        // exits first, so the loop cannot spin forever on a run that failed.
        while (! writing())
        {
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                ended = true;
                break;
            }

            juce::Thread::yield();
        }

        ASSERT_FALSE (ended) << "the render ended before it wrote anything";
        // The signal is sent only once writing has started, so the removal of a partial file is
        // what gets tested.
        kill (pid, c.signalNumber);
        ASSERT_EQ (waitpid (pid, &status, 0), pid);

        // The renderer must catch the signal and exit with a status of its own. WIFEXITED is false
        // when the signal's default action ended it.
        ASSERT_TRUE (WIFEXITED (status)) << "ended by the signal itself, not by the render";
        // The status is 128 plus the signal's number, e.g. 128 + 15 = 143 for SIGTERM.
        EXPECT_EQ (WEXITSTATUS (status), 128 + c.signalNumber);
        // Neither the partial output nor the temporary file is left in the folder.
        EXPECT_EQ (countOutputs(), 0);
    }
}

//==============================================================================
/** A type 1 song of two tracks written by JUCE, as bytes. */
juce::MemoryBlock songBytes (const juce::File& scratch)
{
    // The song has two tracks: track 0 holds 4/4 and 120 at the start; track 1 holds a tempo
    // change, a meter change and a note. The file is written to scratch and its bytes are
    // returned.
    writeMidiSong (scratch, { { meterAt (0, 4, 4), tempoAt (0, 110) }, { tempoAt (8, 90), meterAt (12, 3, 4), noteAt (20) } });
    juce::MemoryBlock data;
    scratch.loadFileAsData (data);
    return data;
}

/** Where the n-th chunk starts (0 is the header). */
size_t chunkOffset (const juce::MemoryBlock& data, int index)
{
    // Each chunk is an 8-byte head (a 4-byte type, then a 4-byte big-endian length) followed by
    // its body, so the loop steps over index chunks. With a 6-byte header, chunk 1 starts at 8 + 6
    // = 14, and chunk 2 starts at 14 + 8 plus the first track's length.
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    size_t offset = 0;

    for (int i = 0; i < index; ++i)
        offset += 8 + (size_t) juce::ByteOrder::bigEndianInt (bytes + offset + 4);

    return offset;
}

juce::MemoryBlock withBytesAt (const juce::MemoryBlock& data, size_t offset, const juce::MemoryBlock& inserted)
{
    // Works on a copy, so every case starts from the same plain bytes.
    juce::MemoryBlock result (data);
    result.insert (inserted.getData(), inserted.getSize(), offset);
    return result;
}

struct MidiFormCase
{
    const char* name;
    std::function<juce::MemoryBlock (const juce::MemoryBlock&)> change;
};

TEST_F (RenderFirstUse, readsValidMidiFilesInTheFormsTheStandardAllows)
{
    const auto plain = songBytes (file ("plain.mid"));
    // The map printed for the unchanged file is the reference that each changed form must
    // reproduce exactly.
    const auto expected = runRenderer ({ "--tempo-map", path ("plain.mid"), "--print-map" });
    ASSERT_EQ (expected.exitCode, 0) << expected.output;

    // Each change keeps the file within the standard: a longer header, an unknown chunk placed at
    // chunkOffset (data, 2), and bytes after the last track. chunkOffset (data, 2) is the start of
    // the second track, so the unknown chunk lies between the two tracks.
    const MidiFormCase cases[] {
        { "a header longer than six bytes", [] (const juce::MemoryBlock& data)
          {
              // Offset 14 is just past the six bytes of header data, so the four zero bytes
              // lengthen the header body. Byte 7 is the low byte of the header's big-endian
              // length; setting it to 10 = 6 + 4 makes the length match.
              auto longer = withBytesAt (data, 14, juce::MemoryBlock ("\0\0\0\0", 4));
              static_cast<juce::uint8*> (longer.getData())[7] = 10;   // the header's length
              return longer;
          } },
        { "an unknown chunk between tracks", [] (const juce::MemoryBlock& data)
          { return withBytesAt (data, chunkOffset (data, 2), juce::MemoryBlock ("XFIH\0\0\0\3abc", 11)); } },
        { "trailing bytes after the last track", [] (const juce::MemoryBlock& data)
          {
              juce::MemoryBlock longer (data);
              // The header still declares two tracks, so these bytes follow everything it
              // describes.
              longer.append ("\0\0\r\n\x1a", 5);
              return longer;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto changed = c.change (plain);
        file ("song.mid").replaceWithData (changed.getData(), changed.getSize());

        const auto run = runRenderer ({ "--tempo-map", path ("song.mid"), "--print-map" });
        EXPECT_EQ (run.exitCode, 0) << run.output;
        // Identical output means the added bytes changed nothing in the printed map.
        EXPECT_EQ (run.output, expected.output);
    }
}

TEST_F (RenderFirstUse, aSongIsAt120BpmIn44UntilItsFirstTempoAndMeterEvents)
{
    struct MapCase { const char* name; std::vector<SongEvent> events; const char* table; };
    // First case: 8 quarter notes at the default 120 take 4 s, so bar 3 starts at 4.000. The end
    // is the end of bar 4, which holds the note; that is 8 more quarters at 90, 5.333 s, giving
    // 9.333. Second case: bar 1 is 4/4 by default, so the 3/4 meter at quarter 4 starts bar 2 at 4
    // s at 60. The note at quarter 9 lies in bar 3, which ends at quarter 10, 10 s.
    const MapCase cases[] {
        { "first tempo at bar 3", { meterAt (0, 4, 4), tempoAt (8, 90), noteAt (14) },
          "  Bar   Beat   Time (s)    Tempo  Meter\n"
          "    1      1      0.000   120.00  4/4\n"
          "    3      1      4.000    90.00  4/4\n"
          "  end             9.333\n" },
        { "first meter at bar 2", { tempoAt (0, 60), meterAt (4, 3, 4), noteAt (9) },
          "  Bar   Beat   Time (s)    Tempo  Meter\n"
          "    1      1      0.000    60.00  4/4\n"
          "    2      1      4.000    60.00  3/4\n"
          "  end            10.000\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeMidiSong (file ("song.mid"), { c.events });
        const auto run = runRenderer ({ "--tempo-map", path ("song.mid"), "--print-map" });
        EXPECT_EQ (run.exitCode, 0);
        EXPECT_EQ (run.output, juce::String (c.table));
    }
}

//==============================================================================
struct ClippingCase
{
    const char* name;
    juce::StringArray arguments;
    const char* message;   // nullptr: nothing is said
};

TEST_F (RenderFirstUse, aTrackAboveFullScaleIsNamedWithItsPeakAndTheMasterThatFits)
{
    const ClippingCase cases[] {
        { "24-bit at +6 dB", { "--master", "6", "--bit-depth", "24" }, "samples were clipped in the 24-bit file; a --master of " },
        { "16-bit at +6 dB", { "--master", "6", "--bit-depth", "16", "--sample-rate", "44100" }, "samples were clipped in the 16-bit file" },
        { "floating point at +6 dB", { "--master", "6", "--bit-depth", "32" }, "the 32-bit floating-point file keeps them" },
        { "the default level", {}, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto arguments = c.arguments;
        // Every case shares the same tail: a full-volume accent, two bars, and --force so
        // click.wav can be replaced run after run.
        arguments.addArray ({ "--bars", "2", "--accent-volume", "100", "--quiet", "--force", path ("click.wav") });
        const auto run = runRenderer (arguments);
        // Clipping is reported, but the render still succeeds with status 0.
        ASSERT_EQ (run.exitCode, 0) << run.output;

        if (c.message == nullptr)
        {
            EXPECT_TRUE (run.output.isEmpty()) << run.output;
            continue;
        }

        EXPECT_TRUE (run.output.contains ("The click track peaks at +")) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;

        // The suggested master really fits.
        const auto suggested = run.output.fromFirstOccurrenceOf ("a --master of ", false, false).upToFirstOccurrenceOf (" dB", false, false);
        auto refit = c.arguments;
        // Index 1 holds the value after --master in every case that reaches this point, so only
        // the level changes on the second run.
        refit.set (1, suggested);
        refit.addArray ({ "--bars", "2", "--accent-volume", "100", "--quiet", "--force", path ("click.wav") });
        const auto fitted = runRenderer (refit);
        EXPECT_EQ (fitted.exitCode, 0);
        // Empty output on the second run shows that no clipping is reported at the suggested
        // level.
        EXPECT_TRUE (fitted.output.isEmpty()) << "--master " << suggested << ": " << fitted.output;
    }
}

//==============================================================================
TEST_F (RenderFirstUse, versionTempoScaleSoundNamesAndTheHelpAnswerWhatUsersLookFor)
{
    const auto version = runRenderer ({ "--version" });
    EXPECT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.output, juce::String ("tandrel-render ") + TANDREL_VERSION_STRING + "\n");

    writeMidiSong (file ("song.mid"), { { meterAt (0, 4, 4), tempoAt (0, 120), tempoAt (8, 90), noteAt (14) } });
    const auto slower = runRenderer ({ "--tempo-map", path ("song.mid"), "--tempo-scale", "50", "--print-map" });
    // --tempo-scale 50 halves each tempo: 120 becomes 60 and 90 becomes 45. Bar 3 then starts
    // after 8 quarters at 1 s each, at 8.000.
    EXPECT_TRUE (slower.output.contains ("    1      1      0.000    60.00  4/4\n    3      1      8.000    45.00  4/4\n")) << slower.output;

    // Each spelling in three letter cases, and the number 5, must be accepted with status 0.
    for (const auto* name : { "Cowbell", "cowbell", "COWBELL", "5" })
    {
        const auto run = runRenderer ({ "--accent-sound", name, "--bars", "1", "--quiet", "--force", path ("click.wav") });
        EXPECT_EQ (run.exitCode, 0) << name << ": " << run.output;
    }

    const auto help = runRenderer ({ "--help" });
    for (const auto* text : { "--version", "--tempo-scale", "--midi-out", "--list-clicks", "(equal divisions of the beat)",
                              "swing: the off-beat slot", "pocket: every click earlier", "128+N" })
        EXPECT_TRUE (help.output.contains (text)) << text;
}

TEST_F (RenderFirstUse, theStandalonesSavedSettingsFilePlaysAsItsState)
{
    // What the Standalone's "Save Tandrel Settings..." writes: the processor's state bytes, whole.
    {
        ClickTrackProcessor processor;
        // The test expects program 3 here to list the same clicks as --preset 4 below.
        processor.setCurrentProgram (3);
        juce::MemoryBlock data;
        processor.getStateInformation (data);
        file ("practice.tandrelstate").replaceWithData (data.getData(), data.getSize());
    }

    // Only standard output is captured, so the comparison sees the list alone.
    const auto fromState = runRenderer ({ "--state", path ("practice.tandrelstate"), "--bars", "2", "--list-clicks" }, juce::ChildProcess::wantStdOut);
    const auto fromPreset = runRenderer ({ "--preset", "4", "--bars", "2", "--list-clicks" }, juce::ChildProcess::wantStdOut);
    EXPECT_EQ (fromState.exitCode, 0) << fromState.output;
    // More than 8 rows after trimming shows that two bars of clicks were listed. Two empty lists
    // would also compare equal, so this check is needed.
    EXPECT_GT (juce::StringArray::fromLines (fromState.output.trim()).size(), 8);
    EXPECT_EQ (fromState.output, fromPreset.output);
}

//==============================================================================
/** The note-on times of a MIDI file in seconds, from its own tempo events. */
std::vector<std::pair<double, int>> readNoteOns (const juce::File& midiFile, int& ticksPerQuarter)
{
    juce::FileInputStream stream (midiFile);
    juce::MidiFile midi;
    EXPECT_TRUE (midi.readFrom (stream));
    // Read before the conversion, while the timestamps are still in ticks. The conversion then
    // uses the file's own tempo events as the time base.
    ticksPerQuarter = midi.getTimeFormat();
    midi.convertTimestampTicksToSeconds();

    std::vector<std::pair<double, int>> notes;
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack (track))
            if (event->message.isNoteOn())
                notes.push_back ({ event->message.getTimeStamp(), event->message.getNoteNumber() });

    // Sorted by time, then by note number, so the order matches the renderer's click list row by
    // row.
    std::sort (notes.begin(), notes.end());
    return notes;
}

TEST_F (RenderFirstUse, theClicksAsMidiNotesAndAsAListFallWhereTheAudioClicks)
{
    // The state written by writeImpulseState with 0 is the one the onset detection reads back
    // below.
    writeImpulseState (file ("impulse.state"), 0);
    // A tempo change between bar lines and a meter change, swing, an early pocket and a count-in.
    writeMidiSong (file ("song.mid"), { { meterAt (0, 4, 4), tempoAt (0, 120), tempoAt (6.5, 100), meterAt (8, 3, 4), noteAt (13) } });

    const auto run = runRenderer ({ "--state", path ("impulse.state"), "--tempo-map", path ("song.mid"), "--count-in", "1",
                                    "--pattern", "orange,blue green green,blue green", "--swing", "30", "--pocket", "-10",
                                    "--channels", "1", "--tail", "0", "--midi-out", path ("clicks.mid"), "--list-clicks",
                                    "--quiet", path ("click.wav") },
                                  juce::ChildProcess::wantStdOut);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file ("click.wav")));
    ASSERT_NE (reader, nullptr);
    // --channels 1 makes a mono file, so one channel is read.
    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
    const auto onsets = findOnsets (std::vector<float> (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples()));

    // The list: one row per click, on the sample where the audio clicks.
    auto rows = juce::StringArray::fromLines (run.output.trim());
    ASSERT_EQ (rows[0], "bar,beat,sound,velocity,seconds,sample,tempo");
    rows.remove (0);
    // One row for each detected onset, no more and no fewer.
    ASSERT_EQ ((size_t) rows.size(), onsets.size());

    // Column 5 is the sample, and each must equal its onset exactly.
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ (juce::StringArray::fromTokens (rows[i], ",", "")[5].getLargeIntValue(), onsets[(size_t) i]) << rows[i];

    // The count-in bar from the file's first sample (the early pocket's lead-in), then bar 1 with
    // the swung "and" of its first beat, and the downbeat of the 3/4 bar after the tempo change,
    // each with the tempo where it belongs.
    EXPECT_EQ (rows[0], "0,1.000,accent,127,0.000000,0,120.00");
    // 0.5 s at sample 24000 puts the file at 48000 Hz. The count-in's second beat falls half a
    // second in, at 120.
    EXPECT_EQ (rows[1], "0,2.000,normal,61,0.500000,24000,120.00");
    // Bar 1 follows the 2 s count-in bar at 120: 2.0 s, 96000 samples.
    EXPECT_TRUE (rows[4].startsWith ("1,1.000,accent,127,2.000000,96000")) << rows[4];
    // Beat position 1.650 rather than 1.500 is the swung off-beat.
    EXPECT_TRUE (rows[5].startsWith ("1,1.650,ghost,")) << rows[5];
    // Bar 3 starts at quarter 8 of the song. 6.5 quarters at 120 take 3.25 s and 1.5 quarters at
    // 100 take 0.9 s, so 2.0 + 3.25 + 0.9 = 6.15 s, which is 295200 samples at 48000.
    EXPECT_TRUE (rows.contains ("3,1.000,accent,127,6.150000,295200,100.00")) << rows.joinIntoString ("\n");

    // The MIDI notes: the same clicks, each where the audio clicks to within half a tick.
    int ticksPerQuarter = 0;
    const auto notes = readNoteOns (file ("clicks.mid"), ticksPerQuarter);
    ASSERT_EQ (notes.size(), onsets.size());
    EXPECT_EQ (ticksPerQuarter, 960);

    const auto rate = reader->sampleRate;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        // Both sets of times are measured from their own first click, since the MIDI file starts
        // earlier than the audio.
        const auto audioSeconds = (double) (onsets[i] - onsets.front()) / rate;
        const auto midiSeconds = notes[i].first - notes.front().first;
        // Half a tick at 100 BPM is 0.5 × 0.6 s / 960 ≈ 0.31 ms. The tolerance adds one sample
        // because the audio times are whole samples.
        const auto halfTick = 0.5 * 60.0 / 100.0 / ticksPerQuarter;   // at the slowest tempo of the song
        EXPECT_NEAR (midiSeconds, audioSeconds, halfTick + 1.0 / rate) << "note " << i;
        // Each note number must follow the sound named in the matching row.
        EXPECT_EQ (notes[i].second, rows[(int) i].contains ("accent") ? 76 : rows[(int) i].contains ("ghost") ? 37 : 77) << "note " << i;
    }

    // The MIDI file starts a bar of 4/4 at 120 before the count-in, which the early downbeat needs.
    EXPECT_NEAR (notes.front().first, 2.0 - 0.010, 0.5 * 0.5 / ticksPerQuarter);
}
} // namespace
