/*
 * Drives the feedback panel against an in-process fake sender: a test types into the editors,
 * calls submit, then calls timerCallback until isSending turns false, standing in for the panel's
 * own timer. The fake records every body under a mutex, can hold each request on an event, and
 * answers with a chosen code or throws, so each case picks its outcome. Because submit returns
 * while the fake is still held, the sender runs away from the test thread, which is why the fake's
 * shared fields are atomics or locked. The cases cover texts and layout, refusals that send
 * nothing, trimming, the enabled states after each outcome, id reuse on resends, reopening after
 * success or failure, length limits and destroying the panel mid-request.
 */
#include "ui/feedback/FeedbackForm.h"
#include "ui/feedback/FeedbackPanel.h"
#include "support/PollUntil.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

// The form against senders that answer whatever a case needs: nothing here reaches a network.

namespace
{
    namespace text = tandrel::feedback::text;

    /** A sender that records every body and answers with a set code, optionally held until released. */
    struct FakeService
    {
        // Guards bodies, which the sending thread appends to while the test reads it.
        std::mutex lock;
        juce::StringArray bodies;
        // answer, shouldThrow and finished are atomics because the test writes or reads them while
        // a request may be running on the sending thread.
        std::atomic<int> answer { 200 };
        std::atomic<bool> shouldThrow { false };
        std::atomic<int> finished { 0 };
        // The true argument makes this a manual-reset event: once signalled it stays open for
        // every later request until reset.
        juce::WaitableEvent release { true };

        // Starts open so requests answer at once; a test that needs a request in flight resets it
        // first.
        FakeService() { release.signal(); }

        tandrel::feedback::FeedbackSender sender()
        {
            // The lambda captures this, so the FakeService must outlive every request it serves,
            // including one still running after the panel is gone.
            return [this] (const juce::String& body)
            {
                {
                    const std::lock_guard<std::mutex> hold (lock);
                    bodies.add (body);
                }

                // Waits at most ten seconds, so a test that never signals ends by timeout instead
                // of blocking forever.
                release.wait (10000);
                // Counted before the throw, so a throwing request still shows as finished.
                ++finished;

                if (shouldThrow.load())
                    throw std::runtime_error ("connection reset");

                return answer.load();
            };
        }

        juce::String idOf (int index)
        {
            const std::lock_guard<std::mutex> hold (lock);
            return juce::JSON::parse (bodies[index])["id"].toString();
        }

        juce::var body (int index)
        {
            const std::lock_guard<std::mutex> hold (lock);
            return juce::JSON::parse (bodies[index]);
        }

        int count()
        {
            const std::lock_guard<std::mutex> hold (lock);
            return bodies.size();
        }
    };

    /** Polls the form as its timer would until the answer is in. */
    void collectResult (tandrel::ui::FeedbackPanel& panel)
    {
        // Calls timerCallback as the timer would until isSending is false; the assertion fails the
        // test if the request never completes within pollUntil's limit.
        ASSERT_TRUE (tandrel::testing::pollUntil ([&] { panel.timerCallback(); return ! panel.isSending(); }));
    }

    /** Text editors report changes through the message loop: run it until the condition holds. */
    template <typename Condition>
    bool dispatchUntil (Condition condition)
    {
        return tandrel::testing::pollUntil ([&]
        {
            // Runs the message loop a millisecond at a time so the editors' queued change
            // notifications reach the panel between checks.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            return condition();
        });
    }

    void type (tandrel::ui::FeedbackPanel& panel, const juce::String& message, const juce::String& email = {})
    {
        // Passing true makes the editor send its change message, so the panel sees the edit as it
        // would a user's typing.
        panel.getMessageEditor().setText (message, true);
        panel.getEmailEditor().setText (email, true);
    }

    struct Form
    {
        FakeService service;
        // Declared after service, so the sender is taken from a constructed FakeService; members
        // are destroyed in reverse order, so the panel goes before the service.
        tandrel::ui::FeedbackPanel panel { service.sender() };

        Form()
        {
            // The layout expectations in opensWithItsTextsAndLayout are worked out for exactly 749
            // × 500.
            panel.setSize (749, 500);
            panel.open();
        }
    };
}

