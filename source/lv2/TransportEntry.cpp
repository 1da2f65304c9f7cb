// The LV2 entry point hosts load. It places itself in front of the plug-in binary that JUCE
// builds, which takes the host's position only from time:beat and only in a block that
// carries a time:Position message. Hosts such as jalv and Ardour send time:bar and
// time:barBeat instead, often only when the transport changes, so that binary alone would
// never click there. This entry follows the host's messages (HostTimePosition) and hands the
// wrapped plug-in a complete time:Position, with the quarter-note position in time:beat, at
// the start of every block. The parameters the bundle declares as control ports reach it as
// patch:Set messages (ParameterPorts). Everything else passes straight through.
//
// The wrapped instance's own handle is the one the host sees, so that the editor, which
// reaches the instance through the instance-access feature, and the state interface work
// unchanged. Our per-instance data is found through a small lock-free table keyed by it.

#include "lv2/HostMessageLog.h"
#include "lv2/HostTimePosition.h"
#include "lv2/ParameterPorts.h"
#include "lv2/TimePositionAtoms.h"
#include "lv2/WrappedBinary.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
using tandrel::lv2::HostMessageLog;
using tandrel::lv2::HostTimePosition;
using tandrel::lv2::ParameterPorts;
using tandrel::lv2::PositionMessageReader;
using tandrel::lv2::PositionSequence;
using tandrel::lv2::TimeUrids;
using tandrel::lv2::WrappedBinary;

// JUCE numbers the ports: audio inputs, audio outputs, then the event input (two of each here).
constexpr uint32_t eventInputPort = 4;
constexpr int maxInstances = 256;

struct Instance
{
    Instance (const LV2_URID_Map& map, const char* pluginUri, double rate)
        : urids (map), reader (urids), sequence (urids, map), parameters (map, pluginUri), sampleRate (rate) {}

    TimeUrids urids;
    PositionMessageReader reader;
    PositionSequence sequence;
    ParameterPorts parameters;
    // The wrapped plug-in's functions, at hand without the once-only initialisation check.
    const LV2_Descriptor& wrapped { *WrappedBinary::get().plugin };
    double sampleRate;
    const LV2_Atom_Sequence* hostSequence = nullptr;
    HostTimePosition transport;
    std::unique_ptr<HostMessageLog> log { HostMessageLog::createIfRequested() };
};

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
/** Writes a message down as the host sent it: each property's atom type and value. */
void logPosition (const Instance& instance, int64_t offsetInBlock) noexcept
{
    const auto& urids = instance.urids;
    const auto& atoms = instance.reader.getAtoms();
    HostMessageLog::Property properties[HostMessageLog::numKeys] {};
    static_assert ((int) HostMessageLog::numKeys == (int) TimeUrids::numKeys);

    for (int key = 0; key < HostMessageLog::numKeys; ++key)
    {
        const auto* atom = atoms[(size_t) key];
        double value = 0.0;

        if (! tandrel::lv2::readAtomNumber (urids, atom, value))
            continue;

        properties[key].value = value;
        properties[key].type = atom->type == urids.atomLong ? 'L' : atom->type == urids.atomInt ? 'I'
                             : atom->type == urids.atomFloat ? 'F' : 'D';
    }

    instance.log->addMessage (offsetInBlock, properties);
}

/** Our sequence for this block: the position first, then every other event of the host's. */
void prepareSequence (Instance& instance, uint32_t numSamples) noexcept
{
    const auto* host = instance.hostSequence;
    const bool hostSequenceValid = host != nullptr && host->atom.type == instance.urids.atomSequence
                                && host->atom.size >= sizeof (LV2_Atom_Sequence_Body);
    bool hostHasOtherEvents = false;

    if (hostSequenceValid)
    {
        LV2_ATOM_SEQUENCE_FOREACH (host, event)
        {
            if (! instance.reader.isPositionObject (event->body))
            {
                hostHasOtherEvents = true;
                continue;
            }

            const auto& object = reinterpret_cast<const LV2_Atom_Object&> (event->body);

            // Most blocks' messages only say that the transport went on as it was going: then
            // there is nothing to take from them. Written down in full while logging.
            if (event->time.frames == 0 && instance.log == nullptr)
            {
                tandrel::lv2::ReportedPlace place;

                if (instance.reader.readContinuation (object, place) && instance.transport.isContinuedBy (place))
                    continue;
            }

            const auto message = instance.reader.read (object);

            if (instance.log != nullptr)
                logPosition (instance, event->time.frames);

            instance.transport.apply (message, (uint32_t) std::min<int64_t> (std::max<int64_t> (event->time.frames, 0), numSamples),
                                      instance.sampleRate);
        }
    }

    instance.sequence.begin (instance.transport.isKnown() ? &instance.transport.getPosition() : nullptr);
    instance.parameters.appendChanges (instance.sequence);

    if (hostHasOtherEvents)
    {
        LV2_ATOM_SEQUENCE_FOREACH (host, event)
        {
            if (instance.reader.isPositionObject (event->body))
                continue;

            // A full buffer drops the rest of this block's events rather than writing half of one.
            if (! instance.sequence.append (*event))
                break;
        }
    }
}

//==============================================================================
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
{
    const auto* wrapped = WrappedBinary::get().plugin;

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

    auto instance = std::make_unique<Instance> (*map, wrapped->URI, sampleRate);
    wrapped->connect_port (handle, eventInputPort, instance->sequence.getData());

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
    const auto* wrapped = WrappedBinary::get().plugin;

    if (auto* instance = findInstance (handle))
    {
        if (port == eventInputPort)
        {
            instance->hostSequence = static_cast<const LV2_Atom_Sequence*> (data);
            return;
        }

        if (instance->parameters.connect (port, data))
            return;
    }

    wrapped->connect_port (handle, port, data);
}

void activate (LV2_Handle handle)
{
    if (auto* function = WrappedBinary::get().plugin->activate)
        function (handle);
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    auto* instance = findInstance (handle);

    if (instance != nullptr)
        prepareSequence (*instance, numSamples);

    (instance != nullptr ? instance->wrapped : *WrappedBinary::get().plugin).run (handle, numSamples);

    if (instance != nullptr)
    {
        if (instance->log != nullptr)
            instance->log->addBlock (numSamples);

        instance->transport.advance (numSamples, instance->sampleRate);
        instance->sequence.clear();
    }
}

void deactivate (LV2_Handle handle)
{
    if (auto* instance = findInstance (handle); instance != nullptr && instance->log != nullptr)
        instance->log->flush();

    if (auto* function = WrappedBinary::get().plugin->deactivate)
        function (handle);
}

void cleanup (LV2_Handle handle)
{
    // Out of the table first: once the wrapped instance is freed, a new one may get its address.
    std::unique_ptr<Instance> instance (unregisterInstance (handle));

    if (instance != nullptr && instance->log != nullptr)
        instance->log->flush();

    instance.reset();
    WrappedBinary::get().plugin->cleanup (handle);
}

const void* extensionData (const char* uri)
{
    const auto* wrapped = WrappedBinary::get().plugin;
    return wrapped != nullptr && wrapped->extension_data != nullptr ? wrapped->extension_data (uri) : nullptr;
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;

    static const LV2_Descriptor descriptor = []
    {
        const auto* wrapped = WrappedBinary::get().plugin;
        return LV2_Descriptor { wrapped != nullptr ? wrapped->URI : "", instantiate, connectPort, activate, run,
                                deactivate, cleanup, extensionData };
    }();

    return WrappedBinary::get().plugin != nullptr ? &descriptor : nullptr;
}
