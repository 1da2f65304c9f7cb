/*
 * Tests the pure helpers behind usage analytics by passing values in and checking values out, with
 * no thread, clock or network. Covered are installation-id validation, UTC date formatting, the
 * decision to keep, make or refuse an id given the state file's contents, reading that file from
 * disk, the exact text of the state file and request body, the https check and the device hash.
 * decideInstallationId gets today's date and an id generator, so every case is deterministic.
 */
#include "services/DeviceHash.h"
#include "services/UsageState.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

namespace tandrel::analytics
{
namespace
{

// A valid id has 36 characters in groups of 8-4-4-4-12 hex digits separated by dashes. The third
// group must start with 4, the fourth with 8, 9, a or b in either case, and hex digits may be
// upper or lower case.
TEST (InstallationId, AcceptsOnlyDashedVersionFourUuids)
{
    struct Case { const char* text; bool expected; };

    const Case cases[] = {
        { "0f8fad5b-d9cb-469f-a165-70867728950e", true },
        { "0F8FAD5B-D9CB-469F-A165-70867728950E", true },    // upper-case hex
        { "0f8fad5b-d9cb-469f-8165-70867728950e", true },    // variant 8
        { "0f8fad5b-d9cb-469f-9165-70867728950e", true },
        { "0f8fad5b-d9cb-469f-b165-70867728950e", true },
        { "0f8fad5b-d9cb-469f-B165-70867728950e", true },
        { "0f8fad5b-d9cb-369f-a165-70867728950e", false },   // version 3
        { "0f8fad5b-d9cb-469f-c165-70867728950e", false },   // variant outside 89ab
        { "0f8fad5b-d9cb-469f-7165-70867728950e", false },
        { "0f8fad5b-d9cb-469f-a165-70867728950", false },    // 35 characters
        { "0f8fad5b-d9cb-469f-a165-70867728950e0", false },  // 37 characters
        { "0f8fad5bd-9cb-469f-a165-70867728950e", false },   // dash in the wrong place
        { "0f8fad5b-d9cb-469f-a165-70867728950g", false },   // not hex
        { "0f8fad5b-d9cb-469f-a165 70867728950e", false },
        { "0f8fad5b0d9cb0469f0a165070867728950e", false },
        { "", false },
    };

    // The text is streamed on failure so the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ (isInstallationId (c.text), c.expected) << c.text;
}

// Ties id creation to id validation: each of fifty fresh juce::Uuid dashed strings must pass and
// already be lower case.
TEST (InstallationId, FreshJuceUuidsPass)
{
    for (int i = 0; i < 50; ++i)
    {
        const auto id = juce::Uuid().toDashedString();
        EXPECT_TRUE (isInstallationId (id)) << id;
        EXPECT_EQ (id, id.toLowerCase());
    }
}

// The -1 case shows that a time just before the epoch falls on the previous day, so days are
// counted by flooring rather than by truncating toward zero.
TEST (UtcDate, IsTheCalendarDateInUtc)
{
    struct Case { juce::int64 milliseconds; const char* expected; };

    const Case cases[] = {
        { 0, "1970-01-01" },
        { 86399999, "1970-01-01" },
        { 86400000, "1970-01-02" },
        { 951782400000, "2000-02-29" },          // leap day
        { 1798761599000, "2026-12-31" },         // last second of a year
        { 1798761600000, "2027-01-01" },
        { -1, "1969-12-31" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatUtcDate (juce::Time (c.milliseconds)), juce::String (c.expected)) << c.milliseconds;
}

//==============================================================================
constexpr auto validId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// A recognisable version-4 id returned by the generator, so a case that makes a new id shows it.
constexpr auto newId = "11111111-2222-4333-8444-555555555555";
constexpr auto today = "2026-12-12";

// Fills StateFileContents as an existing regular file whose size is the UTF-8 byte count of its
// text, as readStateFile would report it.
StateFileContents fileWith (const juce::String& text)
{
    return { true, false, (juce::int64) text.getNumBytesAsUTF8(), text };
}

// A returned id means ping with it and std::nullopt means refuse; a missing file yields the
// generator's new id, and any unreadable or suspicious contents refuse without making one.
TEST (UsageStateDecision, KeepsOrMakesTheIdOrStops)
{
    struct Case
    {
        const char* name;
        StateFileContents contents;
        std::optional<juce::String> expected;
    };

    const Case cases[] = {
        { "missing file makes a new id", {}, juce::String (newId) },
        { "yesterday keeps the id",
          fileWith (createStateFileText (validId, "2026-12-11")), juce::String (validId) },
        { "last year keeps the id",
          fileWith (R"({"analyticsInstallationId":"0f8fad5b-d9cb-469f-a165-70867728950e","lastAnalyticsAttemptDate":"2025-12-31"})"),
          juce::String (validId) },
        { "upper-case id is kept as written",
          fileWith (R"({"analyticsInstallationId":"0F8FAD5B-D9CB-469F-A165-70867728950E","lastAnalyticsAttemptDate":"2026-12-11"})"),
          juce::String ("0F8FAD5B-D9CB-469F-A165-70867728950E") },
        { "today: another process pinged", fileWith (createStateFileText (validId, today)), std::nullopt },
        { "a future date", fileWith (createStateFileText (validId, "2027-01-01")), std::nullopt },
        { "date of the wrong length", fileWith (createStateFileText (validId, "2026-1-1")), std::nullopt },
        { "date not a string",
          fileWith (R"({"analyticsInstallationId":"0f8fad5b-d9cb-469f-a165-70867728950e","lastAnalyticsAttemptDate":20261211})"),
          std::nullopt },
        { "version digit not 4",
          fileWith (createStateFileText ("0f8fad5b-d9cb-369f-a165-70867728950e", "2026-12-11")), std::nullopt },
        { "variant outside 89ab",
          fileWith (createStateFileText ("0f8fad5b-d9cb-469f-c165-70867728950e", "2026-12-11")), std::nullopt },
        { "damaged JSON", fileWith (R"({"analyticsInstallationId":"0f8fad5b-d9)"), std::nullopt },
        { "an array", fileWith ("[1,2]"), std::nullopt },
        { "empty file", fileWith (""), std::nullopt },
        { "a folder", { true, true, 0, {} }, std::nullopt },
        { "oversized", { true, false, 1025, {} }, std::nullopt },
    };

    // The generator always returns newId, so a newly made id can be told apart from a kept one.
    for (const auto& c : cases)
        EXPECT_EQ (decideInstallationId (c.contents, today, [] { return juce::String (newId); }), c.expected) << c.name;
}

// readStateFile reports a missing path as not existing and a folder as existing. For a file over
// the limit it gives the size but leaves the text empty.
TEST (UsageStateDecision, ReadsFilesFoldersAndOversizedFilesFromDisk)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    const auto dir = folder.getFile();

    EXPECT_FALSE (readStateFile (dir.getChildFile ("missing.json")).exists);

    const auto asFolder = readStateFile (dir);
    EXPECT_TRUE (asFolder.exists);
    EXPECT_TRUE (asFolder.isFolder);

    const auto big = dir.getChildFile ("big.json");
    ASSERT_TRUE (big.replaceWithText (juce::String::repeatedString ("x", 1025)));
    const auto oversized = readStateFile (big);
    EXPECT_EQ (oversized.size, 1025);
    EXPECT_TRUE (oversized.text.isEmpty());
    EXPECT_FALSE (decideInstallationId (oversized, today, [] { return juce::String (newId); }).has_value());

    const auto exactLimit = dir.getChildFile ("limit.json");
    const auto text = createStateFileText (validId, "2026-12-11");
    // Pads valid ASCII text to exactly 1024 bytes, which is still accepted, so the limit is
    // inclusive.
    ASSERT_TRUE (exactLimit.replaceWithText (text + juce::String::repeatedString (" ", 1024 - text.length())));
    EXPECT_EQ (decideInstallationId (readStateFile (exactLimit), today, [] { return juce::String (newId); }),
               std::optional<juce::String> (validId));

    // The folder holds created files, so it is removed recursively.
    dir.deleteRecursively();
}

// The state file is a single line, with ": " after each key and ", " between entries, in this key
// order.
TEST (UsageStateFile, IsOneLineWithTheKeysInOrder)
{
    EXPECT_EQ (createStateFileText (validId, today),
               R"({"analyticsInstallationId": "0f8fad5b-d9cb-469f-a165-70867728950e", "lastAnalyticsAttemptDate": "2026-12-12"})");
}

TEST (UsageRequestBody, CarriesTheDeviceHashOnlyWhenKnown)
{
    const auto hash = juce::String::repeatedString ("a", 64);

    // An empty hash omits the deviceHash key entirely.
    EXPECT_EQ (createUsageRequestBody (validId, "1.0.2", {}),
               R"({"installationId": "0f8fad5b-d9cb-469f-a165-70867728950e", "pluginVersion": "1.0.2"})");
    EXPECT_EQ (createUsageRequestBody (validId, "1.0.2", hash),
               R"({"installationId": "0f8fad5b-d9cb-469f-a165-70867728950e", "pluginVersion": "1.0.2", "deviceHash": ")"
                   + hash + "\"}");
}

// The scheme is matched without regard to case and must be followed by "://"; a single slash,
// another scheme or empty text fail.
TEST (UsageServiceUrl, OnlyHttpsIsUsed)
{
    EXPECT_TRUE (isSecureServiceUrl ("https://api.tandrel.app"));
    EXPECT_TRUE (isSecureServiceUrl ("HTTPS://API.TANDREL.APP"));
    EXPECT_FALSE (isSecureServiceUrl ("http://api.tandrel.app"));
    EXPECT_FALSE (isSecureServiceUrl ("https:/api.tandrel.app"));
    EXPECT_FALSE (isSecureServiceUrl ("ftp://api.tandrel.app"));
    EXPECT_FALSE (isSecureServiceUrl (""));
}

// The hash is 64 lower-case hex characters and ignores a trailing newline. Changing one character
// changes it, it contains no run of the identifier, and an identifier of only whitespace gives an
// empty hash.
TEST (DeviceHash, IsAStableSaltedDigestThatHidesTheIdentifier)
{
    const auto hash = hashDeviceIdentifier ("3f1b0c8e2a4d4e5f9a7b6c5d4e3f2a1b");

    EXPECT_EQ (hash.length(), 64);
    EXPECT_TRUE (hash.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (hash, hashDeviceIdentifier ("3f1b0c8e2a4d4e5f9a7b6c5d4e3f2a1b\n"));
    EXPECT_NE (hash, hashDeviceIdentifier ("3f1b0c8e2a4d4e5f9a7b6c5d4e3f2a1c"));
    // Salted: not the plain digest of the identifier.
    EXPECT_NE (hash, juce::SHA256 (juce::String ("3f1b0c8e2a4d4e5f9a7b6c5d4e3f2a1b").toUTF8()).toHexString());
    EXPECT_FALSE (hash.contains ("3f1b0c8e2a4d"));
    EXPECT_TRUE (hashDeviceIdentifier ("  ").isEmpty());
}

} // namespace
} // namespace tandrel::analytics
