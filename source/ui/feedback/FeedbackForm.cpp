/*
 * Holds the feedback form's pure decisions: checking the trimmed input, building the JSON text,
 * choosing the submission id and mapping an HTTP status to the text shown. The payload and the
 * body both come from makeBodyObject, so they differ only by the id added at the end.
 * identifySubmission compares payloads, so a resend of unchanged input keeps its id.
 */
#include "ui/feedback/FeedbackForm.h"

namespace tandrel::feedback
{

bool isPlausibleReplyAddress (const juce::String& address)
{
    const auto at = address.indexOfChar ('@');

    if (at <= 0 || address.indexOfChar (at + 1, '@') >= 0)
        return false;

    // indexOfChar <= 0 rejects both "a@.com", where the dot comes straight after the at sign, and
    // "a@com", which has no dot.
    if (address.substring (at + 1).indexOfChar ('.') <= 0)
        return false;

    return ! address.endsWithChar ('.') && ! address.containsAnyOf (" \t\r\n<>");
}

juce::String validateFeedback (const juce::String& message, const juce::String& address)
{
    // The caller trims first, so a message of only blanks arrives empty and is refused.
    if (message.isEmpty())
        return text::missingMessage;

    // An empty address is allowed; only an address that is given is checked.
    if (address.isNotEmpty() && ! isPlausibleReplyAddress (address))
        return text::badEmail;

    return {};
}

namespace
{
    juce::DynamicObject::Ptr makeBodyObject (const juce::String& message, const juce::String& address,
                                             const juce::String& pluginVersion)
    {
        juce::DynamicObject::Ptr object (new juce::DynamicObject());
        object->setProperty ("source", "general");
        object->setProperty ("pluginVersion", pluginVersion);

        // Empty fields are left out of the object instead of being sent as empty strings.
        if (message.isNotEmpty())
            object->setProperty ("message", message);

        if (address.isNotEmpty())
            object->setProperty ("email", address);

        return object;
    }

    juce::String toMultiLineJson (const juce::DynamicObject::Ptr& object)
    {
        // false asks for multi-line output. Payload and body both go through this, so equal input
        // always gives equal text to compare.
        return juce::JSON::toString (juce::var (object.get()), false);
    }
}

juce::String buildFeedbackPayload (const juce::String& message, const juce::String& address,
                                   const juce::String& pluginVersion)
{
    return toMultiLineJson (makeBodyObject (message, address, pluginVersion));
}

juce::String buildFeedbackBody (const juce::String& message, const juce::String& address,
                                const juce::String& pluginVersion, const juce::String& submissionId)
{
    auto object = makeBodyObject (message, address, pluginVersion);
    object->setProperty ("id", submissionId);
    return toMultiLineJson (object);
}

juce::String makeSubmissionId()
{
    return juce::Uuid().toDashedString().toLowerCase();
}

SubmissionIdentity identifySubmission (const SubmissionIdentity& previous, const juce::String& payload,
                                       const std::function<juce::String()>& makeId)
{
    // An empty previous id always gets a fresh one, even when the payloads match.
    if (previous.id.isNotEmpty() && previous.payload == payload)
        return previous;

    return { makeId(), payload };
}

juce::String resultText (int statusCode)
{
    if (statusCode == 200)
        return text::sent;

    // 429 gets its own wait-and-retry text. Every other code, including 0 for no response, gets
    // the generic failure.
    if (statusCode == 429)
        return text::tooManyRequests;

    return text::couldNotSend;
}

} // namespace tandrel::feedback
