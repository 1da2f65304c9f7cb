/*
 * Tests the update-check service with GoogleTest: version parsing and ordering, turning a feed
 * into a status and a release-notes text, accepting downloaded feed text within size and nesting
 * limits, and the cache that records a check. Most tests build JSON from literals, pass it through
 * evaluateFeed, parseDownloadedFeed or the cache functions, and compare the exact output, so each
 * expected string fixes a format the user sees. The cache tests chain createUpdateCacheText,
 * interpretUpdateCache or readUpdateCache, and isUpdateCacheFresh, writing first and then reading
 * back. Two tests write real files under a temporary path.
 */
#include "services/UpdateFeed.h"

#include <iostream>

#include <gtest/gtest.h>

namespace tandrel
{
namespace
{

// Parses a JSON literal for a test and records a failure, naming the text, if it does not parse,
// so a typo in a fixture is not mistaken for a rejected feed.
juce::var json (const juce::String& text)
{
    juce::var parsed;
    const auto result = juce::JSON::parse (text, parsed);
    EXPECT_TRUE (result.wasOk()) << text;
    return parsed;
}

// Pins the version grammar: one to nine decimal digits per part, no leading zeros except a lone 0,
// no signs, prefixes or spaces, and exactly three parts unless two are allowed.
TEST (ParseVersion, ReadsOnlyWellFormedTexts)
{
    // allowTwoParts is the second argument to parseVersion; with it, "14.5" reads as 14.5.0, but
    // one part or four parts still fail.
    struct Case { const char* text; bool allowTwoParts; std::optional<Version> expected; };

    const Case cases[] = {
        { "1.0.2", false, Version { 1, 0, 2 } },
        { "0.0.0", false, Version { 0, 0, 0 } },
        { "10.20.30", false, Version { 10, 20, 30 } },
        { "999999999.0.1", false, Version { 999999999, 0, 1 } },
        { "1000000000.0.1", false, std::nullopt },   // ten digits
        { "1.0", false, std::nullopt },
        { "1.0", true, Version { 1, 0, 0 } },
        { "14.5", true, Version { 14, 5, 0 } },
        { "14.5.1", true, Version { 14, 5, 1 } },
        { "14", true, std::nullopt },
        { "1.0.2.3", false, std::nullopt },
        { "1.0.2.3", true, std::nullopt },
        { "1.01.0", false, std::nullopt },           // leading zero
        { "01.0.0", false, std::nullopt },
        { "1..2", false, std::nullopt },             // empty piece
        { "1.2.", false, std::nullopt },
        { ".1.2", false, std::nullopt },
        { "1.0.2 ", false, std::nullopt },           // no trimming
        { " 1.0.2", false, std::nullopt },
        { "v1.0.2", false, std::nullopt },
        { "1.0.-2", false, std::nullopt },
        { "1.0.+2", false, std::nullopt },
        { "1.a.2", false, std::nullopt },
        { "", false, std::nullopt },
        { "", true, std::nullopt },
    };

    // ASSERT on presence first, so a wrong nullopt stops before the expected optional is
    // dereferenced.
    for (const auto& c : cases)
    {
        const auto parsed = parseVersion (c.text, c.allowTwoParts);
        ASSERT_EQ (parsed.has_value(), c.expected.has_value()) << "'" << c.text << "'";

        if (parsed)
        {
            EXPECT_TRUE (*parsed == *c.expected) << c.text;
        }
    }
}

// Parts compare as numbers, not text: 1.0.3 is below 1.0.10 although "3" sorts after "1" as text,
// and "1.1" filled out to 1.1.0 compares equal to 1.1.0.
TEST (ParseVersion, ComparesPartByPart)
{
    EXPECT_TRUE (*parseVersion ("1.0.3", false) < *parseVersion ("1.0.10", false));
    EXPECT_TRUE (*parseVersion ("1.9.9", false) < *parseVersion ("2.0.0", false));
    EXPECT_TRUE (*parseVersion ("1.1.0", false) <= *parseVersion ("1.1", true));
    EXPECT_FALSE (*parseVersion ("1.2.0", false) < *parseVersion ("1.1.9", false));
}

//==============================================================================
const auto unavailableNotes = juce::String ("Release notes are unavailable for this version. See the downloads page.");

// Installed 1.0.2, latest 1.1.0 and one listed release 1.0.3 give a header, then one block per
// version newest first, with blocks separated by a blank line. Only the latest version's
// releaseNotes are used, so 1.0.3 gets the unavailable text and the empty change is dropped.
TEST (EvaluateFeed, TheWorkedExampleGivesItsNotes)
{
    const auto feed = json (R"({
        "schemaVersion": 1, "version": "1.1.0", "available": true,
        "releaseNotes": { "version": "1.1.0", "summary": "Faster loading", "changes": ["Fix A", "", "Fix B"] },
        "releases": [ { "version": "1.0.3" } ] })");

