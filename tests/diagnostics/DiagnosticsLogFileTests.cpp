/*
 * Tests how the diagnostics log behaves on disk. Each test builds log files of exact sizes with
 * fillLog, then either drives a DiagnosticsRecorder or calls DiagnosticsLogFile's static
 * functions, and reads the files back. Rotation moves the current file to ".1" and shifts each
 * numbered file up by one. The other tests cover records lost to blocked folders and retried
 * later, how the log folder is resolved from the environment, and whether lines stay whole while
 * several threads write at once.
 */
#include "DiagnosticsTestSupport.h"

#include <thread>

using namespace tandrel;
using namespace tandrel::test;

namespace
{
    // Example: suffix 2 names "<fileName>.2" in the given folder.
    juce::File numbered (const juce::File& folder, int suffix)
    {
        return folder.getChildFile (juce::String (DiagnosticsLogFile::fileName) + "." + juce::String (suffix));
    }

    /** A log file of exactly the given size: a marker line, then padding lines. */
    void fillLog (const juce::File& file, const juce::String& marker, juce::int64 size)
    {
        // Example, size 10 with marker "current": the 8 characters of "current\n" leave no room
        // for padding, so 10 - 8 - 1 = 1 "y" and a newline make 10 bytes.
        juce::String text = marker + "\n";
        const juce::String padding = juce::String::repeatedString ("x", 1023) + "\n";

        while (text.length() + padding.length() < (int) size)
            text << padding;

        text << juce::String::repeatedString ("y", (int) size - text.length() - 1) << "\n";
        // Written as 8-bit text with no byte-order mark and with the newlines left unconverted, so
        // the character count is the file size, which the next line checks.
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        ASSERT_EQ (file.getSize(), size);
    }

    juce::String firstLineOf (const juce::File& file)
    {
        return juce::StringArray::fromLines (file.loadFileAsString())[0];
    }
} // namespace

//==============================================================================
TEST (DiagnosticsLogFile, aFullLogRotatesIntoNumberedFilesAndDropsTheOldest)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    ASSERT_TRUE (folder.folder.createDirectory());
    // A log exactly at the limit already counts as full, so the next record rotates it first.
    fillLog (folder.getLogFile(), "current", DiagnosticsLogFile::maxLogFileBytes);

    for (int suffix = 1; suffix <= 4; ++suffix)
        fillLog (numbered (folder.folder, suffix), "old " + juce::String (suffix), 100);

    recorder.flushSnapshot ("heartbeat");

    EXPECT_EQ (folder.readEvents(), juce::StringArray ("heartbeat")) << "the new file holds only the new record";
    EXPECT_EQ (firstLineOf (numbered (folder.folder, 1)), "current");
    EXPECT_EQ (numbered (folder.folder, 1).getSize(), DiagnosticsLogFile::maxLogFileBytes);
    EXPECT_EQ (firstLineOf (numbered (folder.folder, 2)), "old 1");
    EXPECT_EQ (firstLineOf (numbered (folder.folder, 3)), "old 2");
    EXPECT_EQ (firstLineOf (numbered (folder.folder, 4)), "old 3");
    EXPECT_FALSE (numbered (folder.folder, 5).exists()) << "\"old 4\" was the oldest and is gone";
    // The new log plus ".1" to ".4": five files in all.
    EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 5);
}

TEST (DiagnosticsLogFile, aLogJustBelowTheLimitIsAppendedTo)
{
    TemporaryLogFolder folder;
    ManualClock clock;
    auto processor = createBareProcessor();
    DiagnosticsRecorder recorder (processor->getObservedSettings(), clock);

    ASSERT_TRUE (folder.folder.createDirectory());
    // One byte below the limit is not full, so the record is appended and no rotation happens.
    fillLog (folder.getLogFile(), "earlier", DiagnosticsLogFile::maxLogFileBytes - 1);

    recorder.flushSnapshot ("heartbeat");

    EXPECT_FALSE (numbered (folder.folder, 1).exists());
    const auto lines = juce::StringArray::fromLines (folder.getLogFile().loadFileAsString().trimEnd());
    EXPECT_EQ (lines[0], "earlier");
    EXPECT_EQ (juce::JSON::parse (lines[lines.size() - 1])["event"].toString(), "heartbeat");
    // The size is checked before a record is written, so the file can pass the limit by that one
    // record.
    EXPECT_GT (folder.getLogFile().getSize(), DiagnosticsLogFile::maxLogFileBytes) << "one record may pass the limit";
}

