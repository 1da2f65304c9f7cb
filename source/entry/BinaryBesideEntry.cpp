#include "entry/BinaryBesideEntry.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace tandrel::entry
{

void* openBinaryBesideEntry (const void* anchor, const char* fileName)
{
    Dl_info info {};

    if (dladdr (anchor, &info) == 0 || info.dli_fname == nullptr)
        return nullptr;

    std::string path (info.dli_fname);
    path = path.substr (0, path.find_last_of ('/') + 1) + fileName;

    // Never closed: hosts unload the entry while threads of the plug-in's framework may
    // still be winding down inside this library.
    auto* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        std::fprintf (stderr, "Tandrel: cannot load %s: %s\n", path.c_str(), dlerror());

    return library;
}

} // namespace tandrel::entry
