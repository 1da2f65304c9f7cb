#pragma once

#include <juce_core/juce_core.h>

namespace tandrel::render
{

/** Reads a saved plug-in state for a render: the bytes a host stores (JUCE's binary wrapper around
    the TANDREL_STATE document), which is also what the Standalone's "Save Tandrel Settings..."
    writes, or the TANDREL_STATE document itself as XML text. On success the block holds the
    bytes the processor restores. A file cut short, whose document does not parse to its end, or
    that holds no Tandrel state is refused with one sentence: rendering the defaults instead would
    hand the user a click track that is not theirs. */
juce::Result readStateFile (const juce::File& file, juce::MemoryBlock& stateBytes);

} // namespace tandrel::render
