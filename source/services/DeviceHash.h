#pragma once

#include <juce_core/juce_core.h>

namespace tandrel::analytics
{

/** The anonymous device identifier of the ping for a machine identifier: the SHA-256 digest
    of a product-specific salt and the identifier, as 64 lower-case hex digits; empty when
    the identifier is empty. The salt keeps the value useless for matching other products. */
juce::String hashDeviceIdentifier (const juce::String& machineIdentifier);

/** The platform's stable machine identifier, or empty when there is none. Reads files or
    system services: call it from a background thread only. */
juce::String readMachineIdentifier();

/** hashDeviceIdentifier (readMachineIdentifier()). */
juce::String computeDeviceHash();

} // namespace tandrel::analytics
