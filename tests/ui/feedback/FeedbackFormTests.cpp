/*
 * Pins down the pure helpers behind the feedback form: which reply addresses pass, the order in
 * which validation reports problems, the JSON body and payload layout, when a submission id is
 * reused, the id's text form, and how HTTP status codes map to result texts and acceptance. Each
 * test calls the helpers directly with fixed inputs, so no panel, timer or network takes part.
 */
#include "ui/feedback/FeedbackForm.h"

#include <gtest/gtest.h>

using namespace tandrel::feedback;

TEST (FeedbackForm, refusedReplyAddresses)
{
    // Each entry breaks a single rule while the rest of the address stays well formed, so a
    // failing entry points at the rule that stopped being enforced.
    const char* const refused[] {
        "@example.com",              // starts with the at sign
        "a@b@example.com",           // two at signs
        "someone@localhost",         // no dot after the at sign
        "someone@.example.com",      // the first dot directly follows the at sign, a later one exists
        "someone@example.com.",      // ends with a dot
        "some one@example.com",      // a space
        "some\tone@example.com",     // a tab
        "some\rone@example.com",     // a carriage return
        "some\none@example.com",     // a line feed
        "<someone@example.com",      // angle brackets
        "someone@example.com>",
        "someone.example.com",       // no at sign at all
    };

    for (const auto* address : refused)
    {
        // Both checks run for every address: the predicate on its own, then validateFeedback with
        // a valid message, which must turn a refused address into the badEmail text; streaming the
        // address names the failing case.
        EXPECT_FALSE (isPlausibleReplyAddress (address)) << address;
        EXPECT_EQ (validateFeedback ("Works well", address), text::badEmail) << address;
    }
}

TEST (FeedbackForm, acceptedReplyAddresses)
{
    // The accepted forms cover one-letter parts, several dots, a plus tag and a host with several
    // labels.
    for (const auto* address : { "a@b.c", "first.last@mail.example.co.uk", "x+tag@example.com", "me@host.a.b" })
    {
        EXPECT_TRUE (isPlausibleReplyAddress (address)) << address;
        // An empty string from validateFeedback means nothing is wrong.
        EXPECT_EQ (validateFeedback ("Works well", address), juce::String()) << address;
    }
}

TEST (FeedbackForm, aMessageIsRequiredAndAnAddressIsNot)
{
    // An empty message is refused even with no address, while a message with no address passes
    // below, so the address is optional.
    EXPECT_EQ (validateFeedback ({}, {}), text::missingMessage);
    // The message is checked first: a missing message wins over a bad address.
    EXPECT_EQ (validateFeedback ({}, "not an address"), text::missingMessage);
    EXPECT_EQ (validateFeedback ("Hello", {}), juce::String());
}

TEST (FeedbackForm, bodyKeysInOrderWithTheIdLast)
{
    const auto body = buildFeedbackBody ("Love it", "me@example.com", "1.0.2", "0f8fad5b-d9cb-469f-a165-70867728950e");

    // The newline ties the body to the JSON library's multi-line layout rather than a single-line
    // one.
    EXPECT_TRUE (body.containsChar ('\n')) << "the library's multi-line layout";

    const auto parsed = juce::JSON::parse (body);
    auto* object = parsed.getDynamicObject();
    ASSERT_NE (object, nullptr);

    // The parsed object keeps properties in the order they appear in the text, so reading names by
    // position checks the key order, with id last.
    const auto& properties = object->getProperties();
    ASSERT_EQ (properties.size(), 5);
    const char* const keys[] { "source", "pluginVersion", "message", "email", "id" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (properties.getName (i).toString(), keys[i]);

    EXPECT_EQ (parsed["source"].toString(), "general");
    EXPECT_EQ (parsed["pluginVersion"].toString(), "1.0.2");
    EXPECT_EQ (parsed["message"].toString(), "Love it");
    EXPECT_EQ (parsed["email"].toString(), "me@example.com");
    EXPECT_EQ (parsed["id"].toString(), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST (FeedbackForm, noEmailKeyWithoutAnAddressAndTextIsEscaped)
{
    // Mixes a quote, a backslash, a line feed and UTF-8 text; getting the same string back from
    // the parse shows the body escapes these instead of breaking the JSON.
    const juce::String awkward = juce::String ("Quote \" backslash \\ line\nbreak and ") + juce::String::fromUTF8 ("\xc3\xa9\xe2\x9c\x93");
    const auto parsed = juce::JSON::parse (buildFeedbackBody (awkward, {}, "1.0.2", "id"));

    // An empty address leaves the email key out entirely rather than writing it as an empty
    // string.
    EXPECT_FALSE (parsed.hasProperty ("email"));
    EXPECT_EQ (parsed["message"].toString(), awkward);
}

TEST (FeedbackForm, payloadIsTheBodyWithoutTheId)
{
    // The payload carries no id, so two payloads built from the same content compare equal.
    const auto payload = buildFeedbackPayload ("Hi", "me@example.com", "1.0.2");
    EXPECT_FALSE (juce::JSON::parse (payload).hasProperty ("id"));
    EXPECT_EQ (juce::JSON::parse (payload)["message"].toString(), "Hi");
}

TEST (FeedbackForm, submissionIdIsKeptOnlyForAnUnchangedPayload)
{
    int made = 0;
    // makeId counts its calls, so the number in each id shows how many fresh ids were requested.
    const auto makeId = [&made] { return "id-" + juce::String (++made); };

    const auto first = identifySubmission ({}, "payload A", makeId);
    EXPECT_EQ (first.id, "id-1");
    EXPECT_EQ (first.payload, "payload A");

    // The payload matches the previous submission's, so id-1 is kept and makeId is not called.
    const auto resend = identifySubmission (first, "payload A", makeId);
    EXPECT_EQ (resend.id, "id-1");

    // One extra character makes the payloads differ, so makeId runs a second time and gives id-2.
    const auto changed = identifySubmission (resend, "payload A.", makeId);
    EXPECT_EQ (changed.id, "id-2");

    // A cleared id (after a success) never carries over, even for the same text.
    const auto afterSuccess = identifySubmission ({ {}, "payload A." }, "payload A.", makeId);
    EXPECT_EQ (afterSuccess.id, "id-3");
}

TEST (FeedbackForm, submissionIdsAreLowerCaseDashedVersionFourUuids)
{
    // Two calls must differ; the rest fixes the text form: 36 characters, lower case, a dash at
    // index 8 and the version digit 4 at index 14, as in the standard UUID layout.
    const auto a = makeSubmissionId();
    const auto b = makeSubmissionId();

    EXPECT_NE (a, b);
    EXPECT_EQ (a.length(), 36);
    EXPECT_EQ (a, a.toLowerCase());
    EXPECT_EQ (a[8], '-');
    EXPECT_EQ (a[14], '4');
    EXPECT_TRUE (a.containsOnly ("0123456789abcdef-"));
}

TEST (FeedbackForm, resultTexts)
{
    struct Case { int code; const char* text; };
    // Only 200 counts as sent and 429 has its own text; every other code, including the other 2xx
    // codes and 0, falls back to couldNotSend.
    const Case cases[] {
        { 200, text::sent },
        { 429, text::tooManyRequests },
        { 201, text::couldNotSend },
        { 204, text::couldNotSend },
        { 500, text::couldNotSend },
        { 0,   text::couldNotSend },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (resultText (c.code), c.text) << c.code;
        // isAccepted must agree with resultText, true for 200 alone.
        EXPECT_EQ (isAccepted (c.code), c.code == 200) << c.code;
    }
}
