#include "lv2/ParameterPorts.h"
#include "engine/settings/SettingRanges.h"

#include <lv2/patch/patch.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace tandrel::lv2
{

// The port table's numbers stay written out, as the bundle's build reads them from the header and checks
// them against JUCE's own Turtle; the hi-cut's top is tied to the one place the plug-in defines it.
static_assert (std::string_view (ParameterPorts::ports[4].symbol) == "hiCut" && ParameterPorts::ports[4].defaultValue == ranges::maximumHiCutHz,
               "the hiCut port's default is the top of the hi-cut's range");

ParameterPorts::ParameterPorts (const LV2_URID_Map& map, const char* pluginUri)
{
    const auto urid = [&map] (const char* uri) { return map.map (map.handle, uri); };
    const auto atomObject = urid (LV2_ATOM__Object), atomUrid = urid (LV2_ATOM__URID), atomFloat = urid (LV2_ATOM__Float);
    const auto patchSet = urid (LV2_PATCH__Set), patchProperty = urid (LV2_PATCH__property), patchValue = urid (LV2_PATCH__value);

    for (size_t i = 0; i < ports.size(); ++i)
    {
        auto& message = messages[i];
        message.event.time.frames = 0;
        message.event.body.type = atomObject;
        message.event.body.size = (uint32_t) (sizeof (PatchSetEvent) - sizeof (LV2_Atom_Event));
        message.object.id = 0;
        message.object.otype = patchSet;
        message.propertyKey.key = patchProperty;
        message.propertyKey.context = 0;
        message.propertyKey.value.size = sizeof (uint32_t);
        message.propertyKey.value.type = atomUrid;
        message.property = urid ((std::string (pluginUri) + ":" + ports[i].symbol).c_str());
        message.valueKey.key = patchValue;
        message.valueKey.context = 0;
        message.valueKey.value.size = sizeof (float);
        message.valueKey.value.type = atomFloat;
        sentValues[i] = ports[i].defaultValue;
        connected[i] = &sentValues[i];
    }
}

bool ParameterPorts::connect (uint32_t index, void* data) noexcept
{
    if (index < firstIndex || index - firstIndex >= ports.size())
        return false;

    const auto i = index - firstIndex;
    connected[i] = data != nullptr ? static_cast<const float*> (data) : &sentValues[i];
    return true;
}

bool ParameterPorts::appendChanges (PositionSequence& sequence) noexcept
{
    // Every block asks; hardly any has an answer: one pass over the values' bits first (a
    // float compare would need a second look for NaN). +0 against -0 counts as a change,
    // which only sends the same value once more.
    uint32_t changed = 0;

    for (size_t i = 0; i < ports.size(); ++i)
    {
        uint32_t now, sent;
        std::memcpy (&now, connected[i], sizeof (now));
        std::memcpy (&sent, &sentValues[i], sizeof (sent));
        changed |= (now ^ sent) != 0 ? 1u << i : 0u;
    }

    if (changed == 0)
        return true;

    bool allFitted = true;

    for (size_t i = 0; i < ports.size(); ++i)
    {
        const auto value = *connected[i];

        // A value that is not a number is no setting: the plug-in keeps the one it has.
        if ((changed & (1u << i)) == 0 || ! std::isfinite (value))
            continue;

        messages[i].value = value;

        // Sent once it fits, so that a full block only delays it to the next.
        if (sequence.append (messages[i].event))
            sentValues[i] = value;
        else
            allFitted = false;
    }

    return allFitted;
}

} // namespace tandrel::lv2