    const auto result = evaluateFeed (feed, "1.0.2", "14.5", true);

    EXPECT_TRUE (result.updateAvailable);
    EXPECT_EQ (result.status, UpdateStatus::updateFound);
    EXPECT_EQ (result.updateNotes,
               "Update available: 1.1.0\n\nVersion 1.1.0\nFaster loading\n- Fix A\n- Fix B\n\nVersion 1.0.3\n"
                   + unavailableNotes);
}

TEST (EvaluateFeed, CollectsTheReleasesBetweenInstalledAndLatestNewestFirst)
{
    const auto feed = json (R"({
        "schemaVersion": 1, "version": "1.1.0", "available": true,
        "releases": [ { "version": "1.0.2" }, { "version": "1.0.3" }, { "version": "1.0.10" },
                      { "version": "1.2.0" }, { "version": "1.01.0" }, { "version": "1.0.3" }, { "version": 7 } ] })");

    // An empty system version with isMac false is enough, as the feed has no minimumMacOS key.
    const auto notes = evaluateFeed (feed, "1.0.2", {}, false).updateNotes;

    EXPECT_EQ (notes,
               "Update available: 1.1.0\n\nVersion 1.1.0\n" + unavailableNotes
               + "\n\nVersion 1.0.10\n" + unavailableNotes
               + "\n\nVersion 1.0.3\n" + unavailableNotes);
}

// Notes are used only when their version is the latest in three parts, the summary is not blank
// and changes is an array; otherwise the unavailable text replaces them.
TEST (EvaluateFeed, UsesReleaseNotesOnlyWhenWellFormed)
{
    struct Case { const char* name; const char* notes; juce::String expectedBody; };

    // In the first case the summary and changes keep their own spaces, while " " and the number 5
    // are dropped. The body is the summary, a newline, then one "- " line per kept change.
    const Case cases[] = {
        { "complete", R"({ "version": "1.1.0", "summary": "  Better \n", "changes": ["  A ", " ", 5, "B"] })",
          "  Better \n\n-   A \n- B" },
        { "empty changes give the summary alone", R"({ "version": "1.1.0", "summary": "Better", "changes": [] })", "Better" },
        { "a two-part version", R"({ "version": "1.1", "summary": "Better", "changes": [] })", unavailableNotes },
        { "version of another release", R"({ "version": "1.0.3", "summary": "Better", "changes": [] })", unavailableNotes },
        { "a summary of spaces", R"({ "version": "1.1.0", "summary": "   ", "changes": ["A"] })", unavailableNotes },
        { "no changes array", R"({ "version": "1.1.0", "summary": "Better" })", unavailableNotes },
        { "changes not an array", R"({ "version": "1.1.0", "summary": "Better", "changes": "A" })", unavailableNotes },
        { "notes not an object", R"("Better")", unavailableNotes },
    };

    for (const auto& c : cases)
    {
        const auto feed = json (juce::String (R"({ "schemaVersion": 1, "version": "1.1.0", "available": true, "releaseNotes": )")
                                + c.notes + "}");
        EXPECT_EQ (evaluateFeed (feed, "1.0.2", {}, false).updateNotes,
                   "Update available: 1.1.0\n\nVersion 1.1.0\n" + c.expectedBody) << c.name;
    }
}

