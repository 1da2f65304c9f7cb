#pragma once

namespace tandrel::entry
{

/** Opens the binary called fileName in the folder of the binary that holds `anchor` (an address
    inside the calling entry), for the life of the process. Null, with a line on stderr, when it
    cannot be found or loaded. The LV2 and VST3 entries both put JUCE's binary beside themselves. */
void* openBinaryBesideEntry (const void* anchor, const char* fileName);

} // namespace tandrel::entry
