/*
 * Runs tandrel-render against a temporary folder and checks its exit status, its messages and the
 * files it writes. Each test runs the program once per case. Bad arguments and broken tempo maps
 * must end with status 2 and a sentence, with no output file left. Existing files must survive
 * unless --force is given, the help and lists must name the options, and WAV and FLAC files must
 * carry clicks on the beats at the requested depth and rate. The fixture owns the folder for the
 * life of each test.
 */
#include "ImpulseClicks.h"
#include "MidiTempoMapFixtures.h"
#include "RenderProgram.h"

#include <gtest/gtest.h>

#include <functional>

// The tandrel-render program as a user runs it: its exit status, its messages, its files.

namespace
{
using tandrel::rendertesting::runRenderer;

class RenderCommand : public testing::Test
{
protected:
    // createTempFile names a file that does not exist yet. The constructor makes that path a
    // directory, and the destructor removes it with everything inside.
    juce::File folder = juce::File::createTempFile ("tandrel-render-tests");

    RenderCommand() { folder.createDirectory(); }
    ~RenderCommand() override { folder.deleteRecursively(); }

    juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }
};

struct BadArguments
{
    juce::StringArray arguments;
    const char* message;
};

TEST_F (RenderCommand, refusesBadArgumentsWithASentenceAndStatusTwo)
{
    const auto out = path ("out.wav");
    // "--tempo-change 9:140" with no --bars is refused with the same "last bar (8)" sentence as
    // with --bars 8, so the test expects 8 bars by default.
    const BadArguments cases[] {
        { { "--tempo", "0", out },                      "--tempo takes a tempo from 20 to 400 BPM, not \"0\"." },
        { { "--tempo", "fast", out },                   "--tempo takes a tempo from 20 to 400 BPM, not \"fast\"." },
        { { "--signature", "17/4", out },               "--signature takes beats per bar (1 to 16)" },
        { { "--signature", "4/5", out },                "--signature takes beats per bar (1 to 16)" },
        { { "--bars", "0", out },                       "--bars takes a number of bars from 1 to 10000" },
        { { "--preset", "Polka", out },                 "There is no factory preset \"Polka\"" },
        { { "--preset", "13", out },                    "There is no factory preset \"13\"" },
        { { "--pattern", "orange,purple", "--signature", "1/4", out }, "\"purple\" in --pattern is not a sound" },
        { { "--pattern", "orange green", out },         "The pattern has 2 beats, but a bar of 4/4 has 4." },
        { { "--pocket", "150", out },                   "--pocket takes an offset from -100 to 100 ms" },
        { { "--accent-sound", "kazoo", out },           "There is no built-in sound \"kazoo\"" },
        { { "--bit-depth", "20", out },                 "--bit-depth takes 16, 24 or 32" },
        { { "--bit-depth", "32", path ("out.flac") },   "FLAC files are 16 or 24 bit" },
        { { "--tempo-change", "9:140", "--bars", "8", out }, "The tempo change at bar 9 lies after the last bar (8)." },
        { { "--tempo-change", "9:140", out },           "The tempo change at bar 9 lies after the last bar (8)." },
        { { "--meter-change", "5:3/4", "--seconds", "8", out }, "The meter change at bar 5 lies after the end of the track (8 s)." },
        { { "--tempo-change", "0:140", out },           "--tempo-change takes BAR:BPM, a bar from 1 on" },
        { { "--tempo-change", "3:0", out },             "--tempo-change takes BAR:BPM, a bar from 1 on and a tempo from 20 to 400" },
        { { "--tempo-change", "3:90", "--tempo-change", "3:100", out }, "There are two tempo changes at bar 3." },
        { { "--meter-change", "3:4/0", out },           "--meter-change takes BAR:N/D" },
        { { "--meter-change", "3:4/6", out },           "--meter-change takes BAR:N/D" },
        { { "--meter-change", "3:0/4", out },           "--meter-change takes BAR:N/D" },
        { { "--meter-change", "3:65/8", out },          "--meter-change takes BAR:N/D, a bar from 1 on, 1 to 64 beats" },
        { { "--tempo-map", path ("missing.mid"), out }, "The tempo map \"" },
        { { "--tempo-map", path ("song.mid"), "--tempo", "100", out }, "A --tempo-map holds the song's tempo and meter" },
        { { "--state", path ("missing.state"), out }, "does not exist" },
        { { "--preset", "1", "--state", path ("missing.state"), out }, "does not exist" },
        { { "--tempo" },                                            "--tempo needs a value" },
        { { "--swing=10" },                                         "No output file" },
        { { "--wobble", "3", out },                     "Unknown option \"--wobble\"" },
        { { path ("out.mp3") },                         "must end in .wav or .flac" },
        { { path ("no-such-folder/out.wav") },          "does not exist" },
    };

    // song.mid exists, so the case combining --tempo-map with --tempo fails on the conflict rather
    // than on a missing file. missing.mid covers the missing case.
    tandrel::rendertesting::writeMidiSong (folder.getChildFile ("song.mid"), { { tandrel::rendertesting::noteAt (0) } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runRenderer (c.arguments);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // No refused case may leave out.wav behind, even those whose output is some other path.
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
}

TEST_F (RenderCommand, neverOverwritesAFileUnlessForced)
{
    const auto out = folder.getChildFile ("click.wav");
    out.replaceWithText ("a take the user wants to keep");

    const auto refused = runRenderer ({ "--bars", "1", out.getFullPathName() });
    EXPECT_EQ (refused.exitCode, 2);
    EXPECT_TRUE (refused.output.contains ("already exists; add --force to replace it")) << refused.output;
    // The content is checked, not just the file's presence, so a run that replaced the file would
    // fail here.
    EXPECT_EQ (out.loadFileAsString(), "a take the user wants to keep");

    const auto forced = runRenderer ({ "--bars", "1", "--force", out.getFullPathName() });
    EXPECT_EQ (forced.exitCode, 0) << forced.output;
    // The summary reports the defaults: 1 bar, 4/4, 120 BPM and no count-in.
    EXPECT_TRUE (forced.output.contains ("Wrote 1 bar in 4/4 at 120 BPM without a count-in: 2.50 s, ")) << forced.output;
    EXPECT_TRUE (forced.output.contains (", to " + out.getFullPathName())) << forced.output;
    EXPECT_NE (out.loadFileAsString(), "a take the user wants to keep");
}

TEST_F (RenderCommand, helpAndListsDocumentTheOptions)
{
    const auto help = runRenderer ({ "--help" });
    EXPECT_EQ (help.exitCode, 0);

    for (const auto* option : { "--tempo", "--tempo-change", "--meter-change", "--tempo-map", "--print-map", "--signature", "--bars", "--seconds", "--count-in", "--preset",
                                "--state", "--pattern", "--swing", "--pocket", "--double-time", "--accent-sound",
                                "--ghost-volume", "--master", "--hi-cut", "--sample-rate", "--bit-depth", "--force" })
        EXPECT_TRUE (help.output.contains (option)) << option;

    // Ranges in the help come from the same table as the checks.
    EXPECT_TRUE (help.output.contains ("--tempo BPM          tempo, 20 to 400 BPM (default 120)")) << help.output;
    // The help wraps a long description onto an indented second line, so the pocket entry is
    // matched in two pieces.
    EXPECT_TRUE (help.output.contains ("--pocket MS          pocket: every click earlier (negative) or later than the beat, -100 to\n")) << help.output;
    EXPECT_TRUE (help.output.contains ("                           100 ms; a negative pocket")) << help.output;

    const auto presets = runRenderer ({ "--list-presets" });
    EXPECT_TRUE (presets.output.contains ("12  Blue Ghost Parade"));
    const auto sounds = runRenderer ({ "--list-sounds" });
    // The sound list must be exactly 22 lines after trimming.
    EXPECT_EQ (juce::StringArray::fromLines (sounds.output.trim()).size(), 22);
}

struct FileCase
{
    const char* fileName;
    const char* bitDepth;
    const char* sampleRate;
    int expectedBits;
};

TEST_F (RenderCommand, writesWavAndFlacFilesWhoseClicksSitOnTheBeats)
{
    // One state is shared by all three cases and removed with the TemporaryFile.
    juce::TemporaryFile state (".state");
    tandrel::rendertesting::writeImpulseState (state.getFile(), 0);

    const FileCase cases[] {
        { "click16.wav", "16", "44100", 16 },
        { "click24.flac", "24", "48000", 24 },
        { "click32.wav", "32", "96000", 32 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto out = folder.getChildFile (c.fileName);
        const auto run = runRenderer ({ "--state", state.getFile().getFullPathName(), "--pattern", "orange green green",
                                        "--signature", "3/4", "--tempo", "90", "--bars", "2", "--tail", "0",
                                        "--bit-depth", c.bitDepth, "--sample-rate", c.sampleRate, "--quiet",
                                        out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.isEmpty()) << run.output;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (out));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ ((int) reader->bitsPerSample, c.expectedBits);
        EXPECT_EQ (reader->numChannels, 2u);

        const auto rate = reader->sampleRate;
        EXPECT_EQ (rate, juce::String (c.sampleRate).getDoubleValue());
        // Two bars of 3/4 are 6 beats of 60/90 s each, and with --tail 0 the file holds exactly
        // those beats. At 44100 Hz that is 6 × 0.6667 × 44100 = 176400 samples.
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) (6 * 60.0 / 90.0 * rate));

        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        const std::vector<float> left (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
        const auto onsets = tandrel::rendertesting::findOnsets (left);

        // Six clicks, one on each beat of the two bars.
        ASSERT_EQ (onsets.size(), 6u);
        // Beat n is expected at floor(n × 60/90 × rate). The 1e-6 stops a product such as 3 ×
        // 60/90 × 44100 = 88200 from flooring to 88199 when it comes out just below in floating
        // point. The tolerance of one sample allows for the onset detector.
        for (size_t beat = 0; beat < 6; ++beat)
            EXPECT_NEAR ((double) onsets[beat], std::floor ((double) beat * 60.0 / 90.0 * rate + 1.0e-6), 1.0) << beat;

        // Both channels carry the click.
        EXPECT_GT (audio.getMagnitude (1, 0, audio.getNumSamples()), 0.1f);
    }

    // Nothing but the three files: no temporary left behind.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
}
struct BadSong
{
    const char* name;
    std::function<void (const juce::File&)> write;
    const char* message;
};

TEST_F (RenderCommand, refusesABrokenTempoMapWithASentenceAndStatusTwo)
{
    using namespace tandrel::rendertesting;

    // Writes a file at 960 ticks per quarter with one track holding only the given raw message,
    // placed at tick 960.
    const auto writeMeta = [] (const juce::File& file, std::initializer_list<juce::uint8> bytes)
    {
        juce::MidiMessageSequence track;
        const std::vector<juce::uint8> data (bytes);
        track.addEvent (juce::MidiMessage (data.data(), (int) data.size(), 960.0));
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (960);
        midi.addTrack (track);
        juce::FileOutputStream stream (file);
        midi.writeTo (stream, 0);
    };

    // The meta bytes follow the standard MIDI file format. FF 51 03 is a tempo event with a
    // three-byte microseconds-per-quarter value, here zero. FF 58 04 is a time signature whose
    // first data byte is the numerator and whose second is the power of two of the denominator, so
    // 0 gives zero beats and 8 gives 1/256.
    const BadSong cases[] {
        { "text", [] (const juce::File& file) { file.replaceWithText ("Verse, chorus, verse"); }, "\"song.mid\" is not a MIDI file." },
        { "truncated", [] (const juce::File& file)
          {
              writeMidiSong (file, { { tempoAt (0, 120), tempoAt (8, 140), noteAt (30) } });
              juce::MemoryBlock data;
              file.loadFileAsData (data);
              // Drops the last 6 bytes, so the file ends before the data it declares.
              file.replaceWithData (data.getData(), data.getSize() - 6);
          }, "\"song.mid\" is a truncated or damaged MIDI file." },
        { "tempo of zero", [&] (const juce::File& file) { writeMeta (file, { 0xff, 0x51, 0x03, 0, 0, 0 }); }, "sets a tempo of zero at quarter note 1." },
        { "meter of zero beats", [&] (const juce::File& file) { writeMeta (file, { 0xff, 0x58, 0x04, 0, 2, 24, 8 }); }, "sets a meter of zero beats" },
        { "note value 1/256", [&] (const juce::File& file) { writeMeta (file, { 0xff, 0x58, 0x04, 4, 8, 24, 8 }); }, "finer than a 64th" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto song = folder.getChildFile ("song.mid");
        // Deleting first makes every case start without the previous case's file, whichever way
        // its write function writes.
        song.deleteFile();
        c.write (song);

        const auto run = runRenderer ({ "--tempo-map", song.getFullPathName(), path ("out.wav") });
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
        // The refusal is exactly one line.
        EXPECT_EQ (juce::StringArray::fromLines (run.output.trim()).size(), 1) << run.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
    }
}

TEST_F (RenderCommand, printsTheMapOfASongWithLongMetersAndRendersItWithoutAWarning)
{
    using namespace tandrel::rendertesting;
    const auto song = writeMidiSong (folder.getChildFile ("song.mid"),
                                     { { meterAt (0, 4, 4), tempoAt (0, 120) },
                                       { tempoAt (8, 90), meterAt (12, 7, 8), tempoAt (13, 140), meterAt (19, 4, 4), meterAt (23, 9, 8), noteAt (30) } });

    const auto run = runRenderer ({ "--tempo-map", song.getFullPathName(), "--print-map" });
    EXPECT_EQ (run.exitCode, 0) << run.output;

    // 4/4 at 120 for bars 1-2 (4 s), 90 from bar 3 (2.667 s a bar), 7/8 from bar 4 with 140 from
    // its third beat, 4/4 from bar 6 and 9/8 from bar 7; the song ends after bar 8.
    const juce::String expectedTable =
        "  Bar   Beat   Time (s)    Tempo  Meter\n"
        "    1      1      0.000   120.00  4/4\n"
        "    3      1      4.000    90.00  4/4\n"
        "    4      1      6.667    90.00  7/8\n"
        "    4      3      7.333   140.00  7/8\n"
        "    6      1      9.905   140.00  4/4\n"
        "    7      1     11.619   140.00  9/8\n"
        "  end            15.476\n";
    // 7/8 bars last 3.5 quarters, so bar 4 spans quarters 12 to 15.5, bar 5 spans 15.5 to 19, and
    // bar 6 starts at 19 with the 4/4 meter. Bar 4's third beat is two eighths, one quarter at 90,
    // after 6.667 s, which gives 7.333. Six quarters at 140 reach 9.905 and four more reach
    // 11.619. The song ends after bar 8 at quarter 32, nine quarters later: 15.476.
    EXPECT_TRUE (run.output.contains (expectedTable)) << run.output;

    // The plug-in plays 7/8 and 9/8 beat for beat: nothing to warn about.
    EXPECT_EQ (run.output.trim(), expectedTable.trim()) << run.output;

    const auto rendered = runRenderer ({ "--tempo-map", song.getFullPathName(), "--quiet", path ("song.wav") });
    EXPECT_EQ (rendered.exitCode, 0) << rendered.output;
    // Rendering the same song prints nothing either, so no warning appears at render time.
    EXPECT_TRUE (rendered.output.trim().isEmpty()) << rendered.output;
}
} // namespace