// A feed must be an object with schemaVersion the integer 1, a three-part string version and
// available the boolean true; anything else, or a malformed installed version, is checkFailed
// rather than upToDate.
TEST (EvaluateFeed, StatusForEachKindOfFeed)
{
    struct Case { const char* name; const char* feed; const char* installed; UpdateStatus expected; };

    const Case cases[] = {
        { "same version", R"({"schemaVersion":1,"version":"1.0.2","available":true})", "1.0.2", UpdateStatus::upToDate },
        { "older feed", R"({"schemaVersion":1,"version":"1.0.1","available":true})", "1.0.2", UpdateStatus::upToDate },
        { "newer feed", R"({"schemaVersion":1,"version":"1.0.3","available":true})", "1.0.2", UpdateStatus::updateFound },
        { "not available", R"({"schemaVersion":1,"version":"1.0.3","available":false})", "1.0.2", UpdateStatus::checkFailed },
        { "available as text", R"({"schemaVersion":1,"version":"1.0.3","available":"true"})", "1.0.2", UpdateStatus::checkFailed },
        { "schema 2", R"({"schemaVersion":2,"version":"1.0.3","available":true})", "1.0.2", UpdateStatus::checkFailed },
        { "schema 1.0", R"({"schemaVersion":1.0,"version":"1.0.3","available":true})", "1.0.2", UpdateStatus::checkFailed },
        { "schema as text", R"({"schemaVersion":"1","version":"1.0.3","available":true})", "1.0.2", UpdateStatus::checkFailed },
        { "two-part feed version", R"({"schemaVersion":1,"version":"1.1","available":true})", "1.0.2", UpdateStatus::checkFailed },
        { "version as number", R"({"schemaVersion":1,"version":103,"available":true})", "1.0.2", UpdateStatus::checkFailed },
        { "malformed installed version", R"({"schemaVersion":1,"version":"1.0.3","available":true})", "1.0", UpdateStatus::checkFailed },
        { "an array", R"([1,2,3])", "1.0.2", UpdateStatus::checkFailed },
    };

    for (const auto& c : cases)
    {
        const auto result = evaluateFeed (json (c.feed), c.installed, "14.5", false);
        EXPECT_EQ (result.status, c.expected) << c.name;
        // updateAvailable must agree with the status in every case, never true alongside upToDate
        // or checkFailed.
        EXPECT_EQ (result.updateAvailable, c.expected == UpdateStatus::updateFound) << c.name;
    }

    // An empty var, as when nothing could be fetched, also counts as a failed check.
    EXPECT_EQ (evaluateFeed ({}, "1.0.2", "14.5", false).status, UpdateStatus::checkFailed);
}

TEST (EvaluateFeed, MinimumMacOSAppliesOnMacOSOnly)
{
    struct Case { const char* minimum; const char* system; bool isMac; UpdateStatus expected; };

    const Case cases[] = {
        { "15.0", "14.5", true, UpdateStatus::checkFailed },
        { "14", "14.5", true, UpdateStatus::checkFailed },      // one part is malformed
        { "14.5", "14.5", true, UpdateStatus::updateFound },
        { "14.5.0", "14.5", true, UpdateStatus::updateFound },
        { "13.2", "14.5.1", true, UpdateStatus::updateFound },
        { "14.5", "", true, UpdateStatus::checkFailed },        // no comparable system version
        // Elsewhere the system version is not a macOS version: the key is ignored.
        { "15.0", "14.5", false, UpdateStatus::updateFound },
        { "15.0", "6.1.0", false, UpdateStatus::updateFound },
        { "14", "", false, UpdateStatus::updateFound },
    };

    for (const auto& c : cases)
    {
        // The minimum is spliced into the JSON as a string value, so each case differs only in
        // that key.
        const auto feed = json (juce::String (R"({"schemaVersion":1,"version":"1.1.0","available":true,"minimumMacOS":")")
                                + c.minimum + "\"}");
        EXPECT_EQ (evaluateFeed (feed, "1.0.2", c.system, c.isMac).status, c.expected)
            << c.minimum << " on " << c.system << (c.isMac ? " (macOS)" : "");
    }

    // Without the key the system version is not looked at, even on macOS.
    EXPECT_EQ (evaluateFeed (json (R"({"schemaVersion":1,"version":"1.1.0","available":true})"), "1.0.2", "", true).status,
               UpdateStatus::updateFound);
}

// The three-argument overload takes the platform from the build, so the same 99.0 minimum fails
// the check on macOS and is ignored elsewhere.
TEST (EvaluateFeed, TheProductEntryPointFollowsThisPlatform)
{
    const auto feed = json (R"({"schemaVersion":1,"version":"1.1.0","available":true,"minimumMacOS":"99.0"})");

   #if JUCE_MAC
    EXPECT_EQ (evaluateFeed (feed, "1.0.2", "14.5").status, UpdateStatus::checkFailed);
   #else
    EXPECT_EQ (evaluateFeed (feed, "1.0.2", "6.1").status, UpdateStatus::updateFound);
   #endif
}

