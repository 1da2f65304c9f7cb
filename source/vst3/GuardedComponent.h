#pragma once

#include "vst3/ProcessDataGuard.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <atomic>

namespace tandrel::vst3
{

// The SDK's interfaces have no virtual destructor: objects behind them are destroyed by their
// own release(), never through a base pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

//==============================================================================
/**
    The plug-in's component as the host sees it: every call goes to the component the
    framework built, except that process() hands it the host's data through a
    ProcessDataGuard, sized to the buses and block length the component declared. The host
    reaches the component's other interfaces (connection point, unit info, …) through
    queryInterface, which passes them on untouched. Once the host's setState has returned,
    the processor hears of it (StateRestoreNotice), as the framework gives it no such call.
*/
class GuardedComponent final : public Steinberg::Vst::IComponent,
                               public Steinberg::Vst::IAudioProcessor
{
public:
    /** Takes references of its own to both interfaces of the wrapped component. */
    GuardedComponent (Steinberg::Vst::IComponent& wrappedComponent, Steinberg::Vst::IAudioProcessor& wrappedProcessor);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginBase
    Steinberg::tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;

    // IComponent
    Steinberg::tresult PLUGIN_API getControllerClassId (Steinberg::TUID classId) override;
    Steinberg::tresult PLUGIN_API setIoMode (Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 PLUGIN_API getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult PLUGIN_API getBusInfo (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                              Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult PLUGIN_API getRoutingInfo (Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult PLUGIN_API activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setActive (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState (Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    // IAudioProcessor
    Steinberg::tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                      Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement (Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                     Steinberg::Vst::SpeakerArrangement& arrangement) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

private:
    ~GuardedComponent();

    /** What the component now declares (its audio buses with their channel counts) and the
        block length the host announced, for the guard. Until the host's first process setup
        the guard knows no buses, and blocks reach the component without any. */
    void readDeclaredLayout();

    std::atomic<Steinberg::uint32> referenceCount { 1 };
    Steinberg::Vst::IComponent& component;
    Steinberg::Vst::IAudioProcessor& processor;
    ProcessDataGuard guard;
    Steinberg::int32 announcedBlockLength = 0;
};

#pragma GCC diagnostic pop

} // namespace tandrel::vst3
