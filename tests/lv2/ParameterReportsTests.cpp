/*
 * Tests that ParameterReports::read turns a patch:Set naming one of the plug-in's parameters into
 * that parameter's port index and float value, and refuses everything else. forgeSet builds each
 * message with the LV2 atom forge into a uint64_t buffer. atomOf and bytesOf then hand that buffer
 * to read as an atom and a byte count, the way a host would. The first test walks every parameter.
 * The second feeds foreign, mistyped and cut-short messages, each of which must yield no report.
 */
#include "lv2/ParameterReports.h"
#include "InMemoryUridMap.h"

#include <lv2/atom/forge.h>
#include <lv2/patch/patch.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

// How the LV2 editor entry reads the plug-in's own patch:Set reports, to write the value into
// the parameter's control port on the host's side. The reports are forged as JUCE's LV2
// wrapper writes them.

namespace
{
using tandrel::lv2::ParameterPorts;
using tandrel::lv2::ParameterReports;

using tandrel::testing::pluginUri;

using UridMap = tandrel::testing::InMemoryUridMap;

/** A patch:Set of the property to the value, with the value atom's type given. */
std::vector<uint64_t> forgeSet (UridMap& uris, const std::string& property, float value, const char* valueType = LV2_ATOM__Float,
                                const char* objectType = LV2_PATCH__Set)
{
    // 32 words of 8 bytes give 256 bytes, room for an object with two keyed properties. The
    // uint64_t elements keep the buffer 64-bit aligned, as LV2 atoms require.
    std::vector<uint64_t> storage (32, 0);
    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &uris.map);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (storage.data()), storage.size() * sizeof (uint64_t));
    LV2_Atom_Forge_Frame frame;
    // Id 0 makes a blank object. objectType lets a test forge a patch:Get in place of a Set.
    lv2_atom_forge_object (&forge, &frame, 0, uris (objectType));
    lv2_atom_forge_key (&forge, uris (LV2_PATCH__property));
    lv2_atom_forge_urid (&forge, uris (property));
    lv2_atom_forge_key (&forge, uris (LV2_PATCH__value));

    // Any other type name forges a double, which the reader must refuse.
    if (std::string (valueType) == LV2_ATOM__Float)
        lv2_atom_forge_float (&forge, value);
    else
        lv2_atom_forge_double (&forge, value);

    // Popping the frame writes the object's final body size into the header that bytesOf reads.
    lv2_atom_forge_pop (&forge, &frame);
    return storage;
}

const LV2_Atom& atomOf (const std::vector<uint64_t>& storage) { return *reinterpret_cast<const LV2_Atom*> (storage.data()); }
// The atom's size counts only its body, so the 8-byte header is added to give the whole message.
uint32_t bytesOf (const std::vector<uint64_t>& storage) { return (uint32_t) (sizeof (LV2_Atom) + atomOf (storage).size); }

TEST (ParameterReports, eachParametersReportNamesItsPortAndValue)
{
    UridMap uris;
    const ParameterReports reports (uris.map, pluginUri);

    for (size_t i = 0; i < ParameterPorts::ports.size(); ++i)
    {
        const auto set = forgeSet (uris, std::string (pluginUri) + ":" + ParameterPorts::ports[i].symbol, 12.5f);
        const auto report = reports.read (atomOf (set), bytesOf (set));
        ASSERT_TRUE (report.has_value()) << ParameterPorts::ports[i].symbol;
        // For example, the third parameter must map to firstIndex + 2.
        EXPECT_EQ (report->portIndex, ParameterPorts::firstIndex + i);
        EXPECT_EQ (report->value, 12.5f);
    }
}

TEST (ParameterReports, anythingElseIsNoReport)
{
    UridMap uris;
    const ParameterReports reports (uris.map, pluginUri);
    const auto property = std::string (pluginUri) + ":hiCut";

    struct Case
    {
        const char* what;
        std::vector<uint64_t> atom;
        uint32_t bytes;
    };

    const auto good = forgeSet (uris, property, 300.0f);
    // A bytes of 0 means the full forged length. The 12-byte case is shorter than the 16 bytes an
    // object's header and type fields take.
    const std::vector<Case> cases {
        { "another plug-in's property", forgeSet (uris, "urn:other:hiCut", 300.0f), 0 },
        { "a value that is not a float", forgeSet (uris, property, 300.0f, LV2_ATOM__Double), 0 },
        { "a value that is no number", forgeSet (uris, property, std::numeric_limits<float>::quiet_NaN()), 0 },
        { "a patch:Get", forgeSet (uris, property, 300.0f, LV2_ATOM__Float, LV2_PATCH__Get), 0 },
        { "a message cut short by the host", good, bytesOf (good) - 8 },
        { "less than an object header", good, 12 },
    };

    // A nonzero bytes overrides the forged length, so the reader sees a buffer the host cut short.
    for (const auto& c : cases)
        EXPECT_FALSE (reports.read (atomOf (c.atom), c.bytes != 0 ? c.bytes : bytesOf (c.atom)).has_value()) << c.what;
}
} // namespace
