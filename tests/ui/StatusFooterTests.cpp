/*
 * Checks StatusFooter's text, tooltips, visibility and layout for each update status, the actions
 * its buttons call, the editor passing the checker's published state to the footer, and the
 * address filter for the downloads page. The footer pulls its state through the readUpdateSnapshot
 * callback when refreshUpdateStatus runs. The editor test instead goes through EditorWorld and
 * refreshHostStateDisplay.
 */
#include "ui/EditorTestSupport.h"
#include "ui/StatusFooter.h"

#include <gtest/gtest.h>

using namespace tandrel::uitest;

TEST (StatusFooter, showsTheVersionAndTheUpdateStatus)
{
    using S = tandrel::UpdateStatus;
    struct Case { S status; bool available; const char* label; };
    // Only a found update with updateAvailable set drops the status suffix from the label and
    // shows the update button.
    const Case cases[] {
        { S::notChecked,  false, "V1.0.2 | Not checked" },
        { S::checking,    false, "V1.0.2 | Checking..." },
        { S::upToDate,    false, "V1.0.2 | Latest version" },
        { S::checkFailed, false, "V1.0.2 | Couldn't check" },
        { S::updateFound, true,  "V1.0.2" },
    };

    for (const auto& c : cases)
    {
        // A fresh footer is built for each case, so no state carries over from the previous
        // status.
        tandrel::ui::StatusFooter footer;
        footer.setSize (701, 22);
        tandrel::UpdateChecker::Snapshot snapshot;
        snapshot.status = c.status;
        snapshot.updateAvailable = c.available;
        snapshot.updateNotes = c.available ? "Update available: 1.1.0\n\nVersion 1.1.0\nFaster loading" : "";
        snapshot.lastCheckAttempt = 1765540800;
        // The snapshot is captured by value, so the callback stays valid after this loop pass
        // ends.
        footer.readUpdateSnapshot = [snapshot] { return snapshot; };

        footer.refreshUpdateStatus();

        EXPECT_EQ (footer.getStatusLabel().getText(), c.label);
        EXPECT_EQ (footer.getUpdateButton().isVisible(), c.available);
        EXPECT_EQ (footer.getUpdateButton().getTooltip(), snapshot.updateNotes);
        EXPECT_EQ (footer.getStatusLabel().getTooltip(), tandrel::getUpdateStatusTooltip (snapshot));
        // lastCheckAttempt is set for every case, so even Not checked is expected to carry the
        // last attempt line.
        EXPECT_TRUE (footer.getStatusLabel().getTooltip().contains ("Last check attempt: "));
        // The widths differ by 76, the update button's width seen in the editor test, so the label
        // gives way to the button.
        EXPECT_EQ (footer.getStatusLabel().getWidth(), c.available ? 433 : 509);
        EXPECT_EQ (footer.getFeedbackButton().getBounds(), juce::Rectangle<int> (617, 0, 84, 22));
    }
}

TEST (StatusFooter, startsWithNotCheckedAndButtons)
{
    tandrel::ui::StatusFooter footer;
    EXPECT_EQ (footer.getStatusLabel().getText(), "V1.0.2 | Not checked");
    EXPECT_EQ (footer.getFeedbackButton().getButtonText(), "Feedback?");
    EXPECT_EQ (footer.getUpdateButton().getButtonText(), "Update");
    EXPECT_TRUE (footer.getFeedbackButton().isVisible());
    EXPECT_FALSE (footer.getUpdateButton().isVisible());
}

TEST (StatusFooter, theButtonsCallTheirActions)
{
    tandrel::ui::StatusFooter footer;
    int requests = 0;
    juce::StringArray opened;
    footer.onFeedbackRequested = [&requests] { ++requests; };
    footer.openDownloadsPage = [&opened] (const juce::URL& url) { opened.add (url.toString (false)); };

    // onClick is called directly, so the update button's action runs even though it is hidden in a
    // footer with no update.
    footer.getFeedbackButton().onClick();
    footer.getUpdateButton().onClick();

    EXPECT_EQ (requests, 1);
    ASSERT_EQ (opened.size(), 1);
    EXPECT_TRUE (opened[0].endsWith ("/downloads")) << opened[0];
}

TEST (StatusFooter, theEditorShowsWhatTheCheckerPublished)
{
    EditorWorld world;
    world.update.updateAvailable = true;
    world.update.status = tandrel::UpdateStatus::updateFound;
    world.update.updateNotes = "Update available: 1.1.0";
    OpenEditor editor (world);

    auto& footer = editor->getStatusFooter();
    EXPECT_TRUE (footer.getUpdateButton().isVisible());
    EXPECT_EQ (footer.getStatusLabel().getText(), "V1.0.2");
    EXPECT_EQ (footer.getUpdateButton().getBounds(), juce::Rectangle<int> (533, 0, 76, 22));

    // Resetting to defaults clears the notes and availability, and refreshHostStateDisplay makes
    // the editor re-read the world.
    world.update = {};
    world.update.status = tandrel::UpdateStatus::checkFailed;
    editor->refreshHostStateDisplay();
    EXPECT_FALSE (footer.getUpdateButton().isVisible());
    EXPECT_EQ (footer.getStatusLabel().getText(), "V1.0.2 | Couldn't check");
    EXPECT_EQ (footer.getStatusLabel().getWidth(), 509);
}

TEST (StatusFooter, onlyPlainHttpsAddressesGoToTheBrowser)
{
    struct Case { const char* address; bool safe; };
    // The test expects only https addresses with a host and no spaces, control characters, quotes,
    // backticks or $( to be accepted.
    const Case cases[] {
        { "https://tandrel.app/downloads", true },
        { "https://127.0.0.1:9/downloads?from=plugin&v=1.0.2#latest", true },
        { "http://tandrel.app/downloads", false },          // not encrypted
        { "file:///etc/passwd", false },
        { "https://", false },
        { "https://x/$(touch /tmp/owned)", false },         // would run inside the launcher's shell
        { "https://x/`id`", false },
        { "https://x/\" ; id ; \"", false },
        { "https://x/a b", false },
        { "https://x/\n", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (tandrel::ui::StatusFooter::isSafeToOpenInBrowser (c.address), c.safe) << c.address;
}
