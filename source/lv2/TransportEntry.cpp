// The LV2 entry point hosts load. It places itself in front of the plug-in binary that JUCE
// builds, which takes the host's position only from time:beat and only in a block that
// carries a time:Position message. Hosts such as jalv and Ardour send time:bar and
// time:barBeat instead, often only when the transport changes, so that binary alone would
// never click there. This entry follows the host's messages (HostTimePosition) and hands the
// wrapped plug-in a complete time:Position, with the quarter-note position in time:beat, at
// the start of every block. Everything else passes straight through.
//
// The wrapped instance's own handle is the one the host sees, so that the editor, which
// reaches the instance through the instance-access feature, and the state interface work
// unchanged. Our per-instance data is found through a small lock-free table keyed by it.

#include "lv2/HostMessageLog.h"
#include "lv2/HostTimePosition.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace
{
using tandrel::lv2::HostMessageLog;
using tandrel::lv2::HostTimePosition;
using tandrel::lv2::TimePositionMessage;

// JUCE numbers the ports: audio inputs, audio outputs, then the event input (two of each here).
constexpr uint32_t eventInputPort = 4;
// Room for the host's events plus our position message in each block.
constexpr size_t sequenceCapacityBytes = 64 * 1024;
constexpr int maxInstances = 256;

struct Urids
{
    explicit Urids (const LV2_URID_Map& map)
    {
        const auto get = [&map] (const char* uri) { return map.map (map.handle, uri); };
        atomSequence = get (LV2_ATOM__Sequence);
        atomObject = get (LV2_ATOM__Object);
        atomBlank = get (LV2_ATOM__Blank);
        atomInt = get (LV2_ATOM__Int);
        atomLong = get (LV2_ATOM__Long);
        atomFloat = get (LV2_ATOM__Float);
        atomDouble = get (LV2_ATOM__Double);
        position = get (LV2_TIME__Position);
        frame = get (LV2_TIME__frame);
        speed = get (LV2_TIME__speed);
        bar = get (LV2_TIME__bar);
        barBeat = get (LV2_TIME__barBeat);
        beat = get (LV2_TIME__beat);
        beatUnit = get (LV2_TIME__beatUnit);
        beatsPerBar = get (LV2_TIME__beatsPerBar);
        beatsPerMinute = get (LV2_TIME__beatsPerMinute);
    }

    LV2_URID atomSequence, atomObject, atomBlank, atomInt, atomLong, atomFloat, atomDouble;
    LV2_URID position, frame, speed, bar, barBeat, beat, beatUnit, beatsPerBar, beatsPerMinute;
};

struct Instance
{
    Instance (const LV2_URID_Map& map, double rate) : urids (map), sampleRate (rate)
    {
        lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));
        clearSequence();
    }

    void clearSequence() noexcept
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (sequenceStorage.get());
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->atom.type = urids.atomSequence;
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    Urids urids;
    double sampleRate;
    LV2_Atom_Forge forge {};
    const LV2_Atom_Sequence* hostSequence = nullptr;
    std::unique_ptr<uint64_t[]> sequenceStorage { new uint64_t[sequenceCapacityBytes / sizeof (uint64_t)] };
    HostTimePosition transport;
    std::unique_ptr<HostMessageLog> log { HostMessageLog::createIfRequested() };
};

//==============================================================================
// The wrapped binary, loaded once from our own bundle.
struct WrappedPlugin
{
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
};

const WrappedPlugin& getWrappedPlugin()
{
    static const WrappedPlugin wrapped = []
    {
        WrappedPlugin result;
        Dl_info info {};

        if (dladdr (reinterpret_cast<void*> (&getWrappedPlugin), &info) == 0 || info.dli_fname == nullptr)
            return result;

        std::string path (info.dli_fname);
        path = path.substr (0, path.find_last_of ('/') + 1) + TANDREL_LV2_WRAPPED_BINARY;

        result.library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (result.library == nullptr)
        {
            std::fprintf (stderr, "Tandrel: cannot load %s: %s\n", path.c_str(), dlerror());
            return result;
        }

        using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
        if (auto function = reinterpret_cast<DescriptorFunction> (dlsym (result.library, "lv2_descriptor")))
            result.descriptor = function (0);

        return result;
    }();

    return wrapped;
}

