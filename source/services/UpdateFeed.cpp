/*
 * Turns the update feed and the cache file into decisions: it parses versions, vets downloaded
 * documents, works out the update status and notes, and reads and writes the cache. Downloaded
 * text passes through parseDownloadedFeed, which bounds its size and nesting and requires
 * isAcceptedFeed. The cached copy passes through readUpdateCache and interpretUpdateCache, and
 * isUpdateCacheFresh decides whether it may stand in for a download. evaluateFeed then compares
 * the feed's version with the installed one and, for an update, gathers release notes for each
 * version between them, newest first. Malformed input gives empty or default results rather than
 * errors.
 */
#include "services/UpdateFeed.h"

#include <algorithm>
#include <vector>

namespace tandrel
{

namespace
{
    // Only int and int64 vars count; a double-typed value fails even when it holds a whole number.
    bool isJsonInteger (const juce::var& value)
    {
        return value.isInt() || value.isInt64();
    }

    // A string of only spaces counts as absent, so blank summaries and change lines are treated
    // like missing ones.
    bool hasTextBeyondWhiteSpace (const juce::var& value)
    {
        return value.isString() && value.toString().containsNonWhitespaceChars();
    }

    // One release to describe: the parsed version for sorting and de-duplication, the text exactly
    // as the feed wrote it for display and for matching its notes, and the raw notes value.
    struct Entry
    {
        Version version;
        juce::String versionText;
        juce::var releaseNotes;
    };

    // Notes are used only when they name the same version text as the entry, so notes attached to
    // another release fall back to the downloads-page sentence; each non-blank change becomes a "-
    // " line under the summary, and other items are skipped.
    juce::String describeRelease (const Entry& entry)
    {
        const auto& notes = entry.releaseNotes;
        const auto notesVersion = notes.getProperty ("version", {});
        const auto summary = notes.getProperty ("summary", {});
        const auto changes = notes.getProperty ("changes", {});

        if (! notes.isObject()
            || ! notesVersion.isString() || notesVersion.toString() != entry.versionText
            || ! hasTextBeyondWhiteSpace (summary)
            || ! changes.isArray())
            return "Release notes are unavailable for this version. See the downloads page.";

        auto text = summary.toString();

        for (const auto& change : *changes.getArray())
            if (hasTextBeyondWhiteSpace (change))
                text << "\n- " << change.toString();

        return text;
    }
}

//==============================================================================
std::optional<Version> parseVersion (const juce::String& text, bool allowTwoParts)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ".", {});

    // addTokens drops nothing: "1..2" gives three pieces, one of them empty.
    if (! (pieces.size() == 3 || (allowTwoParts && pieces.size() == 2)))
        return std::nullopt;

    // Parts not given stay zero, so the two-part "14.5" reads as 14.5.0.
    int values[3] = { 0, 0, 0 };

    for (int i = 0; i < pieces.size(); ++i)
    {
        const auto& piece = pieces[i];

        // Nine digits keep the value within int, since 999999999 is below 2147483647, so
        // getIntValue cannot overflow; signs, spaces and any other characters are refused.
        if (piece.isEmpty() || piece.length() > 9 || ! piece.containsOnly ("0123456789"))
            return std::nullopt;

        // "0" is accepted but "01" is not, so each version has one spelling.
        if (piece.length() > 1 && piece[0] == '0')
            return std::nullopt;

        values[i] = piece.getIntValue();
    }

    return Version { values[0], values[1], values[2] };
}

//==============================================================================
juce::String getUpdateStatusText (UpdateStatus status)
{
    switch (status)
    {
        case UpdateStatus::notChecked:   return "Not checked";
        case UpdateStatus::checking:     return "Checking...";
        case UpdateStatus::upToDate:     return "Latest version";
        case UpdateStatus::updateFound:  return "Update available";
        case UpdateStatus::checkFailed:  return "Couldn't check";
    }

    // Reached only for a value outside the enumerators, such as one cast from an int.
    return "Couldn't check";
}

