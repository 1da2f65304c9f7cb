#pragma once

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <cstddef>

namespace tandrel::vst3
{

//==============================================================================
/**
    Stands between a host's ProcessData and the processor it calls. The framework's VST3
    wrapper trusts the host's counts: it walks numInputs and numOutputs bus structures and
    numChannels channel pointers, and copies numSamples frames into buffers sized for the
    block length the host set up. A host that names more buses or channels than it passes
    (one stereo bus behind numOutputs = 2), or sends a longer block than it announced, makes
    it read or write past the end. The plug-in knows what it declared, so the processor gets
    a copy of the host's data that names no more than that: bus and channel counts clamped to
    the declared layout, absent arrays counted as no buses, and blocks outside the announced
    length refused, with the host's outputs silenced. The host's channel buffers are used as
    they are.

    Audio thread: prepare() neither allocates nor blocks.
*/
class ProcessDataGuard
{
public:
    static constexpr int maxBuses = 8;

    /** The plug-in's audio buses as it declared them to the host, in bus order. */
    struct Layout
    {
        int numInputBuses = 0, numOutputBuses = 0;
        std::array<Steinberg::int32, maxBuses> inputChannels {}, outputChannels {};
        /** The longest block the host announced in its process setup. */
        Steinberg::int32 maxSamplesPerBlock = 0;
    };

    void setLayout (const Layout& newLayout) noexcept { layout = newLayout; }
    const Layout& getLayout() const noexcept { return layout; }

    /** Fills `safe` from `host` and returns true when the block may be processed; returns
        false, after silencing what it can reach of the host's outputs, when it must be refused. */
    bool prepare (const Steinberg::Vst::ProcessData& host, Steinberg::Vst::ProcessData& safe) noexcept;

private:
    static void copyBuses (const Steinberg::Vst::AudioBusBuffers* hostBuses, Steinberg::int32 hostCount,
                    int declaredCount, const std::array<Steinberg::int32, maxBuses>& declaredChannels,
                    std::array<Steinberg::Vst::AudioBusBuffers, maxBuses>& copies, Steinberg::int32& count) noexcept;

    static void silence (const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 count, Steinberg::int32 numSamples, size_t sampleBytes) noexcept;

    Layout layout;
    std::array<Steinberg::Vst::AudioBusBuffers, maxBuses> inputs {}, outputs {};
};

} // namespace tandrel::vst3
