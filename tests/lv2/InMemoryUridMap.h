#pragma once

#include <lv2/urid/urid.h>

#include <map>
#include <string>

namespace tandrel::testing
{

/** A host's URID map, numbering each URI the first time it is asked for. */
struct InMemoryUridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map { this, [] (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& known = static_cast<InMemoryUridMap*> (handle)->ids;
        return known.emplace (uri, (LV2_URID) known.size() + 1).first->second;
    } };

    LV2_URID operator() (const std::string& uri) { return map.map (map.handle, uri.c_str()); }
};

/** The URI the built bundle's parameters hang under. */
constexpr const char* pluginUri = "https://tandrel.app/plugins/tandrel";

} // namespace tandrel::testing