juce::String getUpdateStatusTooltip (UpdateStatus status)
{
    switch (status)
    {
        case UpdateStatus::notChecked:   return "Not checked";
        case UpdateStatus::checking:     return "Checking...";
        case UpdateStatus::upToDate:     return "You're on the latest available version.";
        case UpdateStatus::updateFound:  return "Update available";
        case UpdateStatus::checkFailed:  return "Could not confirm the latest version. You can check the downloads page.";
    }

    return "Could not confirm the latest version. You can check the downloads page.";
}

//==============================================================================
bool isAcceptedFeed (const juce::var& feed)
{
    if (! feed.isObject())
        return false;

    const auto schemaVersion = feed.getProperty ("schemaVersion", {});
    const auto version = feed.getProperty ("version", {});

    // Only the shape needed to store and later evaluate the feed is checked here; whether
    // "available" is true, the release notes and the macOS minimum are left to evaluateFeed.
    return isJsonInteger (schemaVersion) && static_cast<juce::int64> (schemaVersion) == 1
        && version.isString() && parseVersion (version.toString(), false).has_value()
        && feed.getProperty ("available", {}).isBool();
}

// Picks the platform at compile time and forwards to the four-argument form.
FeedEvaluation evaluateFeed (const juce::var& feed, const juce::String& installedVersion, const juce::String& osVersion)
{
   #if JUCE_MAC
    constexpr bool systemIsMacOS = true;
   #else
    constexpr bool systemIsMacOS = false;
   #endif

    return evaluateFeed (feed, installedVersion, osVersion, systemIsMacOS);
}

FeedEvaluation evaluateFeed (const juce::var& feed, const juce::String& installedVersion,
                             const juce::String& osVersion, bool systemIsMacOS)
{
    // Starts as not available with status checkFailed, which every early return below keeps.
    FeedEvaluation result;

    if (! feed.isObject())
        return result;

    const auto schemaVersion = feed.getProperty ("schemaVersion", {});
    const auto available = feed.getProperty ("available", {});
    const auto versionValue = feed.getProperty ("version", {});

    // A feed whose "available" is false or not a boolean ends here too, giving checkFailed rather
    // than upToDate.
    if (! isJsonInteger (schemaVersion) || static_cast<juce::int64> (schemaVersion) != 1
        || ! available.isBool() || ! static_cast<bool> (available)
        || ! versionValue.isString())
        return result;

    const auto latestText = versionValue.toString();
    const auto installed = parseVersion (installedVersion, false);
    const auto latest = parseVersion (latestText, false);

    // An installed version that does not parse, such as one with a suffix, also gives checkFailed,
    // since nothing can be compared.
    if (! installed.has_value() || ! latest.has_value())
        return result;

    // The key states a macOS version; any other system's version text is not comparable to it.
    const auto minimumMacOS = feed.getProperty ("minimumMacOS", {});

    if (systemIsMacOS && minimumMacOS.isString())
    {
        const auto minimum = parseVersion (minimumMacOS.toString(), true);
        const auto system = parseVersion (osVersion, true);

        // A system below the minimum, or a minimum or system version that cannot be read, leaves
        // checkFailed. Example: minimum "14.0" against system "13.6" compares 13.6.0 with 14.0.0,
        // finds it lower and returns.
        if (! minimum.has_value() || ! system.has_value() || *system < *minimum)
            return result;
    }

    // Only a strictly newer feed version is an update; an equal or older one means upToDate.
    if (*latest <= *installed)
    {
        result.status = UpdateStatus::upToDate;
        return result;
    }

    std::vector<Entry> entries;
    const auto releases = feed.getProperty ("releases", {});

    if (releases.isArray())
    {
        for (const auto& release : *releases.getArray())
        {
            const auto releaseVersion = release.getProperty ("version", {});

            if (! releaseVersion.isString())
                continue;

            // Releases outside the open range between installed and latest are dropped, so the
            // latest never comes in twice through them. Example: with installed 1.0.0 and latest
            // 1.3.0, releases 1.1.0, 1.2.0, 1.2.0 and 1.4.0 keep 1.1.0 and both 1.2.0 entries.
            if (const auto v = parseVersion (releaseVersion.toString(), false))
                if (*installed < *v && *v < *latest)
                    entries.push_back ({ *v, releaseVersion.toString(), release.getProperty ("releaseNotes", {}) });
        }
    }

    entries.push_back ({ *latest, latestText, feed.getProperty ("releaseNotes", {}) });

    // Sorts newest first; the stable sort keeps equal versions in feed order, so the example
    // becomes 1.3.0, 1.2.0, 1.2.0, 1.1.0.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const Entry& a, const Entry& b) { return b.version < a.version; });

    result.updateAvailable = true;
    result.status = UpdateStatus::updateFound;
    result.updateNotes = "Update available: " + latestText;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Skips a repeat of the previous version, keeping the first in feed order; the example's
        // notes show 1.3.0, 1.2.0 and 1.1.0.
        if (i > 0 && entries[i].version == entries[i - 1].version)
            continue;

        result.updateNotes << "\n\nVersion " << entries[i].versionText << "\n" << describeRelease (entries[i]);
    }

    return result;
}