TEST (FeedbackPanel, opensWithItsTextsAndLayout)
{
    Form form;
    auto& panel = form.panel;

    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getTitleLabel().getText(), "What could we improve?");
    EXPECT_EQ (panel.getPromptLabel().getText(), "We'd love to hear your ideas or anything that isn't working.");
    EXPECT_EQ (panel.getEmailLabel().getText(), "Email (optional, if you'd like a reply)");
    EXPECT_EQ (panel.getMessageEditor().getTextToShowWhenEmpty(), "Your feedback...");
    EXPECT_TRUE (panel.getStatusText().isEmpty());
    EXPECT_TRUE (panel.getPrivacyLabel().getText().isNotEmpty());

    using R = juce::Rectangle<int>;
    // The 570-wide column starts at (749 − 570) / 2 = 89.5, kept as 89; rows then stack from y 24:
    // 24 + 38 = 62, 62 + 28 = 90, 90 + 213 = 303, then a 10-pixel gap puts the email label at 313.
    EXPECT_EQ (panel.getTitleLabel().getBounds(), R (89, 24, 570, 38));
    EXPECT_EQ (panel.getPromptLabel().getBounds(), R (89, 62, 570, 28));
    EXPECT_EQ (panel.getMessageEditor().getBounds(), R (89, 90, 570, 213));
    EXPECT_EQ (panel.getEmailLabel().getBounds(), R (89, 313, 570, 27));
    EXPECT_EQ (panel.getEmailEditor().getBounds(), R (89, 340, 570, 32));
    EXPECT_EQ (panel.getPrivacyLabel().getBounds(), R (89, 372, 570, 30));
    EXPECT_EQ (panel.getStatusLabel().getBounds(), R (89, 402, 570, 40));
    EXPECT_EQ (panel.getBackButton().getBounds(), R (89, 442, 90, 34));
    // The send button is right-aligned in the column: 89 + 570 − 150 = 509, level with the back
    // button.
    EXPECT_EQ (panel.getSendButton().getBounds(), R (509, 442, 150, 34));
}

TEST (FeedbackPanel, aShortPanelSqueezesRowsWithoutNegativeSizes)
{
    Form form;
    // 60 × 70 is far too small for the fixed rows, so the test only asks that every child end up
    // with non-negative width and height.
    form.panel.setSize (60, 70);

    for (auto* child : form.panel.getChildren())
    {
        EXPECT_GE (child->getWidth(), 0);
        EXPECT_GE (child->getHeight(), 0);
    }
}

TEST (FeedbackPanel, refusesBlankTextAndBadAddressesWithoutSending)
{
    struct Case { const char* message; const char* email; const char* expected; };
    // The whitespace-only message counts as missing, so the panel trims before it validates.
    const Case cases[] {
        { "",               "",                 text::missingMessage },
        { "  \n\t \r\n ",   "",                 text::missingMessage },
        { "Great plug-in",  "me@localhost",     text::badEmail },
        { "Great plug-in",  "me@.example.com",  text::badEmail },
        { "Great plug-in",  "me @example.com",  text::badEmail },
    };

    for (const auto& c : cases)
    {
        Form form;
        type (form.panel, c.message, c.email);
        // A refused submit shows the refusal, leaves the panel out of its sending state and the
        // send button enabled, and reaches no sender.
        form.panel.submit();

        EXPECT_EQ (form.panel.getStatusText(), c.expected) << c.message << " / " << c.email;
        EXPECT_FALSE (form.panel.isSending());
        EXPECT_TRUE (form.panel.getSendButton().isEnabled());
        EXPECT_EQ (form.service.count(), 0);

        // The refusal goes as soon as the user edits.
        form.panel.getMessageEditor().setText (juce::String (c.message) + "x", true);
        // Polled because the editor's change notice arrives through the message loop, not during
        // setText.
        EXPECT_TRUE (dispatchUntil ([&] { return form.panel.getStatusText().isEmpty(); }));
    }
}

TEST (FeedbackPanel, sendsTrimmedTextAndAddress)
{
    Form form;
    // Spaces, the tab and the newline around both fields must be stripped before the body is
    // built.
    type (form.panel, "  Needs a 7/8 preset \n", "  me@example.com\t");
    form.panel.submit();
    collectResult (form.panel);

    ASSERT_EQ (form.service.count(), 1);
    const auto body = form.service.body (0);
    EXPECT_EQ (body["message"].toString(), "Needs a 7/8 preset");
    EXPECT_EQ (body["email"].toString(), "me@example.com");
    EXPECT_EQ (body["source"].toString(), "general");
    EXPECT_EQ (body["pluginVersion"].toString(), "1.0.2");
    // The body's id must be the one the panel keeps for this submission.
    EXPECT_EQ (body["id"].toString(), form.panel.getSubmissionId());
}

