/*
 * Tests how the LV2 entry reads a host's time:Position objects and builds the event sequence it
 * hands on. forgePosition writes a position object with the LV2 forge from a list of typed
 * properties. PositionMessageReader reads that object, and its per-key atoms are checked against
 * lv2_atom_object_get. Its numbers are checked across Long, Int, Float and Double atoms, along
 * with the values it refuses. PositionSequence is driven one block at a time: begin with a
 * position or null, append host events, then read back through LV2_ATOM_SEQUENCE_FOREACH and
 * readAtomNumber, then clear. The last test checks readContinuation: it passes when only frame,
 * bar and barBeat moved since the last full read, and fails on a change of tempo, meter, speed,
 * key order, atom type or key count.
 */
#include "lv2/TimePositionAtoms.h"
#include "InMemoryUridMap.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

// How the LV2 entry reads a host's time:Position messages and writes the sequence the
// wrapped plug-in reads. The reference is the LV2 headers' own lv2_atom_object_get.

namespace
{
using tandrel::lv2::PositionMessageReader;
using tandrel::lv2::PositionSequence;
using tandrel::lv2::QuarterNotePosition;
using tandrel::lv2::TimePositionMessage;
using tandrel::lv2::TimeUrids;

/** A host's URID map: every URI gets the next number. */
using UridMap = tandrel::testing::InMemoryUridMap;

/** One property as a host writes it: its key, atom type and value. */
struct Property
{
    const char* key;
    // Any other character, 'D' included, reaches the default case and forges a Double.
    char type;   // 'L', 'I', 'F' or 'D'
    double value;
};

/** A time:Position object forged from the properties, in their order. */
std::vector<uint64_t> forgePosition (UridMap& uris, const std::vector<Property>& properties)
{
    // A vector of uint64_t gives the 8-byte alignment atoms need, and 4096 bytes is far more than
    // the largest message forged here.
    std::vector<uint64_t> storage (512, 0);
    LV2_Atom_Forge forge;
    // The forge maps its atom type URIs through the same map the TimeUrids are built from, so the
    // type numbers written here match the ones the entry looks up.
    lv2_atom_forge_init (&forge, &uris.map);
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (storage.data()), storage.size() * sizeof (uint64_t));
    LV2_Atom_Forge_Frame frame;
    // Id 0 with the time:Position otype; every forged message, the empty one included, is expected
    // to pass isPositionObject.
    lv2_atom_forge_object (&forge, &frame, 0, uris (LV2_TIME__Position));

    for (const auto& property : properties)
    {
        // Keys are mapped on demand, so URIs the entry does not read, such as LV2_ATOM__Int used
        // as a key, get numbers of their own.
        lv2_atom_forge_key (&forge, uris (property.key));

        switch (property.type)
        {
            // The double is converted to the atom's type, e.g. 96000.0 becomes Long 96000 and 4.0
            // becomes Int 4.
            case 'L': lv2_atom_forge_long (&forge, (int64_t) property.value); break;
            case 'I': lv2_atom_forge_int (&forge, (int32_t) property.value); break;
            case 'F': lv2_atom_forge_float (&forge, (float) property.value); break;
            default:  lv2_atom_forge_double (&forge, property.value); break;
        }
    }

    lv2_atom_forge_pop (&forge, &frame);
    return storage;
}

// Views the vector's buffer as the object; the reference holds only while that vector lives, which
// for a temporary passed straight in ends with the full expression.
const LV2_Atom_Object& asObject (const std::vector<uint64_t>& storage)
{
    return *reinterpret_cast<const LV2_Atom_Object*> (storage.data());
}

/** What lv2_atom_object_get finds for each key, as the reader's atoms. */
std::array<const LV2_Atom*, TimeUrids::numKeys> referenceAtoms (const TimeUrids& urids, const LV2_Atom_Object& object)
{
    // Value-initialised, so any key the object lacks stays nullptr.
    std::array<const LV2_Atom*, TimeUrids::numKeys> atoms {};
    // Key and out-pointer pairs ended by 0, one per entry of urids.keys; each pointer is set only
    // while still null, so a repeated key keeps its first property.
    lv2_atom_object_get (&object, urids.keys[0], &atoms[0], urids.keys[1], &atoms[1], urids.keys[2], &atoms[2],
                         urids.keys[3], &atoms[3], urids.keys[4], &atoms[4], urids.keys[5], &atoms[5],
                         urids.keys[6], &atoms[6], urids.keys[7], &atoms[7], 0);
    return atoms;
}

