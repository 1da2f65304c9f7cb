#pragma once

#include <juce_core/juce_core.h>

namespace tandrel::services
{

/** The product's addresses and version, compiled in from the build's configuration so
    that a maker can build against their own service. */

/** HTTPS base address of the usage and feedback service, without a trailing slash. */
inline juce::String serviceBaseUrl()      { return juce::String (TANDREL_SERVICE_BASE_URL).trimCharactersAtEnd ("/"); }

/** Address of the web host that serves the update feed and the downloads page. */
inline juce::String webHostUrl()          { return juce::String (TANDREL_WEB_HOST_URL).trimCharactersAtEnd ("/"); }

/** The plug-in version that the ping, the update check and the feedback carry. */
inline juce::String pluginVersion()       { return TANDREL_VERSION_STRING; }

inline juce::String updateFeedUrl()       { return webHostUrl() + "/downloads/tandrel-latest.json"; }
inline juce::String downloadsPageUrl()    { return webHostUrl() + "/downloads"; }

} // namespace tandrel::services