TEST (FeedbackPanel, showsEachOutcomeAndKeepsTheTextOnFailure)
{
    struct Case { int code; bool throws; const char* expected; bool accepted; };
    // Only an accepted send locks the editors and the send button; on every outcome both fields
    // keep their text and back stays enabled, so a failure can be retried as is.
    const Case cases[] {
        { 200, false, text::sent,            true },
        { 201, false, text::couldNotSend,    false },
        { 204, false, text::couldNotSend,    false },
        { 429, false, text::tooManyRequests, false },
        { 0,   false, text::couldNotSend,    false },
        { 200, true,  text::couldNotSend,    false },   // a throwing sender is no answer at all
    };

    for (const auto& c : cases)
    {
        Form form;
        form.service.answer = c.code;
        form.service.shouldThrow = c.throws;
        type (form.panel, "The ghost clicks are too quiet", "me@example.com");
        form.panel.submit();
        collectResult (form.panel);

        // Names the case in failure output, telling the throwing 200 apart from the plain one.
        const auto label = juce::String (c.code) + (c.throws ? " throwing" : "");
        EXPECT_EQ (form.panel.getStatusText(), c.expected) << label;
        EXPECT_EQ (form.panel.wasSent(), c.accepted) << label;
        EXPECT_EQ (form.panel.getMessageEditor().getText(), "The ghost clicks are too quiet") << label;
        EXPECT_EQ (form.panel.getEmailEditor().getText(), "me@example.com") << label;
        EXPECT_EQ (form.panel.getMessageEditor().isEnabled(), ! c.accepted) << label;
        EXPECT_EQ (form.panel.getEmailEditor().isEnabled(), ! c.accepted) << label;
        EXPECT_EQ (form.panel.getSendButton().isEnabled(), ! c.accepted) << label;
        EXPECT_TRUE (form.panel.getBackButton().isEnabled()) << label;
    }
}

TEST (FeedbackPanel, everythingIsDisabledWhileSending)
{
    Form form;
    // With the event reset, the request waits inside the fake, so the panel stays in its sending
    // state for the checks below.
    form.service.release.reset();
    type (form.panel, "Hello");
    form.panel.submit();

    EXPECT_TRUE (form.panel.isSending());
    EXPECT_EQ (form.panel.getStatusText(), text::sending);
    EXPECT_FALSE (form.panel.getMessageEditor().isEnabled());
    EXPECT_FALSE (form.panel.getEmailEditor().isEnabled());
    EXPECT_FALSE (form.panel.getSendButton().isEnabled());
    EXPECT_FALSE (form.panel.getBackButton().isEnabled());

    // A second press while the first is in flight sends nothing more, and reopening keeps it all disabled.
    form.panel.submit();
    form.panel.open();
    EXPECT_FALSE (form.panel.getBackButton().isEnabled());
    EXPECT_EQ (form.panel.getStatusText(), text::sending);

    // Releasing lets the single request finish; a count of one shows the second submit added
    // nothing.
    form.service.release.signal();
    collectResult (form.panel);
    EXPECT_EQ (form.service.count(), 1);
}

TEST (FeedbackPanel, aResendOfUnchangedContentCarriesTheSameId)
{
    Form form;
    // 503 keeps every attempt a failure, so the form stays editable and the same content can be
    // sent again.
    form.service.answer = 503;
    type (form.panel, "Swing feels late", "me@example.com");

    form.panel.submit();
    collectResult (form.panel);
    form.panel.submit();
    collectResult (form.panel);

    ASSERT_EQ (form.service.count(), 2);
    EXPECT_EQ (form.service.idOf (0), form.service.idOf (1));
    // The reused id has the 36-character form makeSubmissionId produces.
    EXPECT_EQ (form.service.idOf (0).length(), 36);

    // One character more in either field is a new submission.
    type (form.panel, "Swing feels late!", "me@example.com");
    form.panel.submit();
    collectResult (form.panel);
    type (form.panel, "Swing feels late!", "me@example.org");
    form.panel.submit();
    collectResult (form.panel);

    ASSERT_EQ (form.service.count(), 4);
    // A changed message and then a changed address each draw a new id.
    EXPECT_NE (form.service.idOf (2), form.service.idOf (1));
    EXPECT_NE (form.service.idOf (3), form.service.idOf (2));
}

