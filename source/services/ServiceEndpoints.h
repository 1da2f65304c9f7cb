#pragma once

#include <juce_core/juce_core.h>

namespace tandrel::services
{

/** The product's addresses and version, compiled in from the build's configuration so
    that a maker can build against their own service. The environment variables of the same
    names move the addresses at run time: a staging service, or a test run that must never
    reach the real one. */

/** The environment's value of a setting when it is set and not empty, else the compiled-in one. */
inline juce::String configuredAddress (const char* variable, const char* compiledIn)
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (variable, {}).trim();
    return (fromEnvironment.isNotEmpty() ? fromEnvironment : juce::String (compiledIn)).trimCharactersAtEnd ("/");
}

/** HTTPS base address of the usage and feedback service, without a trailing slash. */
inline juce::String serviceBaseUrl()      { return configuredAddress ("TANDREL_SERVICE_BASE_URL", TANDREL_SERVICE_BASE_URL); }

/** Address of the web host that serves the update feed and the downloads page. */
inline juce::String webHostUrl()          { return configuredAddress ("TANDREL_WEB_HOST_URL", TANDREL_WEB_HOST_URL); }

/** The plug-in version that the ping, the update check and the feedback carry. */
inline juce::String pluginVersion()       { return TANDREL_VERSION_STRING; }

/** True when the environment says TANDREL_NO_NETWORK (set, and neither empty nor "0"): the
    update check and the usage ping then never reach the network. The feedback form still sends
    what the user explicitly asks it to send. */
inline bool networkUseTurnedOff()
{
    const auto value = juce::SystemStats::getEnvironmentVariable ("TANDREL_NO_NETWORK", {}).trim();
    return value.isNotEmpty() && value != "0";
}

inline juce::String updateFeedUrl()       { return webHostUrl() + "/downloads/tandrel-latest.json"; }
inline juce::String downloadsPageUrl()    { return webHostUrl() + "/downloads"; }

} // namespace tandrel::services