//==============================================================================
// Handle -> our data, without locks: the audio thread only reads.
std::array<std::atomic<LV2_Handle>, maxInstances> registeredHandles {};
std::array<Instance*, maxInstances> registeredInstances {};
LV2_Handle const reservedSlot = reinterpret_cast<LV2_Handle> (&registeredInstances);

bool registerInstance (LV2_Handle handle, Instance* instance)
{
    for (int i = 0; i < maxInstances; ++i)
    {
        LV2_Handle expected = nullptr;

        if (registeredHandles[(size_t) i].compare_exchange_strong (expected, reservedSlot))
        {
            registeredInstances[(size_t) i] = instance;
            registeredHandles[(size_t) i].store (handle, std::memory_order_release);
            return true;
        }
    }

    return false;
}

Instance* findInstance (LV2_Handle handle) noexcept
{
    for (size_t i = 0; i < (size_t) maxInstances; ++i)
        if (registeredHandles[i].load (std::memory_order_acquire) == handle)
            return registeredInstances[i];

    return nullptr;
}

Instance* unregisterInstance (LV2_Handle handle) noexcept
{
    for (size_t i = 0; i < (size_t) maxInstances; ++i)
    {
        if (registeredHandles[i].load (std::memory_order_acquire) == handle)
        {
            auto* instance = registeredInstances[i];
            registeredInstances[i] = nullptr;
            registeredHandles[i].store (nullptr, std::memory_order_release);
            return instance;
        }
    }

    return nullptr;
}

//==============================================================================
std::optional<double> readNumber (const Urids& urids, const LV2_Atom* atom) noexcept
{
    if (atom == nullptr)
        return {};

    if (atom->type == urids.atomDouble && atom->size >= sizeof (double)) return reinterpret_cast<const LV2_Atom_Double*> (atom)->body;
    if (atom->type == urids.atomFloat && atom->size >= sizeof (float))   return reinterpret_cast<const LV2_Atom_Float*> (atom)->body;
    if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))  return (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
    if (atom->type == urids.atomInt && atom->size >= sizeof (int32_t))   return reinterpret_cast<const LV2_Atom_Int*> (atom)->body;
    return {};
}

bool isPositionObject (const Urids& urids, const LV2_Atom& body) noexcept
{
    return (body.type == urids.atomObject || body.type == urids.atomBlank)
        && body.size >= sizeof (LV2_Atom_Object_Body)
        && reinterpret_cast<const LV2_Atom_Object&> (body).body.otype == urids.position;
}

TimePositionMessage readPosition (const Urids& urids, const LV2_Atom_Object* object) noexcept
{
    const LV2_Atom *frame = nullptr, *speed = nullptr, *bar = nullptr, *barBeat = nullptr, *beat = nullptr,
                   *beatUnit = nullptr, *beatsPerBar = nullptr, *beatsPerMinute = nullptr;

    lv2_atom_object_get (object, urids.frame, &frame, urids.speed, &speed, urids.bar, &bar, urids.barBeat, &barBeat,
                         urids.beat, &beat, urids.beatUnit, &beatUnit, urids.beatsPerBar, &beatsPerBar,
                         urids.beatsPerMinute, &beatsPerMinute, 0);

    TimePositionMessage message;
    const auto toInteger = [] (std::optional<double> value) -> std::optional<int64_t>
    {
        if (value && std::isfinite (*value) && std::abs (*value) < 9.0e15)
            return (int64_t) std::llround (*value);
        return {};
    };

    message.frame = toInteger (readNumber (urids, frame));
    message.speed = readNumber (urids, speed);
    message.bar = toInteger (readNumber (urids, bar));
    message.barBeat = readNumber (urids, barBeat);
    message.beat = readNumber (urids, beat);

    if (const auto unit = toInteger (readNumber (urids, beatUnit)); unit && *unit > 0 && *unit <= 64)
        message.beatUnit = (int) *unit;

    message.beatsPerBar = readNumber (urids, beatsPerBar);
    message.beatsPerMinute = readNumber (urids, beatsPerMinute);
    return message;
}

