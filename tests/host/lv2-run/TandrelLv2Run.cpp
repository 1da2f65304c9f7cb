// tandrel-lv2-run: a minimal LV2 host for checking the built bundle under valgrind. Debian's
// lv2bench cannot run the plug-in (it offers no bounded block length, which JUCE's wrapper
// requires) and sends no transport. This host gives the features JUCE needs, sends one
// time:Position the way jalv does (bar and barBeat, no time:beat, only at the start), plays
// about two seconds in 512-frame blocks and checks that the clicks start on the beats.
//
// Usage: tandrel-lv2-run BUNDLE_DIRECTORY PLUGIN_URI
// Exit status: 0 when the clicks are on the beats, 1 otherwise, 2 when the plug-in cannot run.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// At the 120 BPM sent below, one beat lasts 48000 * 60 / 120 = 24000 frames, the step the check at
// the end walks in.
constexpr double sampleRate = 48000.0;
// Each run() call gets exactly this many frames; it is also announced as the maximum and nominal
// block length in the options.
constexpr uint32_t blockLength = 512;
// The check needs a whole beat after each start it tests, so 96256 frames cover the beat at 72000
// (72000 + 24000 = 96000 ≤ 96256) but not one at 96000.
constexpr uint32_t numBlocks = 188;   // 96256 frames: the beats at 0, 24000, 48000 and 72000
// Byte size of each atom buffer; the buffers are held as 65536 / 8 uint64_t elements so they are
// 8-byte aligned as atoms need. The same number is announced as the sequence size.
constexpr size_t atomCapacity = 65536;

/** URIs to numbers: the host maps only while setting up, never in run(). */
struct UridTable
{
    std::vector<std::string> uris;

    // Linear search over the URIs seen so far; a URI's number is its index plus one, so the first
    // URI gets 1, 0 is never returned and a repeated URI gets its earlier number.
    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& table = *static_cast<UridTable*> (handle);

        for (size_t i = 0; i < table.uris.size(); ++i)
            if (table.uris[i] == uri)
                return (LV2_URID) (i + 1);

        // A new URI is appended, and its number is the new size (the fourth new URI gets 4).
        table.uris.emplace_back (uri);
        return (LV2_URID) table.uris.size();
    }

    static const char* unmap (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        const auto& table = *static_cast<UridTable*> (handle);
        // Numbers outside 1 to the count mapped so far, 0 included, give null.
        return urid >= 1 && urid <= table.uris.size() ? table.uris[urid - 1].c_str() : nullptr;
    }
};

// The four port classes as lilv nodes, freed on destruction; it lives in the inner block so it is
// gone before the world is freed.
struct Nodes
{
    explicit Nodes (LilvWorld* world)
    {
        audio = lilv_new_uri (world, LILV_URI_AUDIO_PORT);
        control = lilv_new_uri (world, LILV_URI_CONTROL_PORT);
        atom = lilv_new_uri (world, LV2_ATOM__AtomPort);
        input = lilv_new_uri (world, LILV_URI_INPUT_PORT);
    }

    ~Nodes()
    {
        for (auto* node : { audio, control, atom, input })
            lilv_node_free (node);
    }

    LilvNode *audio, *control, *atom, *input;
};

