#pragma once

#include "services/BoundedJson.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <tuple>

namespace tandrel
{

//==============================================================================
/** A three-part release version; compares by major, then minor, then patch. */
struct Version
{
    int major = 0;
    int minor = 0;
    int patch = 0;

    auto asTuple() const noexcept { return std::tie (major, minor, patch); }
    bool operator<  (const Version& other) const noexcept { return asTuple() <  other.asTuple(); }
    bool operator<= (const Version& other) const noexcept { return asTuple() <= other.asTuple(); }
    bool operator== (const Version& other) const noexcept { return asTuple() == other.asTuple(); }
    bool operator!= (const Version& other) const noexcept { return asTuple() != other.asTuple(); }
};

/** Reads "1.2.3" (or "14.5" when two parts are allowed); no trimming, no leading zeros, at
    most nine digits a part. Anything else gives nothing. */
std::optional<Version> parseVersion (const juce::String& text, bool allowTwoParts);

//==============================================================================
/** The published state of the update check, with the texts the editor shows. */
enum class UpdateStatus : int
{
    notChecked = 0,
    checking = 1,
    upToDate = 2,
    updateFound = 3,
    checkFailed = 4
};

/** The short text after the version in the editor's footer. */
juce::String getUpdateStatusText (UpdateStatus status);

/** The footer label's tooltip, before its last-attempt line. */
juce::String getUpdateStatusTooltip (UpdateStatus status);

/** What a feed says for this installation. */
struct FeedEvaluation
{
    bool updateAvailable = false;
    juce::String updateNotes;
    UpdateStatus status = UpdateStatus::checkFailed;
};

/** Largest feed body accepted. */
constexpr juce::int64 maxFeedBytes = 262144;

/** JUCE's JSON writer turns each byte of a feed into at most six: a control character or
    any non-ASCII character becomes \uXXXX (a four-byte UTF-8 character two of them). */
constexpr juce::int64 maxWrittenBytesPerFeedByte = 6;

/** Largest cache file read: whatever the writer makes of the largest accepted feed, plus room
    for the other fields, so that every accepted feed can be read back. */
constexpr juce::int64 maxCacheFileBytes = maxFeedBytes * maxWrittenBytesPerFeedByte + 1024;

/** The cache holds the feed one level down. */
constexpr int maxCacheNestingDepth = services::maxJsonNestingDepth + 1;

/** True for a document that may be stored and used: schema 1, a three-part version and a
    boolean "available". */
bool isAcceptedFeed (const juce::var& feed);

/** Works out the result of a feed for the installed version and the operating system's version.
    "minimumMacOS" names a macOS minimum, so it is applied only where the operating system is macOS. */
FeedEvaluation evaluateFeed (const juce::var& feed, const juce::String& installedVersion, const juce::String& osVersion);

/** evaluateFeed with the platform rule made explicit, so that both sides can be checked anywhere. */
FeedEvaluation evaluateFeed (const juce::var& feed, const juce::String& installedVersion,
                             const juce::String& osVersion, bool systemIsMacOS);

//==============================================================================
/** What a cache file holds, read leniently: a damaged file reads as empty. */
struct UpdateCache
{
    juce::var feed;                    ///< void or null when there is none
    juce::int64 checkedAt = 0;
    bool writtenBySameVersion = false;
    bool fetchSucceeded = false;
};

/** Reads the cache file's parsed JSON for the installed version. */
UpdateCache interpretUpdateCache (const juce::var& parsed, const juce::String& installedVersion);

/** Reads the cache file, bounded in size and nesting; a missing, oversized, too deeply nested
    or unreadable file reads as empty. */
UpdateCache readUpdateCache (const juce::File& cacheFile, const juce::String& installedVersion);

/** True when the cache was written by this version less than a day ago (never in the future). */
bool isUpdateCacheFresh (const UpdateCache& cache, juce::int64 nowSeconds);

/** The cache file's one-line JSON. */
juce::String createUpdateCacheText (juce::int64 checkedAt, const juce::var& feed,
                                    const juce::String& installedVersion, bool fetchSucceeded);

/** Parses a downloaded body: an accepted document, or nothing (empty, oversized, malformed,
    including nested deeper than services::maxJsonNestingDepth). */
std::optional<juce::var> parseDownloadedFeed (const juce::String& body);

} // namespace tandrel
