/*
 * Decides whether two paths name one file by two tests in turn. First each path is stat'ed and the
 * device and inode numbers are compared, which catches hard links and any two spellings of one
 * existing file. Failing that, the paths are compared once realpath has resolved their links. A
 * path that does not resolve, such as a file not yet written, falls back to its resolved parent
 * folder plus its name, and then to the path as given.
 */
#include "render/SameFile.h"

#include <climits>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace tandrel::render
{
namespace
{
    std::optional<juce::String> realPathOf (const juce::String& path)
    {
        // realpath writes the resolved path into this buffer, which must hold PATH_MAX bytes.
        char resolved[PATH_MAX];

        // realpath returns null for a path it cannot resolve, for example one that does not exist.
        // The empty result tells the caller to try the folder instead.
        if (::realpath (path.toRawUTF8(), resolved) == nullptr)
            return {};

        return juce::String (juce::CharPointer_UTF8 (resolved));
    }

    /** The path with every link resolved, as far as the file system has it. */
    juce::String resolvedPath (const juce::File& file)
    {
        if (const auto whole = realPathOf (file.getFullPathName()))
            return *whole;

        if (const auto folder = realPathOf (file.getParentDirectory().getFullPathName()))
            return juce::File (*folder).getChildFile (file.getFileName()).getFullPathName();

        return file.getFullPathName();
    }

    bool areOneFileOnDisk (const juce::File& a, const juce::File& b)
    {
        struct stat first {}, second {};

        // Both stats must succeed. When either file is missing this is false, and the
        // resolved-path comparison decides.
        return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0
            && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
} // namespace

bool isSameFile (const juce::File& a, const juce::File& b)
{
    return areOneFileOnDisk (a, b) || resolvedPath (a) == resolvedPath (b);
}

} // namespace tandrel::render