// Seven properties in a fixed order that later tests index: 0 frame, 1 speed, 2 bar, 3 barBeat, 4
// beatUnit, 5 beatsPerBar, 6 beatsPerMinute. There is no time:beat key.
const std::vector<Property> ardourMessage {
    { LV2_TIME__frame, 'L', 96000 }, { LV2_TIME__speed, 'F', 1.0 }, { LV2_TIME__bar, 'L', 2 },
    { LV2_TIME__barBeat, 'F', 1.5 }, { LV2_TIME__beatUnit, 'I', 4 }, { LV2_TIME__beatsPerBar, 'F', 4.0 },
    { LV2_TIME__beatsPerMinute, 'F', 120.0 },
};

// One reader serves every message in turn, so each read must replace all earlier atoms: after a
// full message, the empty one must leave every slot null.
TEST (PositionMessageReader, findsWhatTheLv2HeadersFindWhateverTheOrderOfMessages)
{
    UridMap uris;
    const TimeUrids urids (uris.map);
    PositionMessageReader reader (urids);

    // The last case puts sixteen unread keys ahead of two read ones, with beatUnit as a Long, so
    // the reader must find keys past that many properties.
    const std::vector<std::pair<const char*, std::vector<Property>>> messages {
        { "Ardour's keys", ardourMessage },
        { "the same keys again", ardourMessage },
        { "another order", { { LV2_TIME__beatsPerMinute, 'D', 90.0 }, { LV2_TIME__frame, 'L', 5 }, { LV2_TIME__beat, 'D', 3.25 },
                             { LV2_TIME__speed, 'F', 0.0 } } },
        { "a repeated key: the first counts", { { LV2_TIME__bar, 'L', 7 }, { LV2_TIME__bar, 'L', 9 }, { LV2_TIME__barBeat, 'F', 0.5 } } },
        { "keys the entry does not read", { { LV2_ATOM__Int, 'I', 1 }, { LV2_TIME__frame, 'L', 64 }, { LV2_ATOM__Float, 'F', 2 } } },
        { "an empty message", {} },
        { "Ardour's keys after all that", ardourMessage },
        { "more properties than the reader remembers",
          { { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 },
            { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 },
            { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 },
            { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 }, { LV2_ATOM__Int, 'I', 1 },
            { LV2_TIME__beatsPerMinute, 'F', 140.0 }, { LV2_TIME__beatUnit, 'L', 8 } } },
    };

    for (const auto& [name, properties] : messages)
    {
        SCOPED_TRACE (name);
        const auto storage = forgePosition (uris, properties);
        // isPositionObject is given the object's atom header, the same form readBack passes from a
        // sequence event.
        EXPECT_TRUE (reader.isPositionObject (asObject (storage).atom));
        reader.read (asObject (storage));
        // Compares pointers, so the reader's atoms must point at the value atoms inside storage
        // itself.
        EXPECT_EQ (reader.getAtoms(), referenceAtoms (urids, asObject (storage)));
    }
}