//==============================================================================
UpdateCache interpretUpdateCache (const juce::var& parsed, const juce::String& installedVersion)
{
    UpdateCache cache;

    if (! parsed.isObject())
        return cache;

    cache.feed = parsed.getProperty ("feed", {});

    const auto checkedAt = parsed.getProperty ("checkedAt", {});
    // Each field falls back on its own, so a cache missing one key keeps the others; a non-integer
    // checkedAt becomes 0, which isUpdateCacheFresh never treats as fresh.
    cache.checkedAt = isJsonInteger (checkedAt) ? static_cast<juce::int64> (checkedAt) : 0;

    const auto writer = parsed.getProperty ("installedVersion", {});
    // A cache written by another installed version is still read, but it is marked so that it is
    // never fresh.
    cache.writtenBySameVersion = writer.isString() && writer.toString() == installedVersion;

    const auto fetchSucceeded = parsed.getProperty ("fetchSucceeded", {});
    cache.fetchSucceeded = fetchSucceeded.isBool() && static_cast<bool> (fetchSucceeded);

    return cache;
}

UpdateCache readUpdateCache (const juce::File& cacheFile, const juce::String& installedVersion)
{
    // The size is checked before loading, so an oversized file is never read into memory.
    if (! cacheFile.existsAsFile() || cacheFile.getSize() > maxCacheFileBytes)
        return {};

    juce::var parsed;

    if (services::parseJsonWithinDepth (cacheFile.loadFileAsString(), parsed, maxCacheNestingDepth).failed())
        return {};

    return interpretUpdateCache (parsed, installedVersion);
}

bool isUpdateCacheFresh (const UpdateCache& cache, juce::int64 nowSeconds)
{
    const auto age = nowSeconds - cache.checkedAt;
    // Fresh means written by this version and aged 0 to 86399 seconds; a cache from 86400 seconds
    // ago, or one stamped in the future with a negative age, forces a new download.
    return cache.writtenBySameVersion && cache.checkedAt > 0 && age >= 0 && age <= 86399;
}

juce::String createUpdateCacheText (juce::int64 checkedAt, const juce::var& feed,
                                    const juce::String& installedVersion, bool fetchSucceeded)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("checkedAt", checkedAt);
    // A missing feed is written as null, never as the writer's "undefined".
    object->setProperty ("feed", feed.isObject() || feed.isArray() || feed.isString() || feed.isBool()
                                     || feed.isInt() || feed.isInt64() || feed.isDouble() ? feed : juce::var());
    object->setProperty ("installedVersion", installedVersion);
    object->setProperty ("fetchSucceeded", fetchSucceeded);
    // Passing true writes the whole object on one line.
    return juce::JSON::toString (juce::var (object.release()), true);
}

std::optional<juce::var> parseDownloadedFeed (const juce::String& body)
{
    // The limit counts UTF-8 bytes, 262144 of them, the same value the downloader uses by default
    // as its body limit.
    if (body.isEmpty() || (juce::int64) body.getNumBytesAsUTF8() > maxFeedBytes)
        return std::nullopt;

    juce::var parsed;

    if (services::parseJsonWithinDepth (body, parsed).failed() || ! isAcceptedFeed (parsed))
        return std::nullopt;

    return parsed;
}

} // namespace tandrel
