#include "lv2/WrappedBinary.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace tandrel::lv2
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
        path = path.substr (0, path.find_last_of ('/') + 1) + TANDREL_LV2_WRAPPED_BINARY;

        // Never closed: hosts unload the entry while threads of the plug-in's framework may
        // still be winding down inside this library.
        auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (library == nullptr)
        {
            std::fprintf (stderr, "Tandrel: cannot load %s: %s\n", path.c_str(), dlerror());
            return result;
        }

        using PluginFunction = const LV2_Descriptor* (*) (uint32_t);
        using EditorFunction = const LV2UI_Descriptor* (*) (uint32_t);

        if (auto function = reinterpret_cast<PluginFunction> (dlsym (library, "lv2_descriptor")))
            result.plugin = function (0);

        if (auto function = reinterpret_cast<EditorFunction> (dlsym (library, "lv2ui_descriptor")))
            result.editor = function (0);

        return result;
    }();

    return wrapped;
}

} // namespace tandrel::lv2