TEST (FeedbackPanel, afterASuccessReopeningStartsAfreshWithANewId)
{
    Form form;
    type (form.panel, "Lovely", "me@example.com");
    form.panel.submit();
    collectResult (form.panel);
    ASSERT_TRUE (form.panel.wasSent());

    // Sent: read-only until reopened.
    form.panel.submit();
    // The submit after success reaches no sender.
    EXPECT_EQ (form.service.count(), 1);

    // The panel is hidden and then opened again, as when a user leaves and comes back; after a
    // success this clears both fields and the status.
    form.panel.setVisible (false);
    form.panel.open();
    EXPECT_TRUE (form.panel.getMessageEditor().getText().isEmpty());
    EXPECT_TRUE (form.panel.getEmailEditor().getText().isEmpty());
    EXPECT_TRUE (form.panel.getStatusText().isEmpty());
    EXPECT_TRUE (form.panel.getSendButton().isEnabled());

    type (form.panel, "Lovely", "me@example.com");
    form.panel.submit();
    collectResult (form.panel);
    ASSERT_EQ (form.service.count(), 2);
    // The same text as before gets a new id, because the id kept after a success does not carry
    // over.
    EXPECT_NE (form.service.idOf (1), form.service.idOf (0));
}

TEST (FeedbackPanel, afterAFailureReopeningShowsTheTextAndTheMessage)
{
    Form form;
    form.service.answer = 429;
    type (form.panel, "Please add 5/4", "me@example.com");
    form.panel.submit();
    collectResult (form.panel);

    // After a failure, reopening keeps both fields and the failure text so the user can retry.
    form.panel.setVisible (false);
    form.panel.open();
    EXPECT_EQ (form.panel.getMessageEditor().getText(), "Please add 5/4");
    EXPECT_EQ (form.panel.getEmailEditor().getText(), "me@example.com");
    EXPECT_EQ (form.panel.getStatusText(), text::tooManyRequests);
    EXPECT_TRUE (form.panel.getSendButton().isEnabled());
}

TEST (FeedbackPanel, destroyingTheFormWhileARequestIsInFlightLetsTheJobFinish)
{
    // Lives outside the inner scope so the pointer captured by the sender stays valid after the
    // panel is destroyed.
    FakeService service;
    service.release.reset();

    {
        tandrel::ui::FeedbackPanel panel (service.sender());
        panel.setSize (749, 500);
        panel.open();
        type (panel, "Closing the plug-in now");
        panel.submit();
        // Everything after this relies on the request being held, so the test stops here if it is
        // not.
        ASSERT_TRUE (panel.isSending());
    }

    service.release.signal();
    // Waits for the held request to run to its end after the panel is gone; finished and count
    // both being one show it ran once, neither dropped nor repeated.
    tandrel::testing::pollUntil ([&] { return service.finished.load() != 0; });

    EXPECT_EQ (service.finished.load(), 1);
    EXPECT_EQ (service.count(), 1);
}

TEST (FeedbackPanel, typingBeyondTheLimitsHasNoEffect)
{
    Form form;
    auto& message = form.panel.getMessageEditor();
    auto& email = form.panel.getEmailEditor();

    // 3999 characters plus "bcd" against a 4000-character limit keeps only the "b", so the text is
    // 4000 long and ends "ab".
    message.setText (juce::String::repeatedString ("a", 3999), false);
    message.moveCaretToEnd();
    message.insertTextAtCaret ("bcd");
    EXPECT_EQ (message.getText().length(), 4000);
    EXPECT_TRUE (message.getText().endsWith ("ab"));

    email.setText ({}, false);
    // The address field caps at 254 characters, so the 300 inserted shrink to 254.
    email.insertTextAtCaret (juce::String::repeatedString ("e", 300));
    EXPECT_EQ (email.getText().length(), 254);
}

TEST (FeedbackPanel, backCallsOnClose)
{
    Form form;
    int closes = 0;
    form.panel.onClose = [&closes] { ++closes; };
    // Calls the back button's onClick directly instead of simulating a mouse click.
    form.panel.getBackButton().onClick();
    EXPECT_EQ (closes, 1);
}