TEST (PositionMessageReader, readsNumbersOfEveryAtomTypeAndRefusesNonsense)
{
    UridMap uris;
    const TimeUrids urids (uris.map);
    PositionMessageReader reader (urids);

    auto message = reader.read (asObject (forgePosition (uris, ardourMessage)));
    EXPECT_EQ (message.frame, 96000);
    EXPECT_EQ (message.speed, 1.0);
    EXPECT_EQ (message.bar, 2);
    EXPECT_EQ (message.barBeat, 1.5);
    // No time:beat key was sent, so beat stays empty.
    EXPECT_FALSE (message.beat.has_value());
    EXPECT_EQ (message.beatUnit, 4);
    EXPECT_EQ (message.beatsPerBar, 4.0);
    EXPECT_EQ (message.beatsPerMinute, 120.0);

    // A frame of 1e300, an eighth-note unit sent as a double, a unit of 0 and a NaN position.
    const std::vector<Property> odd { { LV2_TIME__frame, 'D', 1.0e300 }, { LV2_TIME__beatUnit, 'D', 8.0 },
                                      { LV2_TIME__beat, 'D', std::numeric_limits<double>::quiet_NaN() } };
    // A frame of 1e300 comes back empty. beatUnit 8.0 sent as a Double still reads as 8. The NaN
    // beat is kept as a value, not dropped.
    message = reader.read (asObject (forgePosition (uris, odd)));
    EXPECT_FALSE (message.frame.has_value());
    EXPECT_EQ (message.beatUnit, 8);
    ASSERT_TRUE (message.beat.has_value());
    EXPECT_TRUE (std::isnan (*message.beat));

    // A beat unit of 0 is refused and leaves beatUnit empty, even when it arrives as an Int.
    message = reader.read (asObject (forgePosition (uris, std::vector<Property> { { LV2_TIME__beatUnit, 'I', 0 } })));
    EXPECT_FALSE (message.beatUnit.has_value());
}

/** The position event the wrapped plug-in receives, read back with the LV2 headers. */
struct ReadBack
{
    // numEvents counts every event; startsWithPosition is set only when the first one is a
    // position object.
    int numEvents = 0;
    bool startsWithPosition = false;
    // Doubles for every key, so readAtomNumber can fill them whatever atom type the sequence used.
    double frame = 0, speed = 0, bar = 0, beat = 0, beatUnit = 0, beatsPerBar = 0, beatsPerMinute = 0;
    std::vector<int> otherEventValues;
};

ReadBack readBack (UridMap& uris, const TimeUrids& urids, const void* data)
{
    ReadBack result;
    const auto* sequence = static_cast<const LV2_Atom_Sequence*> (data);
    EXPECT_EQ (sequence->atom.type, urids.atomSequence);

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        // The post-increment makes the test true only for the first event, so a position object
        // later on falls to the Int branch instead.
        if (result.numEvents++ == 0 && PositionMessageReader (urids).isPositionObject (event->body))
        {
            result.startsWithPosition = true;
            // An event body is the object's leading atom header, so viewing it as LV2_Atom_Object
            // reaches the object's properties.
            const auto atoms = referenceAtoms (urids, reinterpret_cast<const LV2_Atom_Object&> (event->body));
            // The sequence states the place with time:beat and must leave barBeat out.
            EXPECT_EQ (atoms[TimeUrids::barBeat], nullptr);
            // Each of these seven keys must be present and readable as a number through the
            // entry's own readAtomNumber.
            for (auto [key, destination] : { std::pair { TimeUrids::frame, &result.frame }, { TimeUrids::speed, &result.speed },
                                             { TimeUrids::bar, &result.bar }, { TimeUrids::beat, &result.beat },
                                             { TimeUrids::beatUnit, &result.beatUnit }, { TimeUrids::beatsPerBar, &result.beatsPerBar },
                                             { TimeUrids::beatsPerMinute, &result.beatsPerMinute } })
                EXPECT_TRUE (tandrel::lv2::readAtomNumber (urids, atoms[(size_t) key], *destination));
        }
        else if (event->body.type == uris (LV2_ATOM__Int))
        {
            // Int events are collected in order, so comparing with the block's list checks both
            // values and order.
            result.otherEventValues.push_back (reinterpret_cast<const LV2_Atom_Int&> (event->body).body);
        }
    }

    return result;
}

/** A host's event holding an Int: the header and its body, laid out as in a sequence. */
struct IntEvent
{
    // append is given only the header, so the Int body must follow it in memory as in a sequence;
    // the member order provides that.
    IntEvent (UridMap& uris, int64_t frames, int32_t value) : body (value)
    {
        event.time.frames = frames;
        event.body = { sizeof (int32_t), uris (LV2_ATOM__Int) };
    }

