/*
 * Shows the feedback form. A submit validates the trimmed text, chooses the submission id, builds
 * the body, locks the inputs and hands the body to sendFeedbackInBackground on the worker. A 100
 * ms timer then polls the shared result cell until it no longer holds the pending value, and shows
 * the outcome. submissionId and submittedPayload survive a failed attempt, so retrying the same
 * text reuses the id; after a success, open() clears the form. The sent flag blocks any further
 * submit and keeps the inputs locked until then.
 */
#include "ui/feedback/FeedbackPanel.h"

#include "services/FeedbackWorker.h"
#include "services/ServiceEndpoints.h"
#include "ui/style/AppStyle.h"
#include "ui/feedback/FeedbackForm.h"

namespace
{
    namespace Palette = AppStyle::Palette;
    namespace form = tandrel::feedback;

    constexpr int pollIntervalMs = 100;
    const char* const emailCaption = "Email (optional, if you'd like a reply)";

    void styleLabel (juce::Label& label, float height, int styleFlags)
    {
        label.setFont (AppStyle::font (height, styleFlags));
        label.setColour (juce::Label::textColourId, Palette::textPrimary);
    }

    void styleEditor (juce::TextEditor& editor, const juce::String& accessibleTitle, int maximumLength)
    {
        editor.setFont (AppStyle::font (14.0f, 0));
        editor.setColour (juce::TextEditor::backgroundColourId, Palette::controlBackground);
        editor.setColour (juce::TextEditor::textColourId, Palette::textPrimary);
        editor.setColour (juce::TextEditor::outlineColourId, Palette::borderStrong);
        // An empty allowed-characters string lets any character through. Only the length is
        // capped, at the form's limits.
        editor.setInputRestrictions (maximumLength, {});
        editor.setTitle (accessibleTitle);
    }
}

namespace tandrel::ui
{

//==============================================================================
FeedbackPanel::FeedbackPanel (tandrel::feedback::FeedbackSender senderToUse)
    : FeedbackPanel (std::move (senderToUse), tandrel::feedback::FeedbackWorker::shared().getWorker())
{
}

// setOpaque matches paint, which fills the whole panel.
FeedbackPanel::FeedbackPanel (tandrel::feedback::FeedbackSender senderToUse, tandrel::services::RequestWorker& workerToUse)
    : sender (std::move (senderToUse)), worker (workerToUse)
{
    setOpaque (true);

    styleLabel (titleLabel, 23.0f, 1);
    styleLabel (promptLabel, 13.0f, 0);
    styleLabel (emailLabel, 13.0f, 0);
    styleLabel (privacyLabel, 11.0f, 0);
    styleLabel (feedbackStatusLabel, 13.0f, 0);
    emailLabel.setText (emailCaption, juce::dontSendNotification);
    privacyLabel.setText ("Your feedback goes to the Tandrel team together with the plug-in version; "
                          "no device identifier is included.", juce::dontSendNotification);

    styleEditor (messageEditor, "Feedback comment", form::maxMessageLength);
    messageEditor.setMultiLine (true, true);
    messageEditor.setReturnKeyStartsNewLine (true);

    styleEditor (emailEditor, emailCaption, form::maxEmailLength);
    emailEditor.setMultiLine (false);
    emailEditor.setTextToShowWhenEmpty ("you@example.com", Palette::textMuted);

    // Editing either field clears a stale refusal or failure message.
    messageEditor.onTextChange = [this] { textChanged(); };
    emailEditor.onTextChange = [this] { textChanged(); };

    sendButton.setColour (juce::TextButton::buttonColourId, Palette::selectedFill);
    sendButton.setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
    sendButton.onClick = [this] { submit(); };

    backButton.setColour (juce::TextButton::buttonColourId, Palette::controlBackground);
    backButton.setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
    backButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &promptLabel, &emailLabel, &privacyLabel,
                                                                 &feedbackStatusLabel, &messageEditor, &emailEditor,
                                                                 &sendButton, &backButton })
        addAndMakeVisible (child);
}

FeedbackPanel::~FeedbackPanel()
{
    // A request still in flight finishes on its own: the job keeps the result cell alive and
    // the answer is dropped.
    stopTimer();
}

//==============================================================================
void FeedbackPanel::open()
{
    // The form is reset only after a success. After a failure, the text, status and id stay so
    // that a retry can reuse the id.
    if (sent)
    {
        // These setText calls do trigger textChanged, but sent is still true then, so the status
        // is cleared explicitly below.
        messageEditor.setText ({}, true);
        emailEditor.setText ({}, true);
        feedbackStatusLabel.setText ({}, juce::dontSendNotification);
        submissionId.clear();
        submittedPayload.clear();
        sent = false;
    }

    titleLabel.setText ("What could we improve?", juce::dontSendNotification);
    promptLabel.setText ("We'd love to hear your ideas or anything that isn't working.", juce::dontSendNotification);
    messageEditor.setTextToShowWhenEmpty ("Your feedback...", Palette::textMuted);

    // While a send is in flight everything is disabled, Back included, and reopening the panel
    // keeps it that way.
    if (isSending())
        setInputsEnabled (false, false);
    else
        setInputsEnabled (! sent, true);

    setVisible (true);
    toFront (true);
    // Lays the panel out even when its size has not changed.
    resized();
}

