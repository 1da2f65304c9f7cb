/*
 * Supports the daily usage ping with helpers that check an installation id, turn a moment into a
 * UTC date, and check that the service URL is https. They also read the state file, decide whether
 * to ping and with which id, and build the JSON for both the state file and the request. The
 * expected order is readStateFile, then decideInstallationId, then createStateFileText and
 * createUsageRequestBody. maxStateFileBytes is shared by the read and the decision, so an
 * oversized file is never loaded and always refuses.
 */
#include "services/UsageState.h"

namespace tandrel::analytics
{

bool isInstallationId (const juce::String& text)
{
    // Dashes sit at 8, 13, 18 and 23, the version digit at 14 must be '4', the variant digit at 19
    // must be one of 8, 9, a or b, and every other position must be hex.
    if (text.length() != 36)
        return false;

    for (int i = 0; i < 36; ++i)
    {
        const auto c = text[i];

        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
                return false;
        }
        else if (i == 14)
        {
            if (c != '4')
                return false;
        }
        else if (i == 19)
        {
            if (! juce::String ("89abAB").containsChar (c))
                return false;
        }
        else if (! juce::String ("0123456789abcdefABCDEF").containsChar (c))
        {
            return false;
        }
    }

    return true;
}

juce::String formatUtcDate (juce::Time moment)
{
    // Civil date from days since 1970-01-01 (proleptic Gregorian), so that the date does not
    // depend on the time zone or on a thread-unsafe C library call.
    auto days = moment.toMilliseconds() / 1000 / 86400;

    // Division truncates toward zero, so a negative moment not on a day boundary lands one day
    // late; for example, -1 ms gives 0 days, corrected to -1 (1969-12-31).
    if (moment.toMilliseconds() < 0 && (moment.toMilliseconds() % 86400000) != 0)
        --days;

    // Counts from a March-based year so that the leap day ends it; for example, days 0 gives z
    // 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306, monthIndex 10, and so
    // 1970-01-01.
    const auto z = days + 719468;
    const auto era = (z >= 0 ? z : z - 146096) / 146097;
    const auto dayOfEra = z - era * 146097;
    const auto yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const auto monthIndex = (5 * dayOfYear + 2) / 153;
    const auto day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const auto month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const auto year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    return juce::String::formatted ("%04d-%02d-%02d", (int) year, (int) month, (int) day);
}

StateFileContents readStateFile (const juce::File& stateFile)
{
    StateFileContents contents;
    contents.exists = stateFile.exists();
    contents.isFolder = stateFile.isDirectory();

    if (! contents.exists || contents.isFolder)
        return contents;

    contents.size = stateFile.getSize();

    // An oversized file keeps empty text, and decideInstallationId rejects it by size.
    if (contents.size <= maxStateFileBytes)
        contents.text = stateFile.loadFileAsString();

    return contents;
}

std::optional<juce::String> decideInstallationId (const StateFileContents& contents,
                                                  const juce::String& today,
                                                  const std::function<juce::String()>& makeNewId)
{
    // A missing file is the only case that makes a new id.
    if (! contents.exists)
        return makeNewId();

    if (contents.isFolder || contents.size > maxStateFileBytes)
        return std::nullopt;

    const auto parsed = juce::JSON::parse (contents.text);

    if (! parsed.isObject())
        return std::nullopt;

    const auto id = parsed.getProperty ("analyticsInstallationId", {});
    const auto date = parsed.getProperty ("lastAnalyticsAttemptDate", {});

    if (! id.isString() || ! isInstallationId (id.toString()))
        return std::nullopt;

    // Zero-padded YYYY-MM-DD dates compare as strings in date order.
    if (! date.isString() || date.toString().length() != 10 || date.toString().compare (today) >= 0)
        return std::nullopt;

    return id.toString();
}

juce::String createStateFileText (const juce::String& installationId, const juce::String& today)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("analyticsInstallationId", installationId);
    object->setProperty ("lastAnalyticsAttemptDate", today);
    return juce::JSON::toString (juce::var (object.release()), true);
}

juce::String createUsageRequestBody (const juce::String& installationId,
                                     const juce::String& pluginVersion,
                                     const juce::String& deviceHash)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("installationId", installationId);
    object->setProperty ("pluginVersion", pluginVersion);

    if (deviceHash.isNotEmpty())
        object->setProperty ("deviceHash", deviceHash);

    return juce::JSON::toString (juce::var (object.release()), true);
}

bool isSecureServiceUrl (const juce::String& baseUrl)
{
    // A string shorter than eight characters fails.
    return baseUrl.substring (0, 8).equalsIgnoreCase ("https://");
}

} // namespace tandrel::analytics
