/*
 * Records block lengths and time:Position messages in memory, then writes them as text to a file.
 * createIfRequested builds a log only when the environment variable names a non-empty path, and
 * the caller owns the result. addBlock and addMessage add to a buffer reserved up front and drop
 * entries once it is full. flush appends the buffer to the file and empties it.
 */
#include "lv2/HostMessageLog.h"

#include <cstdlib>

namespace tandrel::lv2
{
namespace
{
    // The constructor reserves this many entries, and adding stops at this count, so push_back
    // never reallocates.
    constexpr size_t capacity = 1 << 16;
    const char* const keyNames[] { "frame", "speed", "bar", "barBeat", "beat", "beatUnit", "beatsPerBar", "beatsPerMinute" };
} // namespace

HostMessageLog* HostMessageLog::createIfRequested()
{
    const char* path = std::getenv ("TANDREL_LV2_POSITION_LOG");
    return path != nullptr && *path != 0 ? new HostMessageLog (path) : nullptr;
}

HostMessageLog::HostMessageLog (const char* logPath) : path (logPath)
{
    entries.reserve (capacity);
}

void HostMessageLog::addBlock (uint32_t numSamples) noexcept
{
    if (entries.size() < capacity)
    {
        Entry entry;
        entry.value = numSamples;
        entries.push_back (entry);
    }
}

void HostMessageLog::addMessage (int64_t offsetInBlock, const Property (&properties)[numKeys]) noexcept
{
    if (entries.size() < capacity)
    {
        Entry entry;
        entry.isMessage = true;
        entry.value = offsetInBlock;
        for (int key = 0; key < numKeys; ++key)
            entry.properties[key] = properties[key];
        entries.push_back (entry);
    }
}

void HostMessageLog::flush()
{
    if (entries.empty())
        return;

    if (auto* file = std::fopen (path.c_str(), "a"))
    {
        // Consecutive blocks without a message are written as one line: "blocks COUNT x LENGTH".
        size_t i = 0;
        while (i < entries.size())
        {
            const auto& entry = entries[i];

            if (! entry.isMessage)
            {
                size_t run = 1;
                // Only blocks of equal length join a run: lengths 256, 256, 128 give "blocks 2 x
                // 256" then "blocks 1 x 128".
                while (i + run < entries.size() && ! entries[i + run].isMessage && entries[i + run].value == entry.value)
                    ++run;
                std::fprintf (file, "blocks %zu x %lld\n", run, (long long) entry.value);
                i += run;
                continue;
            }

            std::fprintf (file, "position at %lld", (long long) entry.value);
            for (int key = 0; key < numKeys; ++key)
                if (entry.properties[key].type != 0)
                    std::fprintf (file, " %s=%c:%.17g", keyNames[key], entry.properties[key].type, entry.properties[key].value);
            std::fprintf (file, "\n");
            ++i;
        }

        std::fclose (file);
    }

    // The entries are cleared even when the file could not be opened.
    entries.clear();
}

} // namespace tandrel::lv2
