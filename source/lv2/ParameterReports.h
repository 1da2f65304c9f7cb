#pragma once

#include "lv2/ParameterPorts.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <optional>

namespace tandrel::lv2
{

/**
    Reads the patch:Set messages the wrapped plug-in writes on its event output whenever one
    of its parameters changes on its own side (its editor, a program), and says which of the
    parameter control ports (ParameterPorts) each concerns.

    A host owns the values of control ports: a plug-in cannot change one, but its editor can
    write it through the host's UI write function, which is how the host learns a value the
    plug-in chose. The editor entry (EditorEntry) passes each report on that way.
*/
class ParameterReports
{
public:
    struct Report
    {
        uint32_t portIndex;
        float value;
    };

    ParameterReports (const LV2_URID_Map& map, const char* pluginUri);

    /** The URID of atom:eventTransfer, the format of the events a host hands an editor. */
    LV2_URID getEventTransfer() const noexcept { return eventTransfer; }

    /** The port and value a patch:Set atom reports, or nothing for any other atom. */
    std::optional<Report> read (const LV2_Atom& atom, uint32_t atomBytes) const noexcept;

private:
    LV2_URID eventTransfer, atomObject, atomBlank, atomUrid, atomFloat, patchSet, patchProperty, patchValue;
    std::array<LV2_URID, ParameterPorts::ports.size()> properties {};
};

} // namespace tandrel::lv2
