/*
 * Maps the atom and patch URIs once, plus one property URID per parameter port made from the
 * plug-in URI and the port's symbol, so read() recognises a patch:Set object by comparing integers
 * only. read() checks the atom's declared sizes against the bytes it was given before looking
 * inside, then returns the matching control port index with the float value.
 */
#include "lv2/ParameterReports.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <cmath>
#include <string>

namespace tandrel::lv2
{

ParameterReports::ParameterReports (const LV2_URID_Map& map, const char* pluginUri)
{
    const auto urid = [&map] (const char* uri) { return map.map (map.handle, uri); };
    eventTransfer = urid (LV2_ATOM__eventTransfer);
    atomObject = urid (LV2_ATOM__Object);
    atomBlank = urid (LV2_ATOM__Blank);
    atomUrid = urid (LV2_ATOM__URID);
    atomFloat = urid (LV2_ATOM__Float);
    patchSet = urid (LV2_PATCH__Set);
    patchProperty = urid (LV2_PATCH__property);
    patchValue = urid (LV2_PATCH__value);

    // properties[i] lines up with ParameterPorts::ports[i], so a match at i in read becomes port
    // firstIndex + i; for example the third symbol, ghostVolume, becomes port 9 + 2 = 11.
    for (size_t i = 0; i < properties.size(); ++i)
        properties[i] = urid ((std::string (pluginUri) + ":" + ParameterPorts::ports[i].symbol).c_str());
}

std::optional<ParameterReports::Report> ParameterReports::read (const LV2_Atom& atom, uint32_t atomBytes) const noexcept
{
    // The host hands the editor a copy of the atom: trust no size it does not cover.
    if (atomBytes < sizeof (LV2_Atom_Object) || atom.size > atomBytes - sizeof (LV2_Atom)
        || (atom.type != atomObject && atom.type != atomBlank))
        return {};

    const auto& object = reinterpret_cast<const LV2_Atom_Object&> (atom);

    if (object.body.otype != patchSet)
        return {};

    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get (&object, patchProperty, &property, patchValue, &value, 0);

    // Both fields must be present, with the expected types and bodies at least as large as what is
    // read, so the casts below stay inside the atom.
    if (property == nullptr || value == nullptr || property->type != atomUrid || property->size < sizeof (LV2_URID)
        || value->type != atomFloat || value->size < sizeof (float))
        return {};

    const auto key = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
    const auto number = reinterpret_cast<const LV2_Atom_Float*> (value)->body;

    // A NaN or infinite number is dropped rather than passed on as a port value.
    if (! std::isfinite (number))
        return {};

    for (size_t i = 0; i < properties.size(); ++i)
        if (properties[i] == key)
            return Report { ParameterPorts::firstIndex + (uint32_t) i, number };

    return {};
}

} // namespace tandrel::lv2
