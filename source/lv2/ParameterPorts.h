#pragma once

#include "lv2/TimePositionAtoms.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>

namespace tandrel::lv2
{

/**
    The plug-in's eight parameters as LV2 control input ports, in front of the wrapped plug-in,
    which knows them only as patch properties.

    Hosts such as Ardour 7 show a patch property as 0 until they have set it themselves and
    never read the values a plug-in reports, while a control port shows its default from the
    Turtle, is saved with the session and restored before the plug-in runs. So the bundle
    declares a control port per parameter (cmake/FixLv2Bundle.cmake writes them from JUCE's
    parameter list, in this order, from firstIndex on), and every block each port whose value
    the host changed is handed to the wrapped plug-in as a patch:Set message, which it reads
    as before. A port still at its default is never sent: a session saved before the ports
    existed restores its values through the plug-in's own state, and those must stand.
*/
class ParameterPorts
{
public:
    struct Port
    {
        const char* symbol;
        float defaultValue;
    };

    /** The first port index after the wrapped plug-in's own ports (audio, events, latency, free-wheeling, enabled). */
    static constexpr uint32_t firstIndex = 9;

    /** JUCE's parameter order; the symbols are the parameter ids and the last part of each property's URI. */
    static constexpr std::array<Port, 8> ports { { { "accentVolume", 100.0f },
                                                   { "normalVolume", 70.0f },
                                                   { "ghostVolume", 30.0f },
                                                   { "masterVolume", 0.0f },
                                                   { "hiCut", 20000.0f },
                                                   { "accentMute", 0.0f },
                                                   { "normalMute", 0.0f },
                                                   { "ghostMute", 0.0f } } };

    /** pluginUri: the wrapped plug-in's URI, whose properties are "<pluginUri>:<symbol>". */
    ParameterPorts (const LV2_URID_Map& map, const char* pluginUri);

    /** Takes the host's buffer when the index is one of ours; false otherwise. */
    bool connect (uint32_t index, void* data) noexcept;

    /** Appends a patch:Set for every port whose value changed since the last block; false when one did not fit. */
    bool appendChanges (PositionSequence& sequence) noexcept;

private:
    // One patch:Set event laid out as the atom forge would write it; only the value changes.
    struct PatchSetEvent
    {
        LV2_Atom_Event event;
        LV2_Atom_Object_Body object;
        LV2_Atom_Property_Body propertyKey;
        uint32_t property;
        uint32_t propertyPadding;
        LV2_Atom_Property_Body valueKey;
        float value;
        uint32_t valuePadding;
    };

    // A port the host has not connected reads the value last sent, so it never differs.
    std::array<float, ports.size()> sentValues {};
    std::array<const float*, ports.size()> connected {};
    std::array<PatchSetEvent, ports.size()> messages {};
};

} // namespace tandrel::lv2
