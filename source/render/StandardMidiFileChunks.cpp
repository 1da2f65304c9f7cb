#include "render/StandardMidiFileChunks.h"

#include <cstring>

namespace tandrel::render
{
namespace
{
    constexpr size_t chunkHeaderBytes = 8;   // a four-letter type and a 32-bit big-endian length
    constexpr uint32_t headerDataBytes = 6;  // format, number of tracks, division
    // A RIFF (RMID) wrapper puts its own chunk headers before MThd; this far in it must appear.
    constexpr size_t maxRiffPreambleBytes = 36;

    uint32_t readBigEndian32 (const uint8_t* bytes) noexcept
    {
        return ((uint32_t) bytes[0] << 24) | ((uint32_t) bytes[1] << 16) | ((uint32_t) bytes[2] << 8) | (uint32_t) bytes[3];
    }

    bool hasType (const uint8_t* bytes, const char* type) noexcept
    {
        return std::memcmp (bytes, type, 4) == 0;
    }

    std::optional<size_t> findHeaderChunk (const uint8_t* bytes, size_t size)
    {
        if (size >= 4 && hasType (bytes, "MThd"))
            return size_t { 0 };

        if (size < 4 || ! hasType (bytes, "RIFF"))
            return {};

        for (size_t offset = 4; offset + 4 <= std::min (size, maxRiffPreambleBytes + 4); offset += 4)
            if (hasType (bytes + offset, "MThd"))
                return offset;

        return {};
    }
} // namespace

std::optional<juce::MemoryBlock> extractMidiFileTracks (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const uint8_t*> (file.getData());
    const auto size = file.getSize();
    const auto headerStart = findHeaderChunk (bytes, size);

    if (! headerStart || size - *headerStart < chunkHeaderBytes + headerDataBytes)
        return {};

    auto position = *headerStart;
    const auto headerLength = readBigEndian32 (bytes + position + 4);

    if (headerLength < headerDataBytes || headerLength > size - position - chunkHeaderBytes)
        return {};

    const auto* headerData = bytes + position + chunkHeaderBytes;
    const auto declaredTracks = ((int) headerData[2] << 8) | (int) headerData[3];
    position += chunkHeaderBytes + headerLength;

    juce::MemoryOutputStream tracks;
    int tracksFound = 0;

    // Chunks follow one another; only track chunks count, up to the number the header declares,
    // and whatever follows the last of them is not part of the song.
    while (tracksFound < declaredTracks)
    {
        if (size - position < chunkHeaderBytes)
            return {};

        const auto* chunk = bytes + position;
        const auto length = readBigEndian32 (chunk + 4);

        if (length > size - position - chunkHeaderBytes)
            return {};

        if (hasType (chunk, "MTrk"))
        {
            tracks.write (chunk, chunkHeaderBytes + length);
            ++tracksFound;
        }

        position += chunkHeaderBytes + length;
    }

    juce::MemoryOutputStream rebuilt;
    rebuilt.write ("MThd", 4);
    rebuilt.writeIntBigEndian ((int) headerDataBytes);
    rebuilt.write (headerData, headerDataBytes);
    rebuilt << tracks.getMemoryBlock();
    return rebuilt.getMemoryBlock();
}

} // namespace tandrel::render