//==============================================================================
TEST (DownloadedFeed, AcceptsOnlyWellFormedDocumentsWithinTheLimit)
{
    // The smallest document accepted: the three required keys, with available false still counting
    // as well formed.
    const juce::String accepted = R"({"schemaVersion":1,"version":"1.0.2","available":false})";

    EXPECT_TRUE (parseDownloadedFeed (accepted).has_value());
    EXPECT_FALSE (parseDownloadedFeed ({}).has_value());
    EXPECT_FALSE (parseDownloadedFeed (R"({"schemaVersion":1,"version":"1.0.2","available":tru)").has_value());
    // Raw text is rejected if it is empty, truncated, not JSON, has a two-part version or lacks
    // available, not only if it fails to parse.
    EXPECT_FALSE (parseDownloadedFeed (R"({"schemaVersion":1,"version":"1.0","available":true})").has_value());
    EXPECT_FALSE (parseDownloadedFeed (R"({"schemaVersion":1,"version":"1.0.2"})").has_value());
    EXPECT_FALSE (parseDownloadedFeed ("<html>moved</html>").has_value());

    // Padding inside the document brings it to exactly the limit, then one byte over.
    const auto padded = [&] (int totalBytes)
    {
        const juce::String head = R"({"schemaVersion":1,"version":"1.0.2","available":true,"pad":")";
        // The x count is the target minus the head and the closing quote and brace, so the result
        // is exactly totalBytes long in ASCII; 262144 is accepted and 262145 is not.
        return head + juce::String::repeatedString ("x", totalBytes - head.length() - 2) + "\"}";
    };

    EXPECT_TRUE (parseDownloadedFeed (padded (262144)).has_value());
    EXPECT_FALSE (parseDownloadedFeed (padded (262145)).has_value());
}

/** An accepted document whose "pad" holds arrays nested to the given depth in all. */
juce::String feedNestedTo (int depth)
{
    // The outer object counts as one level, so depth 3 adds "[[]]" for three levels in all.
    const auto inner = depth - 1;
    return R"({"schemaVersion":1,"version":"1.0.2","available":true,"pad":)"
         + juce::String::repeatedString ("[", inner) + juce::String::repeatedString ("]", inner) + "}";
}