void FeedbackPanel::textChanged()
{
    // A refusal or failure message goes as soon as the user edits what it was about.
    if (! isSending() && ! sent)
        feedbackStatusLabel.setText ({}, juce::dontSendNotification);
}

void FeedbackPanel::setInputsEnabled (bool inputsAndSend, bool back)
{
    messageEditor.setEnabled (inputsAndSend);
    emailEditor.setEnabled (inputsAndSend);
    sendButton.setEnabled (inputsAndSend);
    backButton.setEnabled (back);
}

void FeedbackPanel::submit()
{
    // Guards against a second click while sending or after a success.
    if (isSending() || sent)
        return;

    const auto message = messageEditor.getText().trim();
    const auto address = emailEditor.getText().trim();

    if (const auto refusal = form::validateFeedback (message, address); refusal.isNotEmpty())
    {
        feedbackStatusLabel.setText (refusal, juce::dontSendNotification);
        return;
    }

    const auto version = tandrel::services::pluginVersion();
    const auto payload = form::buildFeedbackPayload (message, address, version);
    // Example: the first send gets a fresh id. If it fails and the user clicks Send again without
    // edits, the payload matches and the id is reused. Any edit to the text gives a new id.
    const auto identity = form::identifySubmission ({ submissionId, submittedPayload }, payload);
    submissionId = identity.id;
    submittedPayload = identity.payload;

    const auto body = form::buildFeedbackBody (message, address, version, submissionId);

    // Back is disabled too, so the panel cannot be left while the request is out.
    setInputsEnabled (false, false);
    feedbackStatusLabel.setText (form::text::sending, juce::dontSendNotification);

    pendingResult = form::sendFeedbackInBackground (sender, body, worker);
    startTimer (pollIntervalMs);
}

void FeedbackPanel::timerCallback()
{
    // A null cell means nothing is outstanding; the pending value means the worker has not
    // answered yet.
    if (pendingResult == nullptr || pendingResult->load() == form::pendingResult)
        return;

    const auto code = pendingResult->load();
    // Dropping the cell and stopping the timer ends the polling, so each answer is handled once.
    pendingResult.reset();
    stopTimer();

    sent = form::isAccepted (code);
    feedbackStatusLabel.setText (form::resultText (code), juce::dontSendNotification);
    // After a success the inputs stay locked and only Back works. After a failure everything is
    // enabled again with the text kept.
    setInputsEnabled (! sent, true);
}

//==============================================================================
void FeedbackPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::canvasBackground);
}

void FeedbackPanel::resized()
{
    const auto available = juce::jmax (getWidth() - 72, 0);
    const auto contentWidth = juce::jmin (available, 570);
    // Keeps 36 pixels of margin on each side and centres up to 570 pixels. At width 800, available
    // is 728 and x is (728 - 570) / 2 + 36 = 115.
    const auto x = (available - contentWidth) / 2 + 36;

    // removeFrom... never takes more than remains, so a short panel squeezes rows to nothing.
    auto area = juce::Rectangle<int> (x, 24, contentWidth, juce::jmax (getHeight() - 48, 0));

    titleLabel.setBounds (area.removeFromTop (38));
    promptLabel.setBounds (area.removeFromTop (28));

    auto buttonRow = area.removeFromBottom (34);
    const auto backWidth = juce::jmin (available, 90);
    backButton.setBounds (buttonRow.getX(), buttonRow.getY(), juce::jmin (backWidth, buttonRow.getWidth()), buttonRow.getHeight());
    // Send takes up to 150 pixels from the right of the row: with 570 of content that is min (480,
    // 150) = 150.
    const auto sendWidth = juce::jmax (juce::jmin (contentWidth - backWidth, 150), 0);
    sendButton.setBounds (buttonRow.getRight() - sendWidth, buttonRow.getY(), sendWidth, buttonRow.getHeight());

    feedbackStatusLabel.setBounds (area.removeFromBottom (40));
    privacyLabel.setBounds (area.removeFromBottom (30));
    emailEditor.setBounds (area.removeFromBottom (32));
    emailLabel.setBounds (area.removeFromBottom (27));
    // Leaves a 10-pixel gap above the email caption; the message editor takes all the height that
    // remains.
    area.removeFromBottom (10);
    messageEditor.setBounds (area);
}

} // namespace tandrel::ui
