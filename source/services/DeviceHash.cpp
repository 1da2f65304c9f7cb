#include "services/DeviceHash.h"

#include <juce_cryptography/juce_cryptography.h>

namespace tandrel::analytics
{

juce::String hashDeviceIdentifier (const juce::String& machineIdentifier)
{
    const auto identifier = machineIdentifier.trim();

    if (identifier.isEmpty())
        return {};

    const auto salted = "Tandrel usage device v1\n" + identifier;
    return juce::SHA256 (salted.toUTF8()).toHexString().toLowerCase();
}

juce::String readMachineIdentifier()
{
   #if JUCE_LINUX || JUCE_BSD
    // systemd's machine id (a random value made at installation), falling back to D-Bus's
    // copy on systems without systemd. Never the hardware serials, and no child process.
    for (auto path : { "/etc/machine-id", "/var/lib/dbus/machine-id" })
    {
        const juce::File file (path);

        if (file.existsAsFile() && file.getSize() <= 256)
        {
            const auto text = file.loadFileAsString().trim();

            if (text.isNotEmpty())
                return text;
        }
    }

    return {};
   #else
    return juce::SystemStats::getUniqueDeviceID();
   #endif
}

juce::String computeDeviceHash()
{
    return hashDeviceIdentifier (readMachineIdentifier());
}

} // namespace tandrel::analytics