/** Writes a message down as the host sent it: each property's atom type and value. */
void logPosition (const Urids& urids, const LV2_Atom_Object* object, int64_t offsetInBlock, HostMessageLog& log) noexcept
{
    const LV2_Atom* atoms[HostMessageLog::numKeys] {};
    lv2_atom_object_get (object, urids.frame, &atoms[HostMessageLog::frame], urids.speed, &atoms[HostMessageLog::speed],
                         urids.bar, &atoms[HostMessageLog::bar], urids.barBeat, &atoms[HostMessageLog::barBeat],
                         urids.beat, &atoms[HostMessageLog::beat], urids.beatUnit, &atoms[HostMessageLog::beatUnit],
                         urids.beatsPerBar, &atoms[HostMessageLog::beatsPerBar],
                         urids.beatsPerMinute, &atoms[HostMessageLog::beatsPerMinute], 0);

    HostMessageLog::Property properties[HostMessageLog::numKeys] {};

    for (int key = 0; key < HostMessageLog::numKeys; ++key)
    {
        const auto* atom = atoms[key];
        const auto value = readNumber (urids, atom);

        if (atom == nullptr || ! value)
            continue;

        properties[key].value = *value;
        properties[key].type = atom->type == urids.atomLong ? 'L' : atom->type == urids.atomInt ? 'I'
                             : atom->type == urids.atomFloat ? 'F' : 'D';
    }

    log.addMessage (offsetInBlock, properties);
}

bool hasRoom (const LV2_Atom_Forge& forge, uint32_t bytes) noexcept
{
    return forge.offset + bytes <= forge.size;
}

void writePosition (Instance& instance)
{
    const auto& urids = instance.urids;
    const auto& position = instance.transport.getPosition();
    auto* forge = &instance.forge;
    LV2_Atom_Forge_Frame objectFrame;

    lv2_atom_forge_frame_time (forge, 0);
    lv2_atom_forge_object (forge, &objectFrame, 0, urids.position);
    lv2_atom_forge_key (forge, urids.frame);          lv2_atom_forge_long (forge, position.frame);
    lv2_atom_forge_key (forge, urids.speed);          lv2_atom_forge_float (forge, (float) position.speed);
    lv2_atom_forge_key (forge, urids.bar);            lv2_atom_forge_long (forge, position.bar);
    // The wrapped plug-in reads time:beat as the position in quarter notes.
    lv2_atom_forge_key (forge, urids.beat);           lv2_atom_forge_double (forge, position.ppq);
    lv2_atom_forge_key (forge, urids.beatUnit);       lv2_atom_forge_int (forge, position.beatUnit);
    lv2_atom_forge_key (forge, urids.beatsPerBar);    lv2_atom_forge_float (forge, (float) position.beatsPerBar);
    lv2_atom_forge_key (forge, urids.beatsPerMinute); lv2_atom_forge_float (forge, (float) position.quarterNotesPerMinute);
    lv2_atom_forge_pop (forge, &objectFrame);
}

