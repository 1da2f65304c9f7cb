#pragma once

#include "engine/sound/AudioRenderStats.h"
#include "engine/timing/HostTransportState.h"
#include "engine/timing/PlaybackGate.h"

#include <cstdint>

namespace tandrel
{

class ClickSettings;
class SampleBank;

//==============================================================================
/**
    Receives the processor's facts as plain records: implemented by the diagnostics recorder,
    which lives above the engine and so must never need the processor class itself.
*/
class ProcessorObserver
{
public:
    virtual ~ProcessorObserver() = default;

    /** Audio thread, once per processed block; must not lock or allocate. */
    virtual void recordDiagnosticBlock (const HostCaptureResult&, const HostTransportState&,
                                        PlaybackGate, ResetReason,
                                        const AudioRenderStats&, int numSamples,
                                        uint32_t millisecondCounter) noexcept = 0;
    virtual void countPreparation (double sampleRate, int maximumBlockSize) noexcept = 0;
    virtual void countRelease() noexcept = 0;
    virtual void countStateRestore() noexcept = 0;
    /** Editor constructor and destructor, message thread. Empty by default so that
        observers which do not care about editors need not implement them. */
    virtual void countEditorOpened() noexcept {}
    virtual void countEditorClosed() noexcept {}
    /** Any thread, including the audio thread. */
    virtual void countParameterChange (int parameterIndex) noexcept = 0;
    /** Any thread, including the audio thread. */
    virtual void countParameterGesture (int parameterIndex, bool starting) noexcept = 0;
};

//==============================================================================
/** The parts of a processor an observer may read besides the records it receives: the settings
    and the samples they choose. The processor owns both and outlives its observer. */
struct ObservedSettings
{
    const ClickSettings& settings;
    const SampleBank& samples;
};

} // namespace tandrel
