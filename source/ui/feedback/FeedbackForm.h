#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/** The feedback form's decisions, apart from its components: what it refuses, what it sends,
    which id a submission carries and what the user reads afterwards. */
namespace tandrel::feedback
{

inline constexpr int maxMessageLength = 4000;
inline constexpr int maxEmailLength = 254;

namespace text
{
    inline const char* const missingMessage    = "Please add your feedback.";
    inline const char* const badEmail          = "Please check your email address, or leave it blank.";
    inline const char* const sending           = "Sending...";
    inline const char* const sent              = "Thanks! Your feedback has been sent.";
    inline const char* const tooManyRequests   = "Please wait a minute, then try again. Your feedback is still here.";
    inline const char* const couldNotSend      = "Couldn't send. Please check your connection and try again.";
}

/** True for a reply address worth sending: one at sign, not first; a dot in the part after it,
    not directly after the at sign; no dot at the end; no blank, line break or angle bracket. */
bool isPlausibleReplyAddress (const juce::String& trimmedAddress);

/** The refusal to show for the trimmed input, or an empty string when it may be sent. */
juce::String validateFeedback (const juce::String& trimmedMessage, const juce::String& trimmedAddress);

/** The body without its id, as the multi-line JSON text that decides whether an id is reused. */
juce::String buildFeedbackPayload (const juce::String& trimmedMessage, const juce::String& trimmedAddress,
                                   const juce::String& pluginVersion);

/** The body as sent: the same object as the payload, with the submission id last. */
juce::String buildFeedbackBody (const juce::String& trimmedMessage, const juce::String& trimmedAddress,
                                const juce::String& pluginVersion, const juce::String& submissionId);

/** The id a submission carries and the payload it was made for. */
struct SubmissionIdentity
{
    juce::String id;
    juce::String payload;
};

/** A fresh lower-case dashed version-4 UUID. */
juce::String makeSubmissionId();

/** Keeps the previous id for an unchanged payload, so the service can recognise a resend;
    anything else gets a new id from makeId. */
SubmissionIdentity identifySubmission (const SubmissionIdentity& previous, const juce::String& payload,
                                       const std::function<juce::String()>& makeId = makeSubmissionId);

/** What the form says once the sender has answered with a status code (0 without a response). */
juce::String resultText (int statusCode);

/** Only a 200 means the service took the feedback. */
inline bool isAccepted (int statusCode) noexcept { return statusCode == 200; }

} // namespace tandrel::feedback