TEST (DiagnosticsLogFile, rotationKeepsAtMostTheConfiguredNumberOfFiles)
{
    for (const int maxFiles : { 1, 2, 3, 5 })
    {
        SCOPED_TRACE (maxFiles);
        TemporaryLogFolder folder;
        ASSERT_TRUE (folder.folder.createDirectory());
        // rotate() is called directly below, so the file sizes play no part here.
        fillLog (folder.getLogFile(), "current", 10);

        for (int suffix = 1; suffix < maxFiles; ++suffix)
            fillLog (numbered (folder.folder, suffix), "old " + juce::String (suffix), 10);

        DiagnosticsLogFile::rotate (folder.folder, maxFiles);

        // The current file moves to ".1", every older one up by one, the oldest is dropped.
        EXPECT_FALSE (folder.getLogFile().exists());
        // Example, maxFiles 3: current, ".1" and ".2" become ".1" = current and ".2" = old 1, and
        // old 2 is dropped. With maxFiles 1 the current file is removed outright and nothing
        // remains.
        EXPECT_EQ (folder.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), maxFiles - 1);

        for (int suffix = 1; suffix < maxFiles; ++suffix)
            EXPECT_EQ (firstLineOf (numbered (folder.folder, suffix)), suffix == 1 ? "current" : "old " + juce::String (suffix - 1));
    }
}

