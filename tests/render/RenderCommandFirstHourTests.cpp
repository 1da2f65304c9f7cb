/*
 * Runs the command-line renderer as a new user would and checks what it does: which runs it
 * refuses, how it handles long renders, disk limits and a reader that stops early, the closing
 * summary, custom sounds, count-in numbering, and whether the README agrees with the program. The
 * RenderFirstHour fixture supplies withPaths, which puts the scratch folder's path into "{folder}"
 * arguments, and snapshot, which records the folder so a run can be shown to have changed nothing.
 * Most tests walk a table of cases (RefusalCase, OutsideWorldCase, SummaryCase) under
 * SCOPED_TRACE. The refusal and outside-world loops empty the folder before each case.
 */
#include "ImpulseClicks.h"
#include "MidiTempoMapFixtures.h"
#include "RenderProgram.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/resource.h>

// tandrel-render in its first hour: a render that would run for days, an output that is an input,
// a reader that stops early, a file-size limit, a mistyped or repeated option, the user's own
// sounds, and what the closing summary says.

namespace
{
using namespace tandrel::rendertesting;

// Scratch-folder fixture with two helpers: one rewrites command arguments, the other captures the
// folder's contents so they can be compared.
class RenderFirstHour : public RenderScratchFolderTest
{
protected:
    RenderFirstHour() : RenderScratchFolderTest ("tandrel-render-first-hour") {}

    // Returns a copy in which every "{folder}" in each argument is replaced by the folder's full
    // path, so "{folder}/out.wav" becomes that folder's out.wav. Arguments without the marker pass
    // through unchanged.
    juce::StringArray withPaths (const juce::StringArray& arguments) const
    {
        juce::StringArray result;
        for (const auto& argument : arguments)
            result.add (argument.replace ("{folder}", folder.getFullPathName()));
        return result;
    }