    // Brace-initialised to zero before the constructor fills the time and body header.
    LV2_Atom_Event event {};
    int32_t body;
};

TEST (PositionSequence, startsEachBlockWithTheWholePositionThenTheHostsEvents)
{
    UridMap uris;
    const TimeUrids urids (uris.map);
    PositionSequence sequence (urids, uris.map);

    QuarterNotePosition position;
    position.ppq = 10.5;
    position.quarterNotesPerMinute = 97.0;
    position.speed = 1.0;
    position.frame = 123456;
    position.beatsPerBar = 6;
    position.beatUnit = 8;
    position.bar = 3;

    // The host's events follow the position; a block while the position is unknown carries
    // only the host's events, which overwrite where the position stood.
    struct Block { bool known; std::vector<int> hostEvents; };
    // Known and unknown blocks alternate, with and without host events, so anything left from an
    // earlier block shows up as a wrong count or value.
    const Block blocks[] { { true, {} }, { true, { 1, 2 } }, { false, { 3 } }, { false, {} }, { true, { 4 } }, { true, {} } };

    for (const auto& block : blocks)
    {
        // The position moves every block, e.g. frame 123520 and ppq 10.625 in the first, so a copy
        // left from an earlier block fails the frame and beat checks.
        position.frame += 64;
        position.ppq += 0.125;
        // nullptr means the position is unknown for this block.
        sequence.begin (block.known ? &position : nullptr);

        for (auto value : block.hostEvents)
        {
            // Each event's frame time equals its value, so events 1 and 2 land at frames 1 and 2
            // in rising order.
            const IntEvent event (uris, value, value);
            EXPECT_TRUE (sequence.append (event.event));
        }

        const auto result = readBack (uris, urids, sequence.getData());
        EXPECT_EQ (result.startsWithPosition, block.known);
        // One position event when known, plus each host event; e.g. the block {true, {1, 2}}
        // expects 3.
        EXPECT_EQ (result.numEvents, (block.known ? 1 : 0) + (int) block.hostEvents.size());
        EXPECT_EQ (result.otherEventValues, block.hostEvents);

        if (block.known)
        {
            EXPECT_EQ (result.frame, (double) position.frame);
            EXPECT_EQ (result.speed, 1.0);
            EXPECT_EQ (result.bar, 3.0);
            EXPECT_EQ (result.beat, position.ppq);
            EXPECT_EQ (result.beatUnit, 8.0);
            EXPECT_EQ (result.beatsPerBar, 6.0);
            EXPECT_EQ (result.beatsPerMinute, 97.0);
        }

        // clear must leave a sequence that still reads, with no events.
        sequence.clear();
        EXPECT_EQ (readBack (uris, urids, sequence.getData()).numEvents, 0);
    }
}

TEST (PositionSequence, aFullSequenceRefusesAnEventWholeRatherThanWritingHalfOfIt)
{
    UridMap uris;
    const TimeUrids urids (uris.map);
    PositionSequence sequence (urids, uris.map);
    QuarterNotePosition position;
    sequence.begin (&position);

    int accepted = 0;
    // Appends Int events until append refuses one; each temporary IntEvent lives through its call.
    while (sequence.append (IntEvent (uris, 0, accepted).event))
        ++accepted;

    // Each event takes 16 bytes: the sequence is full to the last one that fit, and still reads.
    const auto* header = static_cast<const LV2_Atom_Sequence*> (sequence.getData());
    // The whole atom, header plus body, stays within capacityBytes.
    EXPECT_LE (sizeof (LV2_Atom) + header->atom.size, PositionSequence::capacityBytes);
    EXPECT_GT (sizeof (LV2_Atom) + header->atom.size + 16, PositionSequence::capacityBytes);
    const auto result = readBack (uris, urids, sequence.getData());
    // Filling the sequence must not disturb the position event written first.
    EXPECT_TRUE (result.startsWithPosition);
    EXPECT_EQ ((int) result.otherEventValues.size(), accepted);
}