// Prints the message and returns 2, the exit status for a plug-in that cannot run.
int fail (const char* message)
{
    std::fprintf (stderr, "tandrel-lv2-run: %s\n", message);
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: tandrel-lv2-run BUNDLE_DIRECTORY PLUGIN_URI");

    std::string bundle = argv[1];
    // The bundle URI is given to lilv with a trailing slash, so one is added when the argument
    // lacks it.
    if (bundle.back() != '/')
        bundle += '/';

    auto* world = lilv_world_new();
    auto* bundleUri = lilv_new_file_uri (world, nullptr, bundle.c_str());
    lilv_world_load_bundle (world, bundleUri);
    auto* pluginUri = lilv_new_uri (world, argv[2]);
    // Null when the bundle holds no plug-in with this URI; instantiation is then skipped below.
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);

    int status = 0;
    {
        // The URID table, option values and features are locals of this block and must outlive the
        // instance, which is freed inside it.
        Nodes nodes (world);
        UridTable urids;
        LV2_URID_Map map { &urids, UridTable::map };
        LV2_URID_Unmap unmap { &urids, UridTable::unmap };

        // Values the options point at; the nominal block length reuses maxBlock, so it is also
        // 512.
        const int32_t maxBlock = (int32_t) blockLength, minBlock = 1, sequenceSize = (int32_t) atomCapacity;
        const float rate = (float) sampleRate;
        const auto intType = UridTable::map (&urids, LV2_ATOM__Int);
        const auto floatType = UridTable::map (&urids, LV2_ATOM__Float);
        // Options end with an all-zero entry; each entry points at one of the locals above.
        const LV2_Options_Option options[] {
            { LV2_OPTIONS_INSTANCE, 0, UridTable::map (&urids, LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, UridTable::map (&urids, LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, UridTable::map (&urids, LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), intType, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, UridTable::map (&urids, LV2_BUF_SIZE__sequenceSize), sizeof (int32_t), intType, &sequenceSize },
            { LV2_OPTIONS_INSTANCE, 0, UridTable::map (&urids, "http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), floatType, &rate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };

        const LV2_Feature mapFeature { LV2_URID__map, &map };
        const LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
        // LV2_Feature data is a non-const pointer, hence the cast; the plug-in only reads the
        // options.
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
        // This feature carries no data: announcing it is enough.
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        // The feature list ends with a null pointer.
        const LV2_Feature* features[] { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, nullptr };

        LilvInstance* instance = plugin != nullptr ? lilv_plugin_instantiate (plugin, sampleRate, features) : nullptr;

        if (instance == nullptr)
        {
            status = fail ("the plug-in cannot be instantiated");
        }
        else
        {
            const auto numPorts = lilv_plugin_get_num_ports (plugin);
            std::vector<std::vector<float>> audioBuffers;
            // Indexed by port number, so entries for ports that are not control ports stay unused.
            std::vector<float> controlValues (numPorts, 0.0f);
            std::vector<uint64_t> atomIn (atomCapacity / 8), atomOut (atomCapacity / 8);
            std::vector<float*> outputs;
            audioBuffers.reserve (numPorts);

            for (uint32_t index = 0; index < numPorts; ++index)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, index);
                const auto isInput = lilv_port_is_a (plugin, port, nodes.input);

                if (lilv_port_is_a (plugin, port, nodes.audio))
                {
                    // Each audio port gets its own zeroed 512-frame buffer; input buffers are
                    // never written, so the plug-in hears silence.
                    audioBuffers.emplace_back (blockLength, 0.0f);
                    lilv_instance_connect_port (instance, index, audioBuffers.back().data());
                    // Output buffers are kept in port order; only the first is recorded.
                    if (! isInput)
                        outputs.push_back (audioBuffers.back().data());
                }
                else if (lilv_port_is_a (plugin, port, nodes.control))
                {
                    LilvNode* defaultValue = nullptr;
                    // Only the default is asked for; a port without one starts at 0.
                    lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                    controlValues[index] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                    lilv_node_free (defaultValue);
                    lilv_instance_connect_port (instance, index, &controlValues[index]);
                }
                else if (lilv_port_is_a (plugin, port, nodes.atom))
                {
                    // Every atom input shares atomIn and every atom output shares atomOut.
                    lilv_instance_connect_port (instance, index, isInput ? atomIn.data() : atomOut.data());
                }
            }

            LV2_Atom_Forge forge;
            lv2_atom_forge_init (&forge, &map);
            const auto chunkType = UridTable::map (&urids, LV2_ATOM__Chunk);
            const auto position = UridTable::map (&urids, LV2_TIME__Position);
            const auto keys = [&] (const char* uri) { return UridTable::map (&urids, uri); };
            const LV2_URID frameKey = keys (LV2_TIME__frame), speedKey = keys (LV2_TIME__speed), barKey = keys (LV2_TIME__bar),
                           barBeatKey = keys (LV2_TIME__barBeat), unitKey = keys (LV2_TIME__beatUnit),
                           perBarKey = keys (LV2_TIME__beatsPerBar), bpmKey = keys (LV2_TIME__beatsPerMinute);

            std::vector<float> recorded;
            lilv_instance_activate (instance);

            for (uint32_t block = 0; block < numBlocks; ++block)
            {
                // The forge rewrites atomIn from its start each block, beginning a sequence with
                // frame timestamps (unit 0).
                lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (atomIn.data()), atomCapacity);
                LV2_Atom_Forge_Frame sequenceFrame;
                lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

                if (block == 0)   // what jalv sends when a JACK transport starts rolling
                {
                    // A blank object of type time:Position at frame 0: rolling at speed 1, bar 0
                    // beat 0, 4/4 at 120 BPM, and no time:beat key.
                    LV2_Atom_Forge_Frame objectFrame;
                    lv2_atom_forge_frame_time (&forge, 0);
                    lv2_atom_forge_object (&forge, &objectFrame, 0, position);
                    lv2_atom_forge_key (&forge, frameKey);   lv2_atom_forge_long (&forge, 0);
                    lv2_atom_forge_key (&forge, speedKey);   lv2_atom_forge_float (&forge, 1.0f);
                    lv2_atom_forge_key (&forge, barKey);     lv2_atom_forge_long (&forge, 0);
                    lv2_atom_forge_key (&forge, barBeatKey); lv2_atom_forge_float (&forge, 0.0f);
                    lv2_atom_forge_key (&forge, unitKey);    lv2_atom_forge_int (&forge, 4);
                    lv2_atom_forge_key (&forge, perBarKey);  lv2_atom_forge_float (&forge, 4.0f);
                    lv2_atom_forge_key (&forge, bpmKey);     lv2_atom_forge_float (&forge, 120.0f);
                    lv2_atom_forge_pop (&forge, &objectFrame);
                }

                // Closing the sequence fixes its size; in every block after the first it is empty.
                lv2_atom_forge_pop (&forge, &sequenceFrame);

                auto* out = reinterpret_cast<LV2_Atom*> (atomOut.data());
                // Before each run the output atom is reset to a Chunk whose size is the space free
                // after its header, since the plug-in overwrites it with its own output.
                out->size = (uint32_t) (atomCapacity - sizeof (LV2_Atom));
                out->type = chunkType;

                lilv_instance_run (instance, blockLength);

                // Only the first audio output is recorded; a plug-in without audio outputs records
                // nothing and the check loop then runs no beats.
                if (! outputs.empty())
                    recorded.insert (recorded.end(), outputs[0], outputs[0] + blockLength);
            }

            // Deactivated before being freed, while the buffers connected above still exist.
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);

            // Every beat (each 24000 frames at 120 BPM) starts a loud click within a few frames.
            for (uint32_t beat = 0; beat + 24000 <= recorded.size(); beat += 24000)
            {
                // Loudest sample in the first 64 frames of the beat.
                float peak = 0.0f;
                for (uint32_t i = beat; i < beat + 64; ++i)
                    peak = std::max (peak, std::abs (recorded[i]));

                float before = 0.0f;
                // Loudest sample in the 64 frames before the beat; at frame 0 the range is empty
                // and this stays 0.
                for (uint32_t i = beat >= 64 ? beat - 64 : 0; i < beat; ++i)
                    before = std::max (before, std::abs (recorded[i]));

                // A beat fails when its peak is not above 0.05 or when the frames before it reach
                // more than half the peak, i.e. the click began early: peak 0.8 with 0.5 before
                // fails, since 0.5 > 0.4.
                if (! (peak > 0.05f) || before > 0.5f * peak)
                {
                    std::fprintf (stderr, "tandrel-lv2-run: no click starts at frame %u (peak %f, before %f)\n", beat, (double) peak, (double) before);
                    // The loop goes on, so every failing beat is reported.
                    status = 1;
                }
            }

            // Stays 0 only when instantiation worked and every beat passed.
            if (status == 0)
                std::printf ("tandrel-lv2-run: clicks on the beats over %zu frames\n", recorded.size());
        }
    }

    // Freed after the inner block, so the nodes and instance are already gone when the world is
    // freed.
    lilv_node_free (pluginUri);
    lilv_node_free (bundleUri);
    lilv_world_free (world);
    return status;
}