    /** Every entry of the folder with what it holds (a link: where it points). */
    std::map<juce::String, juce::String> snapshot() const
    {
        std::map<juce::String, juce::String> entries;

        // Recursive, so files inside subfolders such as "sub" are counted. Keys are paths relative
        // to the folder, so two snapshots of the same folder compare entry by entry.
        for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        {
            juce::MemoryBlock content;
            entry.loadFileAsData (content);
            // A link is recorded by its target rather than its bytes, so replacing a link with a
            // file or pointing it somewhere else changes the snapshot. File contents are Base64
            // text, so two snapshots are equal only if every file is byte-identical.
            entries[entry.getRelativePathFrom (folder)] = entry.isSymbolicLink() ? "-> " + entry.getLinkedTarget().getFullPathName()
                                                        : entry.isDirectory()     ? juce::String ("folder")
                                                                                  : content.toBase64Encoding();
        }

        return entries;
    }
};

/** An audio file of a constant level (a square pulse: the same at any level once normalised). */
juce::File writeWav (const juce::File& file, int channels, double seconds, float level, double rate = 48000.0)
{
    // Deleting first makes the output stream start on an empty file instead of after leftover
    // bytes.
    file.deleteFile();
    // At least one frame. For example, 0.01 s at 48000 Hz is 480 frames, and 6.0 s at 8000 Hz is
    // 48000 frames.
    const auto frames = std::max (1, (int) (seconds * rate));
    juce::AudioBuffer<float> audio (channels, frames);
    audio.clear();

    // Only the first 32 frames (or fewer, if the file is shorter) hold the level; the rest stays
    // at zero from the clear. A level of 0.0 therefore gives a silent file, and 0.001 s at 48000
    // Hz gives 48 frames with 32 of them at the level.
    for (int channel = 0; channel < channels; ++channel)
        for (int i = 0; i < std::min (frames, 32); ++i)
            audio.setSample (channel, i, level);

    // 24-bit WAV with any channel count, including the three channels the refusal table needs. The
    // released stream is handed to the writer.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(), rate,
                                                                                              (unsigned int) channels, 24, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
    return file;
}

//==============================================================================
struct RefusalCase
{
    const char* name;
    // May be empty; the loop then runs the case against an empty folder.
    std::function<void (const juce::File& folder)> prepare;
    juce::StringArray arguments;   // "{folder}" is replaced
    // Must appear somewhere in the output; it does not have to be the whole output.
    const char* message;
};

TEST_F (RenderFirstHour, refusesWithOneSentenceAndChangesNothingWhenARenderWouldOverrunOrOverwriteAnInput)
{
    // One tempo plus one note at quarter 8 makes a readable MIDI file that the renderer accepts as
    // a tempo map.
    const auto song = [] (const juce::File& f) { writeMidiSong (f.getChildFile ("song.mid"), { { tempoAt (0, 100), noteAt (8) } }); };
    const auto kick = [] (const juce::File& f) { writeWav (f.getChildFile ("kick.wav"), 1, 0.01, 0.5f); };

    // The expected lengths follow from the arguments, with tempo counted in quarter notes. 10000
    // bars of 16/1 is 640000 quarters; at 20 BPM that is 32000 min, or 533 h 20 min, and 1.92e6 s
    // × 48000 × 3 bytes × 2 channels ≈ 553 GB. 1500 bars of 4/4 at 60 BPM is 6000 s, and × 192000
    // × 4 bytes × 2 ≈ 9.2 GB.
    const RefusalCase cases[] {
        // Past four hours, or past what a plain WAV file holds, only when asked for.
        { "533 hours at 20 BPM in 16/1", {}, { "--tempo", "20", "--signature", "16/1", "--bars", "10000", "{folder}/huge.wav" },
          "The click track would last 533 h 20 min and take 553 GB: more than 4 hours after its count-in; a WAV file over 4 GB, "
          "which only the RF64 form holds and many programs cannot open. Add --allow-long to render it anyway." },
        { "just past four hours as FLAC", {}, { "--tempo", "60", "--bars", "3601", "{folder}/long.flac" },
          "The click track would last 4 h 0 min and take up to 4.1 GB: more than 4 hours after its count-in. Add --allow-long" },
        { "an hour and forty minutes as a 9 GB WAV", {}, { "--sample-rate", "192000", "--bit-depth", "32", "--tempo", "60", "--bars", "1500", "{folder}/big.wav" },
          "The click track would last 1 h 40 min and take 9.2 GB: a WAV file over 4 GB, which only the RF64 form holds" },
        { "a click list of 533 hours", {}, { "--tempo", "20", "--signature", "16/1", "--bars", "10000", "--list-clicks" },
          "The click track would last 533 h 20 min: more than 4 hours after its count-in." },

        // An input is never an output, whatever --force says and however its path is written.
        { "the tempo map as --midi-out", song, { "--tempo-map", "{folder}/song.mid", "--midi-out", "{folder}/song.mid", "--force" },
          "song.mid\" is both the --tempo-map file and the --midi-out file; write to another file (an input is never overwritten, even with --force)." },
        { "the tempo map by another path", [&] (const juce::File& f) { song (f); f.getChildFile ("sub").createDirectory(); },
          { "--tempo-map", "{folder}/song.mid", "--midi-out", "{folder}/sub/.././song.mid", "--force" }, "is both the --tempo-map file and the --midi-out file" },
        { "a symbolic link to the tempo map", [&] (const juce::File& f)
          {
              song (f);
              // The link and the tempo map name one file under two paths, so a check that compares
              // paths alone would miss it.
              f.getChildFile ("song.mid").createSymbolicLink (f.getChildFile ("link.mid"), true);
          },
          { "--tempo-map", "{folder}/song.mid", "--midi-out", "{folder}/link.mid", "--force" }, "is both the --tempo-map file and the --midi-out file" },
        { "a hard link to the tempo map", [&] (const juce::File& f)
          {
              // A hard link has no target to resolve: both names are the same file, and only a
              // check on file identity catches it.
              song (f);
              ::link (f.getChildFile ("song.mid").getFullPathName().toRawUTF8(), f.getChildFile ("hard.mid").getFullPathName().toRawUTF8());
          },
          { "--tempo-map", "{folder}/song.mid", "--midi-out", "{folder}/hard.mid", "--force" }, "is both the --tempo-map file and the --midi-out file" },
        { "the state file as the audio output", [] (const juce::File& f) { writeImpulseState (f.getChildFile ("take.wav"), 0); },
          { "--state", "{folder}/take.wav", "--force", "{folder}/take.wav" }, "is both the --state file and the audio output" },
        { "the accent sample as the audio output", kick, { "--accent-sample", "{folder}/kick.wav", "--force", "{folder}/kick.wav" },
          "is both the --accent-sample file and the audio output" },
        { "both outputs in one file", [] (const juce::File& f)
          {
              f.getChildFile ("out.wav").replaceWithText ("an older take");
              // clicks.mid is a link to out.wav, so the two outputs resolve to one file. The
              // snapshot comparison also shows that the old take's text and the link survive the
              // refusal.
              f.getChildFile ("out.wav").createSymbolicLink (f.getChildFile ("clicks.mid"), true);
          },
          { "--midi-out", "{folder}/clicks.mid", "--force", "{folder}/out.wav" }, "out.wav\" is both the audio output and the --midi-out file; give each its own file." },

        // Every file that is not MIDI is called so, a WAV too.
        { "a WAV file as the tempo map", [] (const juce::File& f) { writeWav (f.getChildFile ("song.wav"), 2, 0.1, 0.5f); },
          { "--tempo-map", "{folder}/song.wav", "{folder}/out.wav" }, "\"song.wav\" is not a MIDI file." },

        // An option is given once; a slip of the keyboard is named.
        { "a tempo given twice", {}, { "--tempo", "120", "--tempo", "130", "{folder}/out.wav" }, "--tempo is given twice (\"120\" and \"130\"); give it once." },
        { "a short and a long name", {}, { "-t", "120", "--tempo=130", "{folder}/out.wav" }, "--tempo is given twice (\"120\" and \"130\"); give it once." },
        { "a flag twice", {}, { "--force", "-f", "{folder}/out.wav" }, "--force is given twice; give it once." },
        { "a letter missing", {}, { "--temp", "120", "{folder}/out.wav" }, "Unknown option \"--temp\"; did you mean --tempo? See --help." },
        { "two letters swapped", {}, { "--accent-smaple", "x.wav", "{folder}/out.wav" }, "did you mean --accent-sample?" },
        { "one dash", {}, { "-bars", "4", "{folder}/out.wav" }, "did you mean --bars?" },
        { "nothing like it", {}, { "--wobble", "3", "{folder}/out.wav" }, "Unknown option \"--wobble\"; see --help." },

        // The user's own sounds follow the editor's import rules and say so in its words.
        { "a sample of three channels", [] (const juce::File& f) { writeWav (f.getChildFile ("three.wav"), 3, 0.01, 0.5f); },
          { "--accent-sample", "{folder}/three.wav", "{folder}/out.wav" }, "three.wav\" cannot be the accent sample: Custom samples must be mono or stereo." },
        { "a sample of six seconds", [] (const juce::File& f) { writeWav (f.getChildFile ("long.wav"), 1, 6.0, 0.5f, 8000.0); },
          { "--normal-sample", "{folder}/long.wav", "{folder}/out.wav" }, "cannot be the normal sample: Custom samples must be five seconds or shorter." },
        { "a silent sample", [] (const juce::File& f) { writeWav (f.getChildFile ("silent.wav"), 1, 0.01, 0.0f); },
          { "--ghost-sample", "{folder}/silent.wav", "{folder}/out.wav" }, "cannot be the ghost sample: The selected sample is silent." },
        { "a text file named .wav", [] (const juce::File& f) { f.getChildFile ("notes.wav").replaceWithText ("count four, then in"); },
          { "--accent-sample", "{folder}/notes.wav", "{folder}/out.wav" }, "cannot be the accent sample: Tandrel could not read that audio format." },
        { "a missing sample", {}, { "--ghost-sample", "{folder}/missing.wav", "{folder}/out.wav" }, "The ghost sample \"" },
        { "a sound and a sample for one role", kick, { "--normal-sound", "3", "--normal-sample", "{folder}/kick.wav", "{folder}/out.wav" },
          "Give either --normal-sound or --normal-sample, not both." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts from an empty folder plus only what its own prepare step adds.
        folder.deleteRecursively();
        folder.createDirectory();

        if (c.prepare)
            c.prepare (folder);

        // Taken after preparation, so only changes made by the renderer count.
        const auto before = snapshot();
        const auto run = runRenderer (withPaths (c.arguments));
        // Exit code 2 marks a refusal in every case, whatever its cause.
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // The refusal must be a single line once leading and trailing blank lines are trimmed.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
        // Nothing may be created, changed or removed. This holds even with --force and even when
        // the output already exists.
        EXPECT_EQ (snapshot(), before);
    }
}

//==============================================================================
TEST_F (RenderFirstHour, aLongRenderAskedForIsMadeAndAnRf64FileIsNamedBeforeItStarts)
{
    // Just past four hours of clicks, as a list: no file, so only the length counts.
    const auto list = runRenderer ({ "--allow-long", "--tempo", "60", "--bars", "3601", "--pattern", "orange green green green",
                                     "--sample-rate", "8000", "--channels", "1", "--block-size", "8192", "--tail", "0", "--list-clicks" },
                                   juce::ChildProcess::wantStdOut);
    // A click list writes no file, so no size limit applies; --allow-long alone lets a run of 4 h
    // 0 min 4 s (14404 beats at 60 BPM) through.
    EXPECT_EQ (list.exitCode, 0);
    const auto rows = juce::StringArray::fromLines (list.output.trim());
    // One header row plus one row per click. The four-colour pattern gives four clicks per bar, so
    // 3601 × 4 rows follow the header.
    EXPECT_EQ (rows.size(), 1 + 3601 * 4);
    EXPECT_TRUE (rows[rows.size() - 1].startsWith ("3601,4.000,normal,")) << rows[rows.size() - 1];

    // A WAV file past 4 GB is named as RF64 before the render starts; stopped at once, it leaves nothing.
    RunningRenderer big (withPaths ({ "--allow-long", "--sample-rate", "192000", "--bit-depth", "32", "--tempo", "60", "--bars", "1500",
                                      "{folder}/big.wav" }), {});
    ASSERT_TRUE (big.started());
    // Waits until the RF64 notice appears, so the signal arrives after the notice has been
    // printed.
    ASSERT_TRUE (big.readUntil ("RF64"));
    big.sendSignal (SIGTERM);
    const auto stopped = big.finish();
    // A process ended by a signal reports 128 plus the signal number, here 128 + 15.
    EXPECT_EQ (stopped.exitCode, 128 + SIGTERM) << stopped.output;
    EXPECT_TRUE (stopped.output.contains ("\"big.wav\" will take 9.2 GB, past the 4 GB a plain WAV file holds, so it is written as RF64, "
                                          "which many programs cannot open.")) << stopped.output;
    // The interrupted render leaves no partial file behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

//==============================================================================
struct OutsideWorldCase
{
    const char* name;
    juce::StringArray arguments;   // "{folder}" is replaced
    // For the file-size cases, the first field is the callable made by limitFileSize.
    RunningRenderer::Options options;
    int exitCode;
    const char* message;
    /** The audio file left behind and its length in frames; none when nothing may be left. */
    const char* file;
    juce::int64 frames;
};

TEST_F (RenderFirstHour, endsAsItsOutputsLetItAReaderThatStopsEarlyBeingNoFailure)
{
    const auto limitFileSize = [] (rlim_t bytes)
    {
        // Sets both the soft and the hard RLIMIT_FSIZE to the given number of bytes for whichever
        // process runs it. Writing past that limit then fails with "File too large".
        return [bytes]
        {
            const rlimit limit { bytes, bytes };
            ::setrlimit (RLIMIT_FSIZE, &limit);
        };
    };

    // 50 bars of 4/4 at 120 BPM is 100 s; the summary's 100.5 s includes 0.5 s of tail, which
    // gives 100.5 × 48000 = 4824000 frames, and × 6 bytes ≈ 28.9 MB. A 1 MiB limit is far below
    // that. The 200-byte limit is below the 185 bytes that two bars of MIDI already take in the
    // summary test, once scaled to 50 bars.
    const OutsideWorldCase cases[] {
        // `... --list-clicks | head -2`: the list's reader is gone before the list is written.
        { "the click list's reader stopped early", { "--bars", "50", "--list-clicks", "{folder}/whole.wav" }, { {}, true },
          0, "Wrote 50 bars in 4/4 at 120 BPM without a count-in: 1 min 40.5 s, 28.9 MB, to ", "whole.wav", 4824000 },
        // A full disk or a size limit: the file named, the cause given, nothing left.
        { "a file-size limit under the audio file", { "--bars", "50", "{folder}/full.wav" }, { limitFileSize (1 << 20), false },
          1, "full.wav\" could not be written: File too large; nothing was written.", nullptr, 0 },
        { "a file-size limit under the MIDI file", { "--bars", "50", "--midi-out", "{folder}/full.mid" }, { limitFileSize (200), false },
          1, "full.mid\" could not be written: File too large.", nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        folder.createDirectory();

        RunningRenderer renderer (withPaths (c.arguments), c.options);
        ASSERT_TRUE (renderer.started());
        // Exit code 0 in the first case means losing the list's reader does not count as a
        // failure, and the audio file is still written in full.
        const auto run = renderer.finish();
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;

        if (c.file == nullptr)
        {
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            continue;
        }

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The file must exist, be readable, and have exactly the expected number of frames, so a
        // truncated write would show up here.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (c.file)));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.frames);
    }
}

//==============================================================================
struct SummaryCase
{
    const char* name;
    juce::StringArray arguments;   // "{folder}" is replaced
    const char* summary;
};

TEST_F (RenderFirstHour, theClosingSummarySaysWhatWasRendered)
{
    // Four bars of 4/4 at 110 BPM, with the note at quarter 15 placed in the fourth bar.
    writeMidiSong (file ("song.mid"), { { meterAt (0, 4, 4), tempoAt (0, 110), noteAt (15) } });

    // Times include a 0.5 s tail. For "a.wav", 17 bars × 3 beats at 96 BPM is 31.875 s, so 32.38
    // s. For "c.wav", 5 s at 120 BPM is 10 beats, or 2.5 bars, and 5.5 s × 48000 × 3 bytes is 792
    // kB mono. For "d.wav", a 50% scale gives 55 BPM, and 16 quarters take 17.45 s, so 17.95 s.
    const SummaryCase cases[] {
        { "bars in 3/4 after a count-in", { "--tempo", "96", "--signature", "3/4", "--bars", "16", "--count-in", "1", "{folder}/a.wav" },
          "Wrote 16 bars in 3/4 at 96 BPM after 1 bar of count-in: 32.38 s, 9.3 MB, to {folder}/a.wav\n" },
        { "tempo and meter changes", { "--tempo", "120", "--tempo-change", "3:140", "--meter-change", "5:7/8", "--bars", "8", "--count-in", "2",
                                       "--bit-depth", "16", "{folder}/b.wav" },
          "Wrote 8 bars in 4/4 with meter changes following a tempo map after 2 bars of count-in: 17.93 s, 3.4 MB, to {folder}/b.wav\n" },
        { "a length in seconds", { "--seconds", "5", "--channels", "1", "{folder}/c.wav" },
          "Wrote 2.5 bars in 4/4 at 120 BPM without a count-in: 5.50 s, 792 kB, to {folder}/c.wav\n" },
        { "a tempo map of one tempo, slowed", { "--tempo-map", "{folder}/song.mid", "--tempo-scale", "50", "{folder}/d.wav" },
          "Wrote 4 bars in 4/4 at 55 BPM without a count-in: 17.95 s, 5.2 MB, to {folder}/d.wav\n" },
        { "MIDI notes alone", { "--bars", "2", "--midi-out", "{folder}/e.mid" },
          "Wrote 2 bars in 4/4 at 120 BPM without a count-in as MIDI notes: 185 bytes, to {folder}/e.mid\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = runRenderer (withPaths (c.arguments));
        EXPECT_EQ (run.exitCode, 0);
        // Exact equality, so the summary must be the program's only output, ending in one newline
        // and naming the full path.
        EXPECT_EQ (run.output, juce::String (c.summary).replace ("{folder}", folder.getFullPathName()));
    }
}

//==============================================================================
TEST_F (RenderFirstHour, theUsersOwnSoundsPlayAsTheEditorImportsThem)
{
    // The editor brings every import to one peak level: a pulse at half scale and one at a tenth
    // play alike, and as the same pulse saved in a state.
    writeWav (file ("half.wav"), 1, 0.001, 0.5f);
    // Stereo and at a fifth of the other level, so the comparison also shows that channel count
    // and level do not change how the sample plays.
    writeWav (file ("tenth.wav"), 2, 0.001, 0.1f);
    {
        ClickTrackProcessor processor;
        processor.setCurrentProgram (0);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // Built from half.wav and saved in a state, so the --state run plays the same pulse the
        // editor would store.
        tandrel::SamplePointer pulse;
        ASSERT_TRUE (ClickTrackProcessor::createCustomSampleFromReader (std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file ("half.wav"))),
                                                                        "half.wav", nullptr, pulse).wasOk());

        for (int role = 0; role < ClickTrackProcessor::numRoles; ++role)
        {
            processor.setCustomSample (static_cast<ClickTrackProcessor::SoundRole> (role), pulse);
            processor.getSettings().setUseCustomSample ((size_t) role, true);
        }

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        file ("pulse.state").replaceWithData (state.getData(), state.getSize());
    }

    const auto render = [this] (juce::StringArray arguments, const char* name)
    {
        // Options appended here follow the case's own options, so each render shares two bars, the
        // four-colour pattern, mono output and a quiet run.
        arguments.addArray ({ "--bars", "2", "--pattern", "orange green green green", "--channels", "1", "--quiet", path (name) });
        const auto run = runRenderer (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file (name)));
        // An unreadable output becomes an empty vector. The comparison below then reports a length
        // mismatch instead of crashing.
        juce::AudioBuffer<float> audio (1, reader != nullptr ? (int) reader->lengthInSamples : 0);
        if (reader != nullptr)
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
        return std::vector<float> (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    };

    const auto fromHalf = render ({ "--accent-sample", path ("half.wav"), "--normal-sample", path ("half.wav"), "--ghost-sample", path ("half.wav") }, "half-out.wav");
    const auto fromTenth = render ({ "--accent-sample", path ("tenth.wav"), "--normal-sample", path ("tenth.wav"), "--ghost-sample", path ("tenth.wav") }, "tenth-out.wav");
    const auto fromState = render ({ "--state", path ("pulse.state") }, "state-out.wav");
    const auto builtIn = render ({}, "built-in.wav");

    // Alike to within the 24-bit steps the files and the saved state store.
    const auto largestDifference = [] (const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t to)
    {
        // Renders of different lengths start at 1.0, so they always fail a bound such as 1.0e-5.
        float largest = a.size() == b.size() ? 0.0f : 1.0f;
        // Only the overlap of the window and both renders is compared.
        for (auto i = from; i < std::min ({ to, a.size(), b.size() }); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));
        return largest;
    };

    ASSERT_FALSE (fromHalf.empty());
    const auto all = fromHalf.size();
    // Two bars × four beats give eight separate onsets.
    EXPECT_EQ (findOnsets (fromHalf).size(), 8u);
    EXPECT_LT (largestDifference (fromHalf, fromState, 0, all), 1.0e-5f);
    EXPECT_LT (largestDifference (fromHalf, fromTenth, 0, all), 1.0e-5f);
    // The built-in sounds differ clearly from the pulse, so the close matches above cannot come
    // from every render falling back to built-in sounds.
    EXPECT_GT (largestDifference (fromHalf, builtIn, 0, all), 0.1f);

    // One role alone: the accent of beat 1 plays the file, beat 2 its built-in normal sound.
    const auto accentOnly = render ({ "--accent-sample", path ("half.wav") }, "accent-out.wav");
    // One beat at the default 120 BPM and 48000 Hz is 0.5 s, or 24000 samples.
    const size_t beat = 24000;
    // The first beat, an accent, plays the imported file; the second beat, a normal click, must
    // match the built-in render and differ from the pulse.
    EXPECT_LT (largestDifference (accentOnly, fromHalf, 0, beat), 1.0e-5f);
    EXPECT_LT (largestDifference (accentOnly, builtIn, beat, 2 * beat), 1.0e-5f);
    EXPECT_GT (largestDifference (accentOnly, fromHalf, beat, 2 * beat), 0.1f);
}

//==============================================================================
TEST_F (RenderFirstHour, countInBarsAreNumberedAsADawNumbersTheBarsBeforeBarOne)
{
    // Two count-in bars plus one bar of 2/4, with a two-colour pattern, give six clicks.
    const auto run = runRenderer ({ "--count-in", "2", "--signature", "2/4", "--pattern", "orange green", "--bars", "1", "--list-clicks" },
                                  juce::ChildProcess::wantStdOut);
    ASSERT_EQ (run.exitCode, 0);

    juce::StringArray bars;
    // The header row starts with "bar". Each click is reduced to its bar and the whole part of its
    // beat, so "1,2.000,..." becomes "1:2".
    for (const auto& row : juce::StringArray::fromLines (run.output.trim()))
        if (row.isNotEmpty() && ! row.startsWith ("bar"))
            bars.add (row.upToFirstOccurrenceOf (",", false, false) + ":" + row.fromFirstOccurrenceOf (",", false, false).upToFirstOccurrenceOf (".", false, false));

    // Count-in bars are numbered -1 and 0, so the first bar asked for is bar 1.
    EXPECT_EQ (bars.joinIntoString (" "), "-1:1 -1:2 0:1 0:2 1:1 1:2");
}

//==============================================================================
/** The README's renderer section, read as a user reads it. */
juce::String readReadme()
{
    // README.md lives two folders above the fixtures folder. If it is missing, the string is empty
    // and the following assertion fails.
    return juce::File (TANDREL_TEST_FIXTURES_DIR).getParentDirectory().getParentDirectory().getChildFile ("README.md").loadFileAsString();
}

TEST_F (RenderFirstHour, theReadmesSoundAndPresetNumbersAreThoseTheProgramLists)
{
    const auto readme = readReadme();
    ASSERT_TRUE (readme.contains ("tandrel-render"));

    // "`Cowbell`, `cowbell` and `7` are one sound": the name, the id and the number of one line of --list-sounds.
    const auto sentence = readme.upToFirstOccurrenceOf (" are one sound", false, false).fromLastOccurrenceOf ("(", false, false);
    juce::StringArray words;
    // Splitting on backticks leaves five pieces once empty tokens are removed, as the next
    // assertion spells out.
    words.addTokens (sentence, "`", "");
    words.removeEmptyStrings();
    ASSERT_EQ (words.size(), 5) << sentence;   // name, ", ", id, " and ", number

    const auto sounds = runRenderer ({ "--list-sounds" }, juce::ChildProcess::wantStdOut);
    // The number doubles as a 1-based line index into --list-sounds, so that output is expected to
    // have no header line.
    const auto line = juce::StringArray::fromLines (sounds.output)[words[4].getIntValue() - 1];
    EXPECT_EQ (line.trim().upToFirstOccurrenceOf (" ", false, false), words[4]) << line;
    // The id must appear with two spaces before it and one after, and the line must end with the
    // name.
    EXPECT_TRUE (line.contains ("  " + words[2] + " ")) << line;
    EXPECT_TRUE (line.trimEnd().endsWith (words[0])) << line;

    // "by name or number 1–12": as many presets as --list-presets names.
    const auto presetRange = readme.fromFirstOccurrenceOf ("`--preset` by name or number 1", false, false).upToFirstOccurrenceOf (",", false, false);
    const auto presets = runRenderer ({ "--list-presets" }, juce::ChildProcess::wantStdOut);
    // The number after the separator must equal the number of lines --list-presets prints.
    EXPECT_EQ (presetRange.fromFirstOccurrenceOf (juce::String::fromUTF8 ("\xe2\x80\x93"), false, false).getIntValue(),
               juce::StringArray::fromLines (presets.output.trim()).size()) << presetRange;
}
} // namespace