/** Our sequence for this block: the position first, then every other event of the host's. */
void prepareSequence (Instance& instance, uint32_t numSamples)
{
    const auto& urids = instance.urids;
    const auto* host = instance.hostSequence;
    const bool hostSequenceValid = host != nullptr && host->atom.type == urids.atomSequence
                                && host->atom.size >= sizeof (LV2_Atom_Sequence_Body);

    if (hostSequenceValid)
    {
        LV2_ATOM_SEQUENCE_FOREACH (host, event)
        {
            if (! isPositionObject (urids, event->body))
                continue;

            const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

            if (instance.log != nullptr)
                logPosition (urids, object, event->time.frames, *instance.log);

            instance.transport.apply (readPosition (urids, object),
                                      (uint32_t) std::min<int64_t> (std::max<int64_t> (event->time.frames, 0), numSamples),
                                      instance.sampleRate);
        }
    }

    auto* forge = &instance.forge;
    lv2_atom_forge_set_buffer (forge, reinterpret_cast<uint8_t*> (instance.sequenceStorage.get()), sequenceCapacityBytes);
    LV2_Atom_Forge_Frame sequenceFrame;
    lv2_atom_forge_sequence_head (forge, &sequenceFrame, 0);

    if (instance.transport.isKnown())
        writePosition (instance);

    if (hostSequenceValid)
    {
        LV2_ATOM_SEQUENCE_FOREACH (host, event)
        {
            if (isPositionObject (urids, event->body))
                continue;

            const auto bodyBytes = (uint32_t) sizeof (LV2_Atom) + event->body.size;

            // A full buffer drops the rest of this block's events rather than writing half of one.
            if (! hasRoom (*forge, (uint32_t) sizeof (event->time) + lv2_atom_pad_size (bodyBytes)))
                break;

            lv2_atom_forge_frame_time (forge, event->time.frames);
            lv2_atom_forge_write (forge, &event->body, bodyBytes);
        }
    }

    lv2_atom_forge_pop (forge, &sequenceFrame);
}

//==============================================================================
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const auto* wrapped = getWrappedPlugin().descriptor;

    if (wrapped == nullptr)
        return nullptr;

    const LV2_URID_Map* map = nullptr;

    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*> ((*feature)->data);

    if (map == nullptr)
        return nullptr;

    auto handle = wrapped->instantiate (wrapped, sampleRate, bundlePath, features);

    if (handle == nullptr)
        return nullptr;

    auto instance = std::make_unique<Instance> (*map, sampleRate);
    wrapped->connect_port (handle, eventInputPort, instance->sequenceStorage.get());

    if (! registerInstance (handle, instance.get()))
    {
        wrapped->cleanup (handle);
        return nullptr;
    }

    instance.release();
    return handle;
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    const auto* wrapped = getWrappedPlugin().descriptor;

    if (port == eventInputPort)
    {
        if (auto* instance = findInstance (handle))
        {
            instance->hostSequence = static_cast<const LV2_Atom_Sequence*> (data);
            return;
        }
    }

    wrapped->connect_port (handle, port, data);
}

void activate (LV2_Handle handle)
{
    if (auto* function = getWrappedPlugin().descriptor->activate)
        function (handle);
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    auto* instance = findInstance (handle);

    if (instance != nullptr)
        prepareSequence (*instance, numSamples);

    getWrappedPlugin().descriptor->run (handle, numSamples);

    if (instance != nullptr)
    {
        if (instance->log != nullptr)
            instance->log->addBlock (numSamples);

        instance->transport.advance (numSamples, instance->sampleRate);
        instance->clearSequence();
    }
}

void deactivate (LV2_Handle handle)
{
    if (auto* instance = findInstance (handle); instance != nullptr && instance->log != nullptr)
        instance->log->flush();

    if (auto* function = getWrappedPlugin().descriptor->deactivate)
        function (handle);
}

void cleanup (LV2_Handle handle)
{
    // Out of the table first: once the wrapped instance is freed, a new one may get its address.
    std::unique_ptr<Instance> instance (unregisterInstance (handle));

    if (instance != nullptr && instance->log != nullptr)
        instance->log->flush();

    instance.reset();
    getWrappedPlugin().descriptor->cleanup (handle);
}

const void* extensionData (const char* uri)
{
    const auto* wrapped = getWrappedPlugin().descriptor;
    return wrapped != nullptr && wrapped->extension_data != nullptr ? wrapped->extension_data (uri) : nullptr;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        const auto* wrapped = getWrappedPlugin().descriptor;
        return LV2_Descriptor { wrapped != nullptr ? wrapped->URI : "", instantiate, connectPort, activate, run,
                                deactivate, cleanup, extensionData };
    }();

    return getWrappedPlugin().descriptor != nullptr ? &descriptor : nullptr;
}
