#pragma once

#include "engine/settings/BundledSampleChoices.h"
#include "engine/sound/LoadedSample.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <vector>

namespace tandrel
{

/**
    The bundled sounds, decoded from their archive (and normalised) when the library is made,
    then only read. Every plug-in instance in a process plays the one shared library, so that
    creating an instance decodes nothing: a session may hold many, and each would otherwise
    unzip and decode all 22 sounds again.
*/
class BundledSampleLibrary
{
public:
    /** Decodes every sound the archive holds; a missing or unreadable one stays empty. */
    BundledSampleLibrary (const void* zipData, size_t zipSize);

    /** The sounds in choice-index order, one per definition. */
    const std::vector<SamplePointer>& getSamples() const noexcept { return samples; }

    /** The library of the plug-in's own resources, made on first use (from whichever thread
        gets there first, exactly once) and kept for the life of the process. */
    static const BundledSampleLibrary& getShared();

    /** How many sounds this process has decoded from archives, over every library so far. */
    static int getNumSoundsDecoded() noexcept { return numSoundsDecoded.load(); }

    /** The peak every sound, bundled or the musician's own, is scaled to. */
    static constexpr float normalisedPeak = 0.95f;

private:
    std::vector<SamplePointer> samples;
    static inline std::atomic<int> numSoundsDecoded { 0 };

    JUCE_DECLARE_NON_COPYABLE (BundledSampleLibrary)
};

} // namespace tandrel
