#include "lv2/ParameterPorts.h"
#include "InMemoryUridMap.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

// How the LV2 entry hands the values a host writes into the parameters' control ports on to
// the wrapped plug-in, which reads them as patch:Set messages. The messages are read back with
// the LV2 headers' own lv2_atom_object_get, as the plug-in reads them.

namespace
{
using tandrel::lv2::ParameterPorts;
using tandrel::lv2::PositionSequence;
using tandrel::lv2::TimeUrids;

using tandrel::testing::pluginUri;

using UridMap = tandrel::testing::InMemoryUridMap;

/** A host with its control port buffers, the entry's ports and the sequence the plug-in reads. */
struct Host
{
    Host()
    {
        for (size_t i = 0; i < ParameterPorts::ports.size(); ++i)
        {
            values[i] = ParameterPorts::ports[i].defaultValue;
            EXPECT_TRUE (ports.connect (ParameterPorts::firstIndex + (uint32_t) i, &values[i]));
        }
    }

    /** One block: the (property symbol, value) pairs of the patch:Set messages the plug-in reads. */
    std::vector<std::pair<std::string, float>> run()
    {
        sequence.begin (nullptr);
        ports.appendChanges (sequence);
        std::vector<std::pair<std::string, float>> messages;
        const auto* atoms = static_cast<const LV2_Atom_Sequence*> (sequence.getData());

        LV2_ATOM_SEQUENCE_FOREACH (atoms, event)
        {
            EXPECT_EQ (event->time.frames, 0);
            EXPECT_EQ (event->body.type, uris (LV2_ATOM__Object));
            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
            EXPECT_EQ (object->body.otype, uris (LV2_PATCH__Set));
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, uris (LV2_PATCH__property), &property, uris (LV2_PATCH__value), &value, 0);

            if (property == nullptr || value == nullptr || property->type != uris (LV2_ATOM__URID) || value->type != uris (LV2_ATOM__Float))
            {
                ADD_FAILURE() << "a patch:Set without a URID property and a Float value";
                continue;
            }

            const auto urid = reinterpret_cast<const LV2_Atom_URID*> (property)->body;
            std::string symbol = "?";
            for (const auto& [uri, id] : uris.ids)
                if (id == urid && uri.rfind (std::string (pluginUri) + ":", 0) == 0)
                    symbol = uri.substr (std::string (pluginUri).size() + 1);

            messages.emplace_back (symbol, reinterpret_cast<const LV2_Atom_Float*> (value)->body);
        }

        sequence.clear();
        return messages;
    }

    UridMap uris;
    TimeUrids timeUrids { uris.map };
    PositionSequence sequence { timeUrids, uris.map };
    ParameterPorts ports { uris.map, pluginUri };
    std::array<float, ParameterPorts::ports.size()> values {};
};

using Messages = std::vector<std::pair<std::string, float>>;

size_t indexOf (const char* symbol)
{
    for (size_t i = 0; i < ParameterPorts::ports.size(); ++i)
        if (std::string (ParameterPorts::ports[i].symbol) == symbol)
            return i;

    ADD_FAILURE() << "no port " << symbol;
    return 0;
}

TEST (ParameterPorts, portsAtTheirDefaultsSendNothingSoThePluginsRestoredStateStands)
{
    Host host;
    EXPECT_EQ (host.run(), Messages {});
    EXPECT_EQ (host.run(), Messages {});
}

TEST (ParameterPorts, aValueTheHostChangesIsSentOnceAsPatchSet)
{
    Host host;
    host.values[indexOf ("normalVolume")] = 50.0f;
    host.values[indexOf ("ghostMute")] = 1.0f;
    EXPECT_EQ (host.run(), (Messages { { "normalVolume", 50.0f }, { "ghostMute", 1.0f } }));
    EXPECT_EQ (host.run(), Messages {});

    // Back to the default is a change too.
    host.values[indexOf ("normalVolume")] = 70.0f;
    EXPECT_EQ (host.run(), (Messages { { "normalVolume", 70.0f } }));
}

TEST (ParameterPorts, aValueSetBeforeTheFirstBlockIsSent)
{
    // A host restoring a session, or started with a value on its command line, writes the
    // port before the plug-in ever runs.
    Host host;
    host.values[indexOf ("hiCut")] = 4000.0f;
    EXPECT_EQ (host.run(), (Messages { { "hiCut", 4000.0f } }));
}

TEST (ParameterPorts, aValueThatIsNoNumberIsIgnored)
{
    Host host;

    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        host.values[indexOf ("accentVolume")] = bad;
        EXPECT_EQ (host.run(), Messages {});
    }

    host.values[indexOf ("accentVolume")] = 10.0f;
    EXPECT_EQ (host.run(), (Messages { { "accentVolume", 10.0f } }));
}

TEST (ParameterPorts, onlyItsOwnPortIndicesAreTaken)
{
    UridMap uris;
    ParameterPorts ports { uris.map, pluginUri };
    float value = 0.0f;

    for (uint32_t index = 0; index < ParameterPorts::firstIndex; ++index)
        EXPECT_FALSE (ports.connect (index, &value)) << index;

    EXPECT_FALSE (ports.connect (ParameterPorts::firstIndex + (uint32_t) ParameterPorts::ports.size(), &value));
    EXPECT_TRUE (ports.connect (ParameterPorts::firstIndex, &value));
}

TEST (ParameterPorts, anUnconnectedPortSendsNothing)
{
    UridMap uris;
    TimeUrids timeUrids { uris.map };
    PositionSequence sequence { timeUrids, uris.map };
    ParameterPorts ports { uris.map, pluginUri };
    sequence.begin (nullptr);
    EXPECT_TRUE (ports.appendChanges (sequence));
    EXPECT_EQ (static_cast<const LV2_Atom_Sequence*> (sequence.getData())->atom.size, sizeof (LV2_Atom_Sequence_Body));
}
} // namespace
