#pragma once

#include <cstdint>

namespace tandrel
{

/** Per-block rendering counts handed to the diagnostics recorder. */
struct AudioRenderStats
{
    int triggersScheduled = 0;
    int voicesStarted = 0;
    int zeroGainVoices = 0;
    int missingSamples = 0;
    /** Clicks that found every voice busy and took over the earliest one: none is dropped. The
        diagnostics record keeps its field name, unavailable_voices, so older readers still parse it. */
    int unavailableVoices = 0;
    int activeVoices = 0;
    int64_t renderedSampleWrites = 0;
};

} // namespace tandrel
