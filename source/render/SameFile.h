#pragma once

#include <juce_core/juce_core.h>

namespace tandrel::render
{

/** True when two paths lead to one file: the same path once "." and ".." and symbolic links are
    resolved, or, for files that exist, the same file on disk (a hard link). A file that does not
    exist yet is compared by its resolved folder and its name. */
bool isSameFile (const juce::File& a, const juce::File& b);

} // namespace tandrel::render
