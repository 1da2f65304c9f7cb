#include "vst3/WrappedBinary.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace tandrel::vst3
{

const WrappedBinary& WrappedBinary::get()
{
    static const WrappedBinary wrapped = []
    {
        WrappedBinary result;
        Dl_info info {};

        if (dladdr (reinterpret_cast<void*> (&WrappedBinary::get), &info) == 0 || info.dli_fname == nullptr)
            return result;

        std::string path (info.dli_fname);
        path = path.substr (0, path.find_last_of ('/') + 1) + TANDREL_VST3_WRAPPED_BINARY;

        // Never closed: hosts unload the entry while threads of the plug-in's framework may
        // still be winding down inside this library.
        result.library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (result.library == nullptr)
        {
            std::fprintf (stderr, "Tandrel: cannot load %s: %s\n", path.c_str(), dlerror());
            return result;
        }

        result.moduleEntry = reinterpret_cast<ModuleEntryFunction> (dlsym (result.library, "ModuleEntry"));
        result.moduleExit = reinterpret_cast<ModuleExitFunction> (dlsym (result.library, "ModuleExit"));
        result.getPluginFactory = reinterpret_cast<FactoryFunction> (dlsym (result.library, "GetPluginFactory"));
        return result;
    }();

    return wrapped;
}

} // namespace tandrel::vst3
