#include "ui/standalone/StateFileDialogs.h"

#include "engine/plugin/ClickTrackProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The Standalone's Save and Load of its settings: the dialogs suggest a real file in a folder that
// exists, and a save always ends in .tandrelstate without replacing a file unasked.

using tandrel::ui::StateFileDialogs;

namespace
{
    /** A home folder of its own in the build tree for the test's length, with or without Documents.
        Each test has its own: ctest runs the tests of this file side by side. */
    struct ScratchHome
    {
        explicit ScratchHome (bool withDocuments)
        {
            folder.deleteRecursively();
            folder.createDirectory();

            if (withDocuments)
                folder.getChildFile ("Documents").createDirectory();

            previous = juce::SystemStats::getEnvironmentVariable ("HOME", {});
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~ScratchHome()
        {
            ::setenv ("HOME", previous.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        juce::File folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                                .getParentDirectory()
                                .getChildFile ("test-state-file-home-" + juce::String (testing::UnitTest::GetInstance()->current_test_info()->name()));
        juce::String previous;
    };

    /** The dialogs with every dialog answered by the test. */
    struct Dialogs
    {
        Dialogs() : dialogs (processor, &properties)
        {
            dialogs.chooseFile = [this] (const StateFileDialogs::Request& request, std::function<void (const juce::File&)> done)
            {
                requests.push_back (request);
                done (answer);
            };
            dialogs.confirm = [this] (const juce::String& question, std::function<void (bool)> done)
            {
                questions.add (question);
                done (replace);
            };
            dialogs.warn = [this] (const juce::String&, const juce::String& message) { warnings.add (message); };
        }

        ClickTrackProcessor processor;
        juce::PropertySet properties;
        StateFileDialogs dialogs;
        std::vector<StateFileDialogs::Request> requests;
        juce::File answer;
        bool replace = false;
        juce::StringArray questions, warnings;
    };
}

TEST (StateFileDialogs, aSaveAlwaysEndsInTheSuffix)
{
    struct Case { const char* chosen; const char* written; };
    const Case cases[] {
        { "/tmp/groove", "/tmp/groove.tandrelstate" },
        { "/tmp/groove.tandrelstate", "/tmp/groove.tandrelstate" },
        { "/tmp/take 2.1", "/tmp/take 2.1.tandrelstate" },
        { "/tmp/groove.TANDRELSTATE", "/tmp/groove.TANDRELSTATE" },
        { "/tmp/groove.txt", "/tmp/groove.txt.tandrelstate" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateFileDialogs::withStateSuffix (juce::File (c.chosen)).getFullPathName(), juce::String (c.written)) << c.chosen;
}

TEST (StateFileDialogs, theDialogsSuggestARealFileInAFolderThatExists)
{
    for (const auto withDocuments : { true, false })
    {
        SCOPED_TRACE (withDocuments);
        ScratchHome home (withDocuments);
        Dialogs d;
        const auto folder = withDocuments ? home.folder.getChildFile ("Documents") : home.folder;

        d.dialogs.askToSave();
        d.dialogs.askToLoad();
        ASSERT_EQ (d.requests.size(), 2u);
        EXPECT_EQ (d.requests[0].suggested, folder.getChildFile ("Tandrel.tandrelstate"));
        EXPECT_TRUE (d.requests[0].saving);
        EXPECT_EQ (d.requests[1].suggested, folder);
        EXPECT_TRUE (d.requests[1].suggested.isDirectory());
        EXPECT_EQ (d.requests[1].patterns, "*.tandrelstate");
    }
}

TEST (StateFileDialogs, savesUnderTheSuffixAsksBeforeReplacingAndLoadsBack)
{
    ScratchHome home (true);
    Dialogs d;
    const auto documents = home.folder.getChildFile ("Documents");
    d.processor.getSettings().setPitchSemitones (1, 5.0f);

    // Typed without the suffix: it is added, and the next dialogs suggest that file.
    d.answer = documents.getChildFile ("groove");
    d.dialogs.askToSave();
    const auto saved = documents.getChildFile ("groove.tandrelstate");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (documents.getChildFile ("groove").exists());
    EXPECT_EQ (d.dialogs.suggestedSaveFile(), saved);
    EXPECT_EQ (d.dialogs.suggestedLoadFile(), saved);
    EXPECT_TRUE (d.questions.isEmpty());

    // The same name again: the dialog could not know the suffixed file exists, so it is asked here.
    d.processor.getSettings().setPitchSemitones (1, -3.0f);
    d.dialogs.askToSave();
    ASSERT_EQ (d.questions.size(), 1);
    EXPECT_TRUE (d.questions[0].contains ("groove.tandrelstate"));
    d.replace = true;
    d.dialogs.askToSave();
    EXPECT_EQ (d.questions.size(), 2);

    // Loading it back gives the state it was saved with last.
    d.processor.getSettings().setPitchSemitones (1, 0.0f);
    d.answer = saved;
    d.dialogs.askToLoad();
    EXPECT_FLOAT_EQ (d.processor.getSettings().getPitchSemitones (1), -3.0f);

    // A file that cannot be read is said so, by name; the state stays.
    d.answer = documents.getChildFile ("missing.tandrelstate");
    d.dialogs.askToLoad();
    ASSERT_EQ (d.warnings.size(), 1);
    EXPECT_TRUE (d.warnings[0].contains ("missing.tandrelstate"));
    EXPECT_FLOAT_EQ (d.processor.getSettings().getPitchSemitones (1), -3.0f);
}