TEST (DiagnosticsLogFile, unusableFoldersDropRecordsSilentlyAndTheNextRecordTriesAgain)
{
    struct Case
    {
        const char* name;
        /** Makes the log folder unusable; returns what to remove to make it usable again. */
        std::function<juce::File (const juce::File& logFolder)> block;
    };

    // Each case blocks a different step: writing inside the folder, creating the folder, and
    // opening the log file.
    const Case cases[] {
        { "the folder path is a file",
          [] (const juce::File& logFolder) { logFolder.getParentDirectory().createDirectory();
                                             logFolder.replaceWithText ("in the way");
                                             return logFolder; } },
        { "the folder's parent is a file",
          [] (const juce::File& logFolder) { logFolder.getParentDirectory().replaceWithText ("in the way");
                                             return logFolder.getParentDirectory(); } },
        { "the log file name is taken by a folder",
          [] (const juce::File& logFolder) { logFolder.getChildFile (DiagnosticsLogFile::fileName).createDirectory();
                                             return logFolder.getChildFile (DiagnosticsLogFile::fileName); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A unique path that does not yet exist; it is turned into the folder under which each
        // case builds its obstacle.
        const auto root = juce::File::createTempFile ("tandrel-unusable");
        ASSERT_TRUE (root.createDirectory());
        const auto logFolder = root.getChildFile ("outer").getChildFile ("Tandrel");

        const auto obstacle = c.block (logFolder);
        // Set after the obstacle is in place and before the recorder is built.
        ScopedEnvironmentVariable environment (DiagnosticsLogFile::directoryEnvironmentVariable, logFolder.getFullPathName());
        ManualClock clock;
        auto processor = createBareProcessor();
        auto recorder = std::make_unique<DiagnosticsRecorder> (processor->getObservedSettings(), clock);

        recorder->timerCallback();                        // "created": lost
        recorder->countRelease();
        recorder->timerCallback();                        // "state_transition": lost
        EXPECT_FALSE (logFolder.getChildFile (DiagnosticsLogFile::fileName).existsAsFile());

        // In the second case this removes "outer" as well, so the "destroyed" record can only land
        // if the writer recreates the missing folders.
        ASSERT_TRUE (obstacle.deleteRecursively());
        recorder.reset();                                 // "destroyed" finds the way clear

        const auto records = TemporaryLogFolder::readRecordsFrom (logFolder.getChildFile (DiagnosticsLogFile::fileName));
        ASSERT_EQ (records.size(), 1);
        EXPECT_EQ (records[0]["event"].toString(), "destroyed");
        // The count from countRelease survives the lost records and shows up in the next one
        // written.
        EXPECT_EQ ((int) records[0]["release_resources_count"], 1);

        root.deleteRecursively();
    }
}

//==============================================================================
TEST (DiagnosticsLogFile, theEnvironmentVariableMovesTheFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    struct Case { const char* value; juce::File expected; };

    // An absolute path is used as given, "~" alone and a "~/" prefix are expanded to the home
    // folder, and a relative path is resolved against the working directory.
    const Case cases[] {
        { "/var/tmp/tandrel-logs", juce::File ("/var/tmp/tandrel-logs") },
        { "~", home },
        { "~/support/logs", home.getChildFile ("support/logs") },
        { "relative/logs", cwd.getChildFile ("relative/logs") },
    };

    for (const auto& c : cases)
    {
        ScopedEnvironmentVariable environment (DiagnosticsLogFile::directoryEnvironmentVariable, c.value);
        EXPECT_EQ (DiagnosticsLogFile::resolveLogDirectory(), c.expected) << c.value;
    }
}

TEST (DiagnosticsLogFile, anEmptyVariableMeansTheDefaultFolder)
{
    // An empty value is treated like an unset one.
    ScopedEnvironmentVariable environment (DiagnosticsLogFile::directoryEnvironmentVariable, "");
    EXPECT_EQ (DiagnosticsLogFile::resolveLogDirectory(), DiagnosticsLogFile::getDefaultLogDirectory());
    EXPECT_EQ (DiagnosticsLogFile::getDefaultLogDirectory().getFileName(), "Tandrel");
}

#if JUCE_LINUX
TEST (DiagnosticsLogFile, onLinuxTheDefaultFolderIsTheXdgStateFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    struct Case { const char* stateHome; juce::File expected; };

    // An absolute XDG_STATE_HOME gets "Tandrel" appended; an empty or relative one falls back to
    // ".local/state" under the home folder.
    const Case cases[] {
        { "/srv/state", juce::File ("/srv/state/Tandrel") },
        { "", home.getChildFile (".local/state/Tandrel") },
        { "relative/state", home.getChildFile (".local/state/Tandrel") },   // not absolute: ignored
    };

    for (const auto& c : cases)
    {
        ScopedEnvironmentVariable environment ("XDG_STATE_HOME", c.stateHome);
        EXPECT_EQ (DiagnosticsLogFile::getDefaultLogDirectory(), c.expected) << c.stateHome;
    }
}
#endif

//==============================================================================
TEST (DiagnosticsLogFile, concurrentWritersNeverInterleaveWithinALine)
{
    // Three recorders write to the same log folder from their own threads while a fourth thread
    // records audio blocks into the first instance.
    TemporaryLogFolder folder;
    ManualClock clock;
    auto first = createRecordedProcessor (clock);
    auto second = createRecordedProcessor (clock);
    auto flooderProcessor = createBareProcessor();
    DiagnosticsRecorder flooder (flooderProcessor->getObservedSettings(), clock);

    constexpr int recordsPerWriter = 250;
    std::atomic<bool> go { false };
    std::atomic<bool> writersDone { false };

    const auto writeRecords = [&] (DiagnosticsRecorder& recorder, const char* event)
    {
        while (! go) std::this_thread::yield();

        for (int i = 0; i < recordsPerWriter; ++i)
            recorder.flushSnapshot (event);
    };

    // Each instance's own "message thread", a third thread flooding, and an audio thread
    // storing blocks into the first instance while its records are built.
    std::thread firstWriter (writeRecords, std::ref (recorderOf (*first)), "heartbeat");
    std::thread secondWriter (writeRecords, std::ref (recorderOf (*second)), "state_transition");
    std::thread flood (writeRecords, std::ref (flooder), "flood");
    std::thread audio ([&]
    {
        auto facts = BlockFacts::rendering();

        while (! writersDone)
        {
            facts.transport.ppqPosition += 0.01;
            facts.recordInto (recorderOf (*first), clock.counterMs);
        }
    });

    go = true;
    firstWriter.join();
    secondWriter.join();
    flood.join();
    // Set only after the writers have joined, so the audio thread runs for the whole time they
    // write.
    writersDone = true;
    audio.join();

    // The three writers wrote well over 1 MiB in all: the log rotated on the way.
    EXPECT_TRUE (numbered (folder.folder, 1).existsAsFile());
    juce::StringArray events;

    // Read from oldest to newest; the exact total checked below shows that every record landed in
    // these four files.
    for (const auto& file : { numbered (folder.folder, 3), numbered (folder.folder, 2), numbered (folder.folder, 1), folder.getLogFile() })
    {
        const auto text = file.loadFileAsString();
        // A file cut short in the middle of a record would not end with a newline.
        EXPECT_TRUE (text.isEmpty() || text.endsWithChar ('\n')) << file.getFileName();

        // Every line parses as one whole record (checked while reading).
        for (const auto& record : TemporaryLogFolder::readRecordsFrom (file))
            events.add (record["event"].toString());
    }

    for (const auto* event : { "heartbeat", "state_transition", "flood" })
    {
        // removeString drops every occurrence, so the drop in size is how many times that event
        // appears.
        juce::StringArray others (events);
        others.removeString (event);
        EXPECT_EQ (events.size() - others.size(), recordsPerWriter) << event;
    }

    EXPECT_EQ (events.size(), 3 * recordsPerWriter);
}
