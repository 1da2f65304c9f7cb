#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tandrel::lv2
{

/**
    Writes down the time:Position messages a host sends, exactly as they arrive (each
    property's atom type and value), and the length of every block, so that a real host's
    conventions can be read off and replayed in tests.

    A debugging aid, off unless TANDREL_LV2_POSITION_LOG names a file. The audio thread
    only fills room reserved up front; the file is written when the host deactivates or
    removes the plug-in.
*/
class HostMessageLog
{
public:
    /** One property of a message: its atom type ('L' Long, 'I' Int, 'F' Float, 'D' Double) and value. */
    struct Property
    {
        char type = 0;
        double value = 0.0;
    };

    enum Key { frame, speed, bar, barBeat, beat, beatUnit, beatsPerBar, beatsPerMinute, numKeys };

    /** Null unless the environment asks for a log. */
    static HostMessageLog* createIfRequested();

    void addBlock (uint32_t numSamples) noexcept;
    void addMessage (int64_t offsetInBlock, const Property (&properties)[numKeys]) noexcept;

    /** Appends everything written down so far to the file and starts afresh. */
    void flush();

private:
    explicit HostMessageLog (const char* path);

    struct Entry
    {
        bool isMessage = false;
        int64_t value = 0;   // block length, or the message's offset in its block
        Property properties[numKeys] {};
    };

    std::string path;
    std::vector<Entry> entries;
};

} // namespace tandrel::lv2
