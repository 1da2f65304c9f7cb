#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tandrel::render
{

/** A new file written through a buffer, that keeps the reason the first write failed ("No space
    left on device", "File too large"). A write the system takes only in part is carried on with
    the rest, which either goes through or fails with its reason: a failure is never silent. */
class FileWriteStream : public juce::OutputStream
{
public:
    /** Creates the file, or replaces what it held. */
    explicit FileWriteStream (const juce::File& file);
    ~FileWriteStream() override;

    bool openedOk() const noexcept { return fd >= 0; }

    /** Writes what is buffered and waits until the system holds it on disk. */
    bool finish();

    /** Ok, or the reason of the first failure. */
    juce::Result getStatus() const { return status; }

    void flush() override;
    bool setPosition (juce::int64 position) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    bool writeBuffered();
    bool writeAll (const char* bytes, size_t numBytes);
    bool failWithErrno();

    int fd = -1;
    juce::int64 position = 0;
    std::vector<char> buffer;
    juce::Result status = juce::Result::ok();

    static constexpr size_t bufferBytes = 1 << 16;

    JUCE_DECLARE_NON_COPYABLE (FileWriteStream)
};

} // namespace tandrel::render
