/*
 * Writes a file through a POSIX descriptor with a 64 KiB buffer. write() gathers chunks in the
 * buffer until one would overflow it; then the buffer and that chunk go out through writeAll,
 * which carries on after partial writes. The first failure's errno text is kept in status, after
 * which writes return false. setPosition and finish empty the buffer first, so lseek and fsync act
 * on every byte written before.
 */
#include "render/FileWriteStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tandrel::render
{

FileWriteStream::FileWriteStream (const juce::File& file)
{
    fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    if (fd < 0)
        failWithErrno();

    buffer.reserve (bufferBytes);
}

FileWriteStream::~FileWriteStream()
{
    if (fd >= 0)
    {
        writeBuffered();
        ::close (fd);
    }
}

bool FileWriteStream::failWithErrno()
{
    // Only the first failure's reason is kept; later ones leave it as it is.
    if (status.wasOk())
        status = juce::Result::fail (juce::String (juce::CharPointer_UTF8 (std::strerror (errno))));

    return false;
}

bool FileWriteStream::writeAll (const char* bytes, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);

        if (written < 0)
        {
            // A signal that interrupts write before it wrote anything makes the same write be
            // tried again.
            if (errno == EINTR)
                continue;

            return failWithErrno();
        }

        // Taken in part (the disk or a size limit reached): the rest says why it cannot follow.
        bytes += written;
        numBytes -= (size_t) written;
    }

    return true;
}

bool FileWriteStream::writeBuffered()
{
    // After a failure the buffered bytes are discarded rather than written; the buffer is emptied
    // either way.
    const auto ok = status.wasOk() && fd >= 0 && writeAll (buffer.data(), buffer.size());
    buffer.clear();
    return ok;
}

void FileWriteStream::flush()
{
    writeBuffered();
}

bool FileWriteStream::finish()
{
    if (! writeBuffered())
        return false;

    if (::fsync (fd) != 0)
        return failWithErrno();

    return true;
}

bool FileWriteStream::setPosition (juce::int64 newPosition)
{
    if (! writeBuffered())
        return false;

    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
        return failWithErrno();

    position = newPosition;
    return true;
}

bool FileWriteStream::write (const void* data, size_t numBytes)
{
    if (status.failed() || fd < 0)
        return false;

    position += (juce::int64) numBytes;

    // Example: with 60,000 bytes buffered, a 10,000-byte chunk would pass 65,536, so the buffer is
    // written and the chunk goes out directly.
    if (buffer.size() + numBytes <= bufferBytes)
    {
        const auto* bytes = static_cast<const char*> (data);
        buffer.insert (buffer.end(), bytes, bytes + numBytes);
        return true;
    }

    return writeBuffered() && writeAll (static_cast<const char*> (data), numBytes);
}

} // namespace tandrel::render
