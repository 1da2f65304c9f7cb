#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace tandrel::analytics
{

/** Largest state file that is read; anything bigger was not written by us. */
constexpr juce::int64 maxStateFileBytes = 1024;

/** True for a version-4 UUID in dashed form (36 characters, either letter case). */
bool isInstallationId (const juce::String& text);

/** The UTC calendar date of a moment, "YYYY-MM-DD". */
juce::String formatUtcDate (juce::Time moment);

/** What was found at the state file's path. */
struct StateFileContents
{
    bool exists = false;
    bool isFolder = false;
    juce::int64 size = 0;
    juce::String text;   ///< only read when the file exists, is a file and is small enough
};

/** Looks at the state file without reading more than maxStateFileBytes of it. */
StateFileContents readStateFile (const juce::File& stateFile);

/**
    The installation id to ping with today, or nothing when this attempt must not ping.

    A missing file makes a new id; a file that holds a valid id and an earlier date keeps its
    id. A folder, an oversized or damaged file, or a date of today or later (another process
    pinged already) stops the attempt.
*/
std::optional<juce::String> decideInstallationId (const StateFileContents& contents,
                                                  const juce::String& today,
                                                  const std::function<juce::String()>& makeNewId);

/** The state file's one-line JSON: the id and the date of this attempt. */
juce::String createStateFileText (const juce::String& installationId, const juce::String& today);

/** The ping's one-line JSON body; the device hash is left out when empty. */
juce::String createUsageRequestBody (const juce::String& installationId,
                                     const juce::String& pluginVersion,
                                     const juce::String& deviceHash);

/** True when the base URL is an https address (the ping is never sent in the clear). */
bool isSecureServiceUrl (const juce::String& baseUrl);

} // namespace tandrel::analytics