TEST (PositionSequence, anEventClaimingGigabytesIsRefusedUnread)
{
    UridMap uris;
    const TimeUrids urids (uris.map);
    PositionSequence sequence (urids, uris.map);
    QuarterNotePosition position;
    sequence.begin (&position);

    IntEvent broken (uris, 0, 1);
    // 0xfffffff8 plus an 8-byte atom header wraps to 0 in 32-bit arithmetic, so this size tests
    // that append's length check does not wrap. The real body is only 4 bytes.
    broken.event.body.size = 0xfffffff8u;
    EXPECT_FALSE (sequence.append (broken.event));
    // Only the position event from begin remains; the refused event left nothing behind.
    EXPECT_EQ (readBack (uris, urids, sequence.getData()).numEvents, 1);
}
} // namespace

//==============================================================================
// The fast path for a block whose message only continues the last one.
namespace
{
using tandrel::lv2::ReportedPlace;

/** The Ardour message above with other moving values. */
std::vector<Property> movedOn (int64_t frame, int64_t bar, double barBeat)
{
    // Only the value fields change, so the key order and atom types stay those of the original
    // message.
    auto message = ardourMessage;
    message[0].value = (double) frame;
    message[2].value = (double) bar;
    message[3].value = barBeat;
    return message;
}

TEST (PositionMessageReader, aMessageThatOnlyMovesOnIsReadWithoutAFullRead)
{
    UridMap uris;
    const TimeUrids urids (uris.map);
    PositionMessageReader reader (urids);
    ReportedPlace place;

    // Nothing to compare with before a first full read.
    EXPECT_FALSE (reader.readContinuation (asObject (forgePosition (uris, ardourMessage)), place));

    reader.read (asObject (forgePosition (uris, ardourMessage)));
    // 97024 is 1024 frames on from 96000, with bar 3 and barBeat 0.25; since only these moved, the
    // fast path fills place.
    ASSERT_TRUE (reader.readContinuation (asObject (forgePosition (uris, movedOn (97024, 3, 0.25))), place));
    // The has-flags follow the keys the message carries; it has no time:beat, so hasBeat stays
    // false.
    EXPECT_TRUE (place.hasFrame && place.hasBar && place.hasBarBeat);
    EXPECT_FALSE (place.hasBeat);
    EXPECT_EQ (place.frame, 97024);
    EXPECT_EQ (place.bar, 3);
    EXPECT_EQ (place.barBeat, 0.25);

    // Anything but the moving values is read in full.
    struct Case
    {
        const char* what;
        std::vector<Property> message;
    };

    // Each case differs from the last full read in one way: tempo at index 6, beatsPerBar at 5,
    // speed at 1, beatUnit and beatsPerBar swapped, barBeat forged as a Double, or an added
    // time:beat key.
    auto tempo = ardourMessage;
    tempo[6].value = 121.0;
    auto meter = ardourMessage;
    meter[5].value = 3.0;
    auto stopped = ardourMessage;
    stopped[1].value = 0.0;
    auto reordered = ardourMessage;
    std::swap (reordered[4], reordered[5]);
    auto otherType = ardourMessage;
    otherType[3].type = 'D';
    auto longer = ardourMessage;
    longer.push_back ({ LV2_TIME__beat, 'D', 6.0 });

    for (const auto& c : { Case { "a tempo change", tempo }, Case { "a meter change", meter }, Case { "a stop", stopped },
                           Case { "the keys in another order", reordered }, Case { "barBeat as a Double", otherType },
                           Case { "one more key", longer } })
        EXPECT_FALSE (reader.readContinuation (asObject (forgePosition (uris, c.message)), place)) << c.what;

    // A full read of a changed message makes that the one continued from.
    reader.read (asObject (forgePosition (uris, tempo)));
    EXPECT_TRUE (reader.readContinuation (asObject (forgePosition (uris, tempo)), place));
    // After the full read of the tempo message, the original now differs in tempo, so it no longer
    // continues.
    EXPECT_FALSE (reader.readContinuation (asObject (forgePosition (uris, ardourMessage)), place));
}
} // namespace
