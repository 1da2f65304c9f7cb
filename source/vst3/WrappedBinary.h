#pragma once

#include <pluginterfaces/base/ipluginbase.h>

namespace tandrel::vst3
{

/**
    The plug-in binary JUCE builds, which the entry binary stands in front of: loaded once
    from the entry's own folder in the bundle and kept for the life of the process.
*/
struct WrappedBinary
{
    using ModuleEntryFunction = bool (*) (void*);
    using ModuleExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (PLUGIN_API*)();

    void* library = nullptr;
    ModuleEntryFunction moduleEntry = nullptr;
    ModuleExitFunction moduleExit = nullptr;
    FactoryFunction getPluginFactory = nullptr;

    /** The loaded binary; its functions are null when it did not load. */
    static const WrappedBinary& get();
};

} // namespace tandrel::vst3
