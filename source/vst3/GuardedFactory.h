#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>

namespace tandrel::vst3
{

// The SDK's interfaces have no virtual destructor: objects behind them are destroyed by their
// own release(), never through a base pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

//==============================================================================
/**
    The framework's plug-in factory as the host sees it: the same classes, except that each
    audio component it creates is handed out inside a GuardedComponent. Edit controllers and
    everything else pass through as they are.
*/
class GuardedFactory final : public Steinberg::IPluginFactory3
{
public:
    /** Takes over the caller's reference to the wrapped factory. */
    explicit GuardedFactory (Steinberg::IPluginFactory& wrappedFactory);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceId, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo (Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo (Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::FIDString classId, Steinberg::FIDString interfaceId, void** object) override;

    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2 (Steinberg::int32 index, Steinberg::PClassInfo2* info) override;

    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode (Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext (Steinberg::FUnknown* context) override;

private:
    ~GuardedFactory();

    bool isAudioComponentClass (Steinberg::FIDString classId);

    std::atomic<Steinberg::uint32> referenceCount { 1 };
    Steinberg::IPluginFactory& factory;
    Steinberg::IPluginFactory2* factory2 = nullptr;
    Steinberg::IPluginFactory3* factory3 = nullptr;
};

#pragma GCC diagnostic pop

} // namespace tandrel::vst3
