#include "vst3/GuardedFactory.h"
#include "vst3/WrappedBinary.h"

#include <mutex>

// The three functions a Linux VST3 host looks up in the bundle's binary. They load the
// framework's binary beside this one, pass the module calls on to it, and hand out its
// factory wrapped, so that every audio component is guarded against odd process data.

extern "C"
{

SMTG_EXPORT_SYMBOL bool ModuleEntry (void*)
{
    const auto& wrapped = tandrel::vst3::WrappedBinary::get();
    return wrapped.moduleEntry != nullptr && wrapped.moduleEntry (wrapped.library);
}

SMTG_EXPORT_SYMBOL bool ModuleExit()
{
    const auto& wrapped = tandrel::vst3::WrappedBinary::get();
    return wrapped.moduleExit != nullptr && wrapped.moduleExit();
}

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    static std::mutex lock;
    // One factory for the process, as the framework keeps one: this entry holds a reference
    // of its own, like the library it never closes, and each host call adds one it releases.
    static tandrel::vst3::GuardedFactory* factory = nullptr;

    const std::lock_guard guard (lock);

    if (factory == nullptr)
    {
        const auto& wrapped = tandrel::vst3::WrappedBinary::get();
        auto* wrappedFactory = wrapped.getPluginFactory != nullptr ? wrapped.getPluginFactory() : nullptr;

        if (wrappedFactory == nullptr)
            return nullptr;

        factory = new tandrel::vst3::GuardedFactory (*wrappedFactory);
    }

    factory->addRef();
    return factory;
}

} // extern "C"
