#pragma once

#include "lv2/HostTimePosition.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace tandrel::lv2
{

/** The URIDs of the atom types and time:Position keys the entry reads and writes. */
struct TimeUrids
{
    explicit TimeUrids (const LV2_URID_Map& map);

    /** The time:Position keys, in HostMessageLog's order. */
    enum Key { frame, speed, bar, barBeat, beat, beatUnit, beatsPerBar, beatsPerMinute, numKeys };

    LV2_URID atomSequence, atomObject, atomBlank, atomInt, atomLong, atomFloat, atomDouble, position;
    std::array<LV2_URID, numKeys> keys {};
};

/** The number an atom holds (Double, Float, Long or Int), if it holds one. */
bool readAtomNumber (const TimeUrids& urids, const LV2_Atom* atom, double& value) noexcept;

//==============================================================================
/**
    Reads a host's time:Position objects. A host writes its messages with the same keys in
    the same order every time, so the reader expects the order of the last message and
    checks each property against it, rather than searching every key for every property.
    As with lv2_atom_object_get, the first of a repeated key counts.
*/
class PositionMessageReader
{
public:
    explicit PositionMessageReader (const TimeUrids& urisToUse) noexcept : urids (urisToUse) { expectedKeys.fill (-1); }

    /** True when the event body is a time:Position object. */
    bool isPositionObject (const LV2_Atom& body) const noexcept
    {
        return (body.type == urids.atomObject || body.type == urids.atomBlank)
            && body.size >= sizeof (LV2_Atom_Object_Body)
            && reinterpret_cast<const LV2_Atom_Object&> (body).body.otype == urids.position;
    }

    /** The message the object holds; the atoms it was read from stay available until the next read. */
    TimePositionMessage read (const LV2_Atom_Object& object) noexcept;

    /** For a message laid out as the last one read (keys, atom types and sizes in the same
        order) whose tempo, meter and speed are unchanged: fills in where it places the
        transport and returns true. False for anything else, which must then be read. */
    bool readContinuation (const LV2_Atom_Object& object, ReportedPlace& place) noexcept;

    /** Each key's atom in the object last read, or null. */
    const std::array<const LV2_Atom*, TimeUrids::numKeys>& getAtoms() const noexcept { return atoms; }

private:
    int findKey (LV2_URID key) const noexcept;
    std::optional<int64_t> readInteger (const LV2_Atom* atom) const noexcept;
    std::optional<double> readReal (const LV2_Atom* atom) const noexcept;

    static constexpr int rememberedProperties = 16;

    const TimeUrids& urids;
    std::array<const LV2_Atom*, TimeUrids::numKeys> atoms {};
    // The last message's property keys in order, and which of ours each was (-1: none).
    std::array<LV2_URID, rememberedProperties> expectedUrids {};
    std::array<int8_t, rememberedProperties> expectedKeys {};
    // The last message as it arrived, and where in it the bodies of the fields that move as
    // the transport plays are (frame, bar, barBeat, beat; 0: not in it). Every other byte of a
    // message that continues it is the same.
    struct MovingField
    {
        uint32_t offset = 0;
        uint32_t size = 0;
        bool isDouble = false;
    };

    static constexpr size_t rememberedMessageBytes = 512;
    bool continuationUsable = false;
    uint32_t lastObjectSize = 0;
    std::array<uint64_t, rememberedMessageBytes / sizeof (uint64_t)> lastMessage {};
    MovingField frameField, barField, barBeatField, beatField;
};

//==============================================================================
/**
    The event sequence the wrapped plug-in reads each block: a complete time:Position first,
    then the host's other events. The position event is laid out once; a block only stores
    the new values into it.
*/
class PositionSequence
{
public:
    PositionSequence (const TimeUrids& urisToUse, const LV2_URID_Map& mapToUse);

    /** What the wrapped plug-in's event port is connected to. */
    void* getData() noexcept { return storage.get(); }

    /** Starts the block's sequence with the position, or with nothing while it is unknown. */
    void begin (const QuarterNotePosition* position) noexcept;

    /** Appends one of the host's events; false (and nothing written) when it does not fit. */
    bool append (const LV2_Atom_Event& event) noexcept;

    /** Leaves an empty sequence. */
    void clear() noexcept;

    static constexpr size_t capacityBytes = 64 * 1024;

private:
    void layOutPositionEvent();
    LV2_Atom_Sequence& sequence() noexcept { return *reinterpret_cast<LV2_Atom_Sequence*> (storage.get()); }

    const TimeUrids& urids;
    const LV2_URID_Map& map;
    std::unique_ptr<uint64_t[]> storage { new uint64_t[capacityBytes / sizeof (uint64_t)] };

    // Where the position event's values sit in the storage, and how many bytes it takes.
    int64_t* frameValue = nullptr;
    float* speedValue = nullptr;
    int64_t* barValue = nullptr;
    double* beatValue = nullptr;
    int32_t* beatUnitValue = nullptr;
    float* beatsPerBarValue = nullptr;
    float* beatsPerMinuteValue = nullptr;
    uint32_t positionEventBytes = 0;
    // False once the host's events were written over the position event.
    bool positionEventIntact = false;
    bool startsWithPosition = false;
};

} // namespace tandrel::lv2