TEST (DownloadedFeed, NestingDeeperThanTheLimitIsMalformed)
{
    struct Case { const char* name; juce::String text; int depth; };

    // Brackets inside double- or single-quoted strings are skipped, a double quote inside a
    // single-quoted string does not open a string, closers with nothing open do not lower the
    // count below zero, and text with no brackets measures 0.
    const Case cases[] = {
        { "flat", R"({"a":[1,{"b":2}],"c":{}})", 3 },
        { "brackets in strings", R"({"a":"[[{{","b":'[[["',"c":"\"[["})", 1 },
        { "a quote inside a single-quoted string hides nothing", R"(['"',[[[]]]])", 4 },
        { "unbalanced closers", "]]]][[", 2 },
        { "not JSON", "hello", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (services::measureJsonNestingDepth (c.text), c.depth) << c.name;

    EXPECT_EQ (services::maxJsonNestingDepth, 64);
    // The limit is inclusive: 64 levels parse and 65 are refused before parsing.
    EXPECT_TRUE (parseDownloadedFeed (feedNestedTo (64)).has_value());
    EXPECT_FALSE (parseDownloadedFeed (feedNestedTo (65)).has_value());

    // Under the size limit, deep enough to overflow a pool thread's stack inside JUCE's parser.
    EXPECT_FALSE (parseDownloadedFeed (juce::String::repeatedString ("[", 200000)).has_value());
    // Seeded with 1 so the isVoid check shows that a refused parse also clears the output.
    juce::var parsed { 1 };
    EXPECT_TRUE (services::parseJsonWithinDepth (juce::String::repeatedString ("{\"a\":", 100000), parsed).failed());
    EXPECT_TRUE (parsed.isVoid());
}

//==============================================================================
TEST (UpdateCacheDecision, FreshOnlyForThisVersionWithinADay)
{
    // A fixed clock makes each case an exact distance in seconds from now.
    const juce::int64 now = 1'800'000'000;

    struct Case { const char* name; juce::String text; bool fresh; };

    const auto cacheText = [] (juce::int64 checkedAt, const char* version)
    {
        return createUpdateCacheText (checkedAt, json (R"({"schemaVersion":1,"version":"1.0.2","available":true})"), version, true);
    };

    // Fresh means written no earlier than 86399 seconds before now and not after it, by the same
    // installed version, with checkedAt a whole number. A timestamp one second in the future or
    // exactly 86400 old is refused, as are unreadable or non-object caches.
    const Case cases[] = {
        { "fresh", cacheText (now - 60, "1.0.2"), true },
        { "just under a day", cacheText (now - 86399, "1.0.2"), true },
        { "written this second", cacheText (now, "1.0.2"), true },
        { "stale", cacheText (now - 86400, "1.0.2"), false },
        { "future", cacheText (now + 1, "1.0.2"), false },
        { "other version", cacheText (now - 60, "1.0.1"), false },
        { "zero", cacheText (0, "1.0.2"), false },
        { "checkedAt as text", R"({"checkedAt":"1799999940","feed":null,"installedVersion":"1.0.2","fetchSucceeded":true})", false },
        { "checkedAt as a fraction", R"({"checkedAt":1799999940.5,"feed":null,"installedVersion":"1.0.2","fetchSucceeded":true})", false },
        { "unreadable", "{\"checkedAt\":17999", false },
        { "not an object", "[1799999940]", false },
    };

    // Parsing with juce::JSON::parse rather than the json helper lets the unreadable case fail
    // quietly into an empty cache.
    for (const auto& c : cases)
        EXPECT_EQ (isUpdateCacheFresh (interpretUpdateCache (juce::JSON::parse (c.text), "1.0.2"), now), c.fresh) << c.name;
}

// The cache is written on one line with keys in a fixed order, the feed embedded as an object or
// as null, and only a boolean true reads back as fetchSucceeded.
TEST (UpdateCacheDecision, ReadsTheFeedAndTheOutcomeBack)
{
    const auto text = createUpdateCacheText (1'800'000'000, json (R"({"schemaVersion":1,"version":"1.1.0","available":true})"),
                                             "1.0.2", true);
    const auto cache = interpretUpdateCache (juce::JSON::parse (text), "1.0.2");

    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.startsWith (R"({"checkedAt": 1800000000, "feed": {)"));
    EXPECT_TRUE (text.endsWith (R"("installedVersion": "1.0.2", "fetchSucceeded": true})"));
    EXPECT_EQ (cache.checkedAt, 1'800'000'000);
    EXPECT_TRUE (cache.fetchSucceeded);
    EXPECT_EQ (cache.feed.getProperty ("version", {}).toString(), "1.1.0");

    EXPECT_EQ (createUpdateCacheText (5, {}, "1.0.2", false),
               R"({"checkedAt": 5, "feed": null, "installedVersion": "1.0.2", "fetchSucceeded": false})");
    EXPECT_FALSE (interpretUpdateCache (juce::JSON::parse (R"({"fetchSucceeded":"true"})"), "1.0.2").fetchSucceeded);
}

TEST (UpdateCacheDecision, FilesThatCannotBeUsedReadAsEmpty)
{
    // The temporary path is made into a directory so the test can also pass a directory where a
    // file is expected.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    const auto dir = folder.getFile();
    const auto good = createUpdateCacheText (1'800'000'000, {}, "1.0.2", true);

    const auto write = [&] (const char* name, const juce::String& text)
    {
        const auto file = dir.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    };

    // Every unusable source gives checkedAt 0: a missing file, a directory, a file over
    // maxCacheFileBytes or one that is too deeply nested. A file padded with spaces to exactly the
    // limit is still read.
    EXPECT_EQ (readUpdateCache (write ("good.json", good), "1.0.2").checkedAt, 1'800'000'000);
    EXPECT_EQ (readUpdateCache (dir.getChildFile ("missing.json"), "1.0.2").checkedAt, 0);
    EXPECT_EQ (readUpdateCache (dir, "1.0.2").checkedAt, 0);
    EXPECT_EQ (readUpdateCache (write ("big.json", good + juce::String::repeatedString (" ", (int) maxCacheFileBytes)), "1.0.2").checkedAt, 0);
    EXPECT_EQ (readUpdateCache (write ("limit.json", good + juce::String::repeatedString (" ", (int) maxCacheFileBytes - good.length())), "1.0.2").checkedAt,
               1'800'000'000);
    // Seeded with the bytes that would overflow the parser's stack: read as no cache at all.
    EXPECT_EQ (readUpdateCache (write ("deep.json", juce::String::repeatedString ("[", 200000)), "1.0.2").checkedAt, 0);

    // The directory and the files written into it are removed here.
    dir.deleteRecursively();
}

// The writer escapes what the feed holds, so its cache is larger than the feed itself.
TEST (UpdateCacheDecision, EveryAcceptedFeedCanBeReadBack)
{
    // Each case writes the cache for a feed at the size or depth limit and reads it back through
    // readUpdateCache, so the cache limits must leave room for the escaping and the wrapping keys.
    const juce::TemporaryFile cacheFile (".json");

    /** An accepted feed of about the given size, its notes made of the piece repeated. */
    const auto feedOf = [] (int bytes, const juce::String& piece)
    {
        const juce::String head = R"({"schemaVersion":1,"version":"1.1.0","available":true,"notes":")";
        // room is counted in UTF-8 bytes and only whole pieces fit, so each feed stays at or just
        // under the requested size.
        const auto room = bytes - (int) head.getNumBytesAsUTF8() - 2;
        return head + juce::String::repeatedString (piece, room / (int) piece.getNumBytesAsUTF8()) + "\"}";
    };

    struct Case { const char* name; juce::String feed; };

    const Case cases[] = {
        { "240 KB of Russian and Japanese", feedOf (240 * 1024, juce::CharPointer_UTF8 ("\xd0\x9f\xd1\x80\xd0\xb8 \xe6\x97\xa5\xe6\x9c\xac ")) },
        { "the limit in control characters", feedOf ((int) maxFeedBytes, juce::String::charToString (1)) },
        { "the limit in four-byte characters", feedOf ((int) maxFeedBytes, juce::CharPointer_UTF8 ("\xf0\x9f\xa5\x81")) },
        { "the limit nested to the deepest", feedNestedTo (services::maxJsonNestingDepth) },
    };

    for (const auto& c : cases)
    {
        const auto feed = parseDownloadedFeed (c.feed);
        ASSERT_TRUE (feed.has_value()) << c.name;

        // The cache is written without Unicode header bytes, so the file holds just the generated
        // text.
        ASSERT_TRUE (cacheFile.getFile().replaceWithText (createUpdateCacheText (1'800'000'000, *feed, "1.0.2", true),
                                                          false, false, nullptr));
        const auto cache = readUpdateCache (cacheFile.getFile(), "1.0.2");

        EXPECT_EQ (cache.checkedAt, 1'800'000'000) << c.name;
        EXPECT_TRUE (cache.fetchSucceeded) << c.name;
        // The feed is compared as serialised JSON, so any value changed in the round trip fails
        // the case.
        EXPECT_EQ (juce::JSON::toString (cache.feed, true), juce::JSON::toString (*feed, true)) << c.name;
        // Prints the feed and cache sizes so the growth from escaping can be seen in the test log.
        std::cout << "    " << c.name << ": feed " << c.feed.getNumBytesAsUTF8() << " bytes, cache "
                  << cacheFile.getFile().getSize() << " bytes\n";
    }
}

// The footer text is fixed for every status, and the tooltip only for upToDate and checkFailed.
TEST (UpdateStatusTexts, MatchTheFooter)
{
    EXPECT_EQ (getUpdateStatusText (UpdateStatus::notChecked), "Not checked");
    EXPECT_EQ (getUpdateStatusText (UpdateStatus::checking), "Checking...");
    EXPECT_EQ (getUpdateStatusText (UpdateStatus::upToDate), "Latest version");
    EXPECT_EQ (getUpdateStatusText (UpdateStatus::updateFound), "Update available");
    EXPECT_EQ (getUpdateStatusText (UpdateStatus::checkFailed), "Couldn't check");
    EXPECT_EQ (getUpdateStatusTooltip (UpdateStatus::upToDate), "You're on the latest available version.");
    EXPECT_EQ (getUpdateStatusTooltip (UpdateStatus::checkFailed),
               "Could not confirm the latest version. You can check the downloads page.");
}

} // namespace
} // namespace tandrel
