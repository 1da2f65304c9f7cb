/*
 * Builds, for each process call, a copy of the host's ProcessData whose bus arrays point at this
 * guard's own fixed arrays. prepare() copies the host's data, has copyBuses clamp the input and
 * output bus lists to the stored Layout, then refuses blocks outside the announced length and has
 * silence clear the clamped outputs. Since `safe` points into the guard's members, it stays valid
 * only until the next prepare() on the same guard.
 */
#include "vst3/ProcessDataGuard.h"

#include <algorithm>
#include <cstring>

namespace tandrel::vst3
{

using namespace Steinberg;

bool ProcessDataGuard::prepare (const Vst::ProcessData& host, Vst::ProcessData& safe) noexcept
{
    // Copies every field first, so events, parameter changes and the process context pass through
    // unchanged; only the bus counts and bus pointers are replaced below.
    safe = host;
    copyBuses (host.inputs, host.numInputs, layout.numInputBuses, layout.inputChannels, inputs, safe.numInputs);
    copyBuses (host.outputs, host.numOutputs, layout.numOutputBuses, layout.outputChannels, outputs, safe.numOutputs);
    safe.inputs = safe.numInputs > 0 ? inputs.data() : nullptr;
    safe.outputs = safe.numOutputs > 0 ? outputs.data() : nullptr;

    // The wrapper's buffers hold one announced block; a host that announced none gets the
    // wrapper's own default of 1024 frames.
    const auto limit = layout.maxSamplesPerBlock > 0 ? layout.maxSamplesPerBlock : 1024;

    // The buses are clamped before this check, so a refused block is silenced only on the declared
    // buses and channels. A negative count reaches silence(), which does nothing for it.
    if (host.numSamples < 0 || host.numSamples > limit)
    {
        silence (safe.outputs, safe.numOutputs, host.numSamples, host.symbolicSampleSize == Vst::kSample64 ? sizeof (Vst::Sample64) : sizeof (Vst::Sample32));
        return false;
    }

    return true;
}

void ProcessDataGuard::copyBuses (const Vst::AudioBusBuffers* hostBuses, int32 hostCount, int declaredCount,
                                  const std::array<int32, maxBuses>& declaredChannels,
                                  std::array<Vst::AudioBusBuffers, maxBuses>& copies, int32& count) noexcept
{
    // A null array counts as zero buses whatever the host's count. Example: one declared stereo
    // output and a host sending numOutputs = 2 gives clamp (2, 0, min (1, 8)) = 1 bus.
    count = hostBuses == nullptr ? 0 : std::clamp (hostCount, (int32) 0, (int32) std::min (declaredCount, maxBuses));

    for (int32 bus = 0; bus < count; ++bus)
    {
        copies[(size_t) bus] = hostBuses[bus];
        auto& channels = copies[(size_t) bus].numChannels;
        // A negative host count becomes 0; a host naming 6 channels on a bus declared with 2 gets
        // 2.
        channels = std::clamp (channels, (int32) 0, declaredChannels[(size_t) bus]);
    }
}

void ProcessDataGuard::silence (const Vst::AudioBusBuffers* buses, int32 count, int32 numSamples, size_t sampleBytes) noexcept
{
    // Covers a negative or zero block length and a host that passed no output array.
    if (buses == nullptr || numSamples <= 0)
        return;

    for (int32 bus = 0; bus < count; ++bus)
    {
        const auto& buffers = buses[bus];

        if (buffers.channelBuffers32 == nullptr)
            continue;

        // One pointer array serves either sample size; the host's data names the width.
        for (int32 channel = 0; channel < buffers.numChannels; ++channel)
            if (auto* samples = buffers.channelBuffers32[channel])
                std::memset (samples, 0, (size_t) numSamples * sampleBytes);
    }
}

} // namespace tandrel::vst3
