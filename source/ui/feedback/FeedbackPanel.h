#pragma once

#include "services/FeedbackSender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The feedback form: a message, an optional reply address and a Send button, over the whole
    editor while it is open.

    Sending never blocks the message thread: the form hands the body to the process-wide
    feedback thread and polls the job's result cell every 100 ms. The typed text survives every
    failure, and a resend of unchanged text carries the same submission id.
*/
class FeedbackPanel : public juce::Component,
                      private juce::Timer
{
public:
    /** The sender runs on a worker thread and returns the HTTP status, or 0 without a response.
        The worker is where the job runs: the process-wide feedback thread unless a test gives
        its own. */
    explicit FeedbackPanel (tandrel::feedback::FeedbackSender sender);
    FeedbackPanel (tandrel::feedback::FeedbackSender sender, tandrel::services::RequestWorker& worker);
    ~FeedbackPanel() override;

    /** Called by the Back button; the editor hides the form and enables the rest again. */
    std::function<void()> onClose;

    /** Prepares and shows the form: a fresh one after a success, else as it was left. */
    void open();

    /** Validates the input and, when it passes, sends it in the background. */
    void submit();

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    bool isSending() const noexcept                    { return pendingResult != nullptr; }
    bool wasSent() const noexcept                      { return sent; }
    juce::String getStatusText() const                 { return feedbackStatusLabel.getText(); }
    const juce::String& getSubmissionId() const noexcept { return submissionId; }

    juce::TextEditor& getMessageEditor() noexcept      { return messageEditor; }
    juce::TextEditor& getEmailEditor() noexcept        { return emailEditor; }
    juce::TextButton& getSendButton() noexcept         { return sendButton; }
    juce::TextButton& getBackButton() noexcept         { return backButton; }
    juce::Label& getTitleLabel() noexcept              { return titleLabel; }
    juce::Label& getPromptLabel() noexcept             { return promptLabel; }
    juce::Label& getEmailLabel() noexcept              { return emailLabel; }
    juce::Label& getPrivacyLabel() noexcept            { return privacyLabel; }
    juce::Label& getStatusLabel() noexcept             { return feedbackStatusLabel; }

    /** Collects the result once the job has written it. Runs every 100 ms while sending. */
    void timerCallback() override;

private:
    void textChanged();
    void setInputsEnabled (bool inputsAndSend, bool back);

    tandrel::feedback::FeedbackSender sender;
    tandrel::services::RequestWorker& worker;
    bool sent = false;
    juce::String submissionId;
    juce::String submittedPayload;
    tandrel::feedback::FeedbackResultCell pendingResult;

    juce::Label titleLabel, promptLabel, emailLabel, privacyLabel, feedbackStatusLabel;
    juce::TextEditor messageEditor, emailEditor;
    juce::TextButton sendButton { "Send feedback" };
    juce::TextButton backButton { "Back" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FeedbackPanel)
};

} // namespace tandrel::ui
