/*
 * Loads the wrapped plug-in binary on first use and keeps it in a function-local static, which C++
 * initialises once even when called from several threads. If the library does not open, all three
 * function pointers stay null.
 */
#include "vst3/WrappedBinary.h"

#include "entry/BinaryBesideEntry.h"

#include <dlfcn.h>

namespace tandrel::vst3
{

const WrappedBinary& WrappedBinary::get()
{
    static const WrappedBinary wrapped = []
    {
        WrappedBinary result;
        // Passes an address inside this entry binary, together with the configured file name.
        result.library = entry::openBinaryBesideEntry (reinterpret_cast<const void*> (&WrappedBinary::get), TANDREL_VST3_WRAPPED_BINARY);

        if (result.library == nullptr)
            return result;

        result.moduleEntry = reinterpret_cast<ModuleEntryFunction> (dlsym (result.library, "ModuleEntry"));
        result.moduleExit = reinterpret_cast<ModuleExitFunction> (dlsym (result.library, "ModuleExit"));
        result.getPluginFactory = reinterpret_cast<FactoryFunction> (dlsym (result.library, "GetPluginFactory"));
        return result;
    }();

    return wrapped;
}

} // namespace tandrel::vst3
