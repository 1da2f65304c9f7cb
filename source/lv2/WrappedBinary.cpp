/*
 * Loads the wrapped plug-in binary once, found beside the entry binary through the address of get,
 * and asks it for descriptor 0 of the plug-in and of its editor.
 */
#include "lv2/WrappedBinary.h"

#include "entry/BinaryBesideEntry.h"

#include <dlfcn.h>

namespace tandrel::lv2
{

const WrappedBinary& WrappedBinary::get()
{
    // The function-local static runs the lambda on the first call only; a failed load or a missing
    // symbol leaves the matching pointer null for good.
    static const WrappedBinary wrapped = []
    {
        WrappedBinary result;
        auto* library = entry::openBinaryBesideEntry (reinterpret_cast<const void*> (&WrappedBinary::get), TANDREL_LV2_WRAPPED_BINARY);

        if (library == nullptr)
            return result;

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
