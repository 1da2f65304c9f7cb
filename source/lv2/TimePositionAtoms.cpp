/*
 * Turns a host's time:Position atoms into numbers and builds the event sequence handed to the
 * wrapped plug-in. PositionMessageReader::read walks an object once, caching the key order it saw
 * so that a repeat of the same layout needs no search; it also records where the moving fields'
 * bodies lie and keeps a copy of the message. readContinuation then compares a later message
 * against that copy, with only those fields replaced. PositionSequence forges one time:Position
 * event into its own storage and keeps pointers into its values. Each block, begin rewrites those
 * values before append adds the host's other events after it.
 */
#include "lv2/TimePositionAtoms.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <cmath>
#include <cstring>

namespace tandrel::lv2
{

TimeUrids::TimeUrids (const LV2_URID_Map& map)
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
    // The order here must match the Key enum, since keys[k] is indexed by the enum value; a
    // swapped pair would make findKey report the wrong key and PositionSequence write the wrong
    // field.
    keys = { get (LV2_TIME__frame), get (LV2_TIME__speed), get (LV2_TIME__bar), get (LV2_TIME__barBeat),
             get (LV2_TIME__beat), get (LV2_TIME__beatUnit), get (LV2_TIME__beatsPerBar), get (LV2_TIME__beatsPerMinute) };
}

bool readAtomNumber (const TimeUrids& urids, const LV2_Atom* atom, double& value) noexcept
{
    if (atom == nullptr)
        return false;

    // Each branch checks that the atom's size covers the body it reads; a known type with too
    // small a body, or any other type, returns false and leaves value as it was.
    if (atom->type == urids.atomDouble && atom->size >= sizeof (double)) { value = reinterpret_cast<const LV2_Atom_Double*> (atom)->body; return true; }
    if (atom->type == urids.atomFloat && atom->size >= sizeof (float))   { value = reinterpret_cast<const LV2_Atom_Float*> (atom)->body; return true; }
    if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))  { value = (double) reinterpret_cast<const LV2_Atom_Long*> (atom)->body; return true; }
    if (atom->type == urids.atomInt && atom->size >= sizeof (int32_t))   { value = reinterpret_cast<const LV2_Atom_Int*> (atom)->body; return true; }
    return false;
}

//==============================================================================
int PositionMessageReader::findKey (LV2_URID key) const noexcept
{
    // A linear search over the eight keys; -1 when the URID is none of them. read caches that -1
    // too, so an unknown property also skips this search next time.
    for (int i = 0; i < TimeUrids::numKeys; ++i)
        if (urids.keys[(size_t) i] == key)
            return i;

    return -1;
}

inline std::optional<int64_t> PositionMessageReader::readInteger (const LV2_Atom* atom) const noexcept
{
    if (atom == nullptr)
        return {};

    // Whole numbers as they are; beyond 9e15 a double no longer holds every integer.
    if (atom->type == urids.atomLong && atom->size >= sizeof (int64_t))
    {
        const auto value = reinterpret_cast<const LV2_Atom_Long*> (atom)->body;
        return std::abs ((double) value) < 9.0e15 ? std::optional<int64_t> (value) : std::nullopt;
    }

    if (atom->type == urids.atomInt && atom->size >= sizeof (int32_t))
        return reinterpret_cast<const LV2_Atom_Int*> (atom)->body;

    // Any other number type (Double or Float) is rounded to the nearest integer, halves away from
    // zero, so 3.5 gives 4 and -2.5 gives -3; NaN and infinities give nothing.
    double value = 0.0;

    if (readAtomNumber (urids, atom, value) && std::isfinite (value) && std::abs (value) < 9.0e15)
        return (int64_t) std::llround (value);

    return {};
}

inline std::optional<double> PositionMessageReader::readReal (const LV2_Atom* atom) const noexcept
{
    double value = 0.0;

    // Unlike readInteger, there is no finiteness check: a NaN or infinite value is returned as it
    // is.
    if (readAtomNumber (urids, atom, value))
        return value;

    return {};
}

TimePositionMessage PositionMessageReader::read (const LV2_Atom_Object& object) noexcept
{
    // Cleared so that a key absent from this object reads as null rather than as the previous
    // message's atom.
    atoms.fill (nullptr);
    int index = 0;
    const auto totalBytes = (uint32_t) sizeof (LV2_Atom) + object.atom.size;
    // The whole atom, header included, must fit the 512-byte copy; for example a body of 200 bytes
    // needs 208 and qualifies, while a larger message turns continuation off for itself.
    continuationUsable = totalBytes <= rememberedMessageBytes;
    // Each offset stays 0 until this object holds that field; 0 cannot be a real body offset
    // because the object header comes first.
    frameField = barField = barBeatField = beatField = {};

    LV2_ATOM_OBJECT_FOREACH (&object, property)
    {
        int key;

        // The fast path: this position's key URID equals the one the last message had at the same
        // position, so the cached key index is used without searching. Only the first 16
        // properties are cached; later ones are always searched.
        if (index < rememberedProperties && expectedUrids[(size_t) index] == property->key)
        {
            key = expectedKeys[(size_t) index];
        }
        else
        {
            key = findKey (property->key);

            // Overwrites the cache at this position, so the next message with this layout takes
            // the fast path.
            if (index < rememberedProperties)
            {
                expectedUrids[(size_t) index] = property->key;
                expectedKeys[(size_t) index] = (int8_t) key;
            }
        }

        // The first atom for a key wins, as with lv2_atom_object_get.
        if (key >= 0 && atoms[(size_t) key] == nullptr)
            atoms[(size_t) key] = &property->value;
        else if (key >= 0)
            continuationUsable = false;   // a repeated key: only a full read takes the first

        // For a continuation, each moving field needs exactly one form: frame and bar as an 8-byte
        // Long, barBeat and beat as an 8-byte Double or a 4-byte Float. Any other form, or the
        // same field twice, turns continuation off, so readContinuation never has to convert
        // types.
        if (key == TimeUrids::frame || key == TimeUrids::bar || key == TimeUrids::barBeat || key == TimeUrids::beat)
        {
            const auto type = property->value.type;
            const bool whole = key == TimeUrids::frame || key == TimeUrids::bar;
            const bool usable = whole ? (type == urids.atomLong && property->value.size == sizeof (int64_t))
                                      : ((type == urids.atomDouble && property->value.size == sizeof (double))
                                         || (type == urids.atomFloat && property->value.size == sizeof (float)));
            auto& field = key == TimeUrids::frame ? frameField : key == TimeUrids::bar ? barField
                        : key == TimeUrids::barBeat ? barBeatField : beatField;

            // The offset counts from the start of the object atom, its 8-byte header included,
            // which is how readContinuation indexes both the incoming bytes and lastMessage.
            if (usable && field.offset == 0)
                field = { (uint32_t) (reinterpret_cast<const uint8_t*> (LV2_ATOM_BODY_CONST (&property->value))
                                      - reinterpret_cast<const uint8_t*> (&object)),
                          property->value.size, type == urids.atomDouble };
            else
                continuationUsable = false;
        }

        ++index;
    }

    // Saved even when continuation is off; readContinuation tests continuationUsable before it
    // looks at this size.
    lastObjectSize = object.atom.size;

    // Copied only when it fits; a larger message has already turned continuationUsable off above.
    if (continuationUsable)
        std::memcpy (lastMessage.data(), &object, totalBytes);

    TimePositionMessage message;
    message.frame = readInteger (atoms[TimeUrids::frame]);
    message.speed = readReal (atoms[TimeUrids::speed]);
    message.bar = readInteger (atoms[TimeUrids::bar]);
    message.barBeat = readReal (atoms[TimeUrids::barBeat]);
    message.beat = readReal (atoms[TimeUrids::beat]);

    // A missing beat unit, or one outside 1 to 64, leaves message.beatUnit as TimePositionMessage
    // initialises it.
    if (const auto unit = readInteger (atoms[TimeUrids::beatUnit]); unit && *unit > 0 && *unit <= 64)
        message.beatUnit = (int) *unit;

    message.beatsPerBar = readReal (atoms[TimeUrids::beatsPerBar]);
    message.beatsPerMinute = readReal (atoms[TimeUrids::beatsPerMinute]);
    return message;
}

bool PositionMessageReader::readContinuation (const LV2_Atom_Object& object, ReportedPlace& place) noexcept
{
    // An equal object size is a cheap first test; the byte comparison below covers the rest.
    if (! continuationUsable || object.atom.size != lastObjectSize)
        return false;

    // The last message with this one's moving values put in must be
    // this message byte for byte: the same keys, types and sizes in the same order, and the
    // same tempo, meter and speed. A message that is not is read in full, which lays out
    // the remembered one afresh.
    const auto* bytes = reinterpret_cast<const uint8_t*> (&object);
    auto* last = reinterpret_cast<uint8_t*> (lastMessage.data());

    // Copies this message's moving values over the remembered ones. A field's size is 4 or 8 only
    // when read accepted it, so absent fields, with size 0, are skipped.
    for (const auto* field : { &frameField, &barField, &barBeatField, &beatField })
    {
        if (field->size == sizeof (uint64_t))
            std::memcpy (last + field->offset, bytes + field->offset, sizeof (uint64_t));
        else if (field->size == sizeof (uint32_t))
            std::memcpy (last + field->offset, bytes + field->offset, sizeof (uint32_t));
    }

    // The moving fields are now equal by construction, so any difference left lies in a key, a
    // type, a size, or the tempo, meter or speed, and the message must be read in full, which lays
    // out lastMessage again.
    if (std::memcmp (bytes, last, sizeof (LV2_Atom) + lastObjectSize) != 0)
        return false;

    // Copies 8 bytes, because read accepts only 8-byte Long bodies for frame and bar.
    const auto whole = [bytes] (const MovingField& field, int64_t& value, bool& has)
    {
        has = field.offset != 0;

        if (has)
            std::memcpy (&value, bytes + field.offset, sizeof (value));
    };

    // Widens a Float body to double; read set isDouble from the atom's type.
    const auto real = [bytes] (const MovingField& field, double& value, bool& has)
    {
        has = field.offset != 0;

        if (! has)
            return;

        if (field.isDouble)
        {
            std::memcpy (&value, bytes + field.offset, sizeof (value));
        }
        else
        {
            float single;
            std::memcpy (&single, bytes + field.offset, sizeof (single));
            value = single;
        }
    };

    // getAtoms is not touched here and still refers to the atoms of the last full read.
    whole (frameField, place.frame, place.hasFrame);
    whole (barField, place.bar, place.hasBar);
    real (barBeatField, place.barBeat, place.hasBarBeat);
    real (beatField, place.beat, place.hasBeat);
    return true;
}

//==============================================================================
PositionSequence::PositionSequence (const TimeUrids& urisToUse, const LV2_URID_Map& mapToUse) : urids (urisToUse), map (mapToUse)
{
    // The position event is forged into the storage first; clear then sets the sequence to empty,
    // leaving the event's bytes in place behind the header until a block begins with a position.
    layOutPositionEvent();
    clear();
}

void PositionSequence::layOutPositionEvent()
{
    // The forge writes the event once, in the layout the wrapped plug-in reads; the values
    // are then found in place.
    LV2_Atom_Forge forge {};
    lv2_atom_forge_init (&forge, const_cast<LV2_URID_Map*> (&map));
    // The forge writes into the same storage the plug-in reads, starting at the sequence header,
    // so the event lands right after it.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (storage.get()), capacityBytes);

    LV2_Atom_Forge_Frame sequenceFrame, objectFrame;
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
    lv2_atom_forge_frame_time (&forge, 0);
    lv2_atom_forge_object (&forge, &objectFrame, 0, urids.position);
    // Each value is written in the type its pointer below expects: Long for frame and bar, Float
    // for speed, Double for beat, Int for beatUnit, and Float for meter and tempo. begin
    // overwrites these starting numbers.
    lv2_atom_forge_key (&forge, urids.keys[TimeUrids::frame]);          lv2_atom_forge_long (&forge, 0);
    lv2_atom_forge_key (&forge, urids.keys[TimeUrids::speed]);          lv2_atom_forge_float (&forge, 0.0f);
    lv2_atom_forge_key (&forge, urids.keys[TimeUrids::bar]);            lv2_atom_forge_long (&forge, 0);
    // The wrapped plug-in reads time:beat as the position in quarter notes.
    lv2_atom_forge_key (&forge, urids.keys[TimeUrids::beat]);           lv2_atom_forge_double (&forge, 0.0);
    lv2_atom_forge_key (&forge, urids.keys[TimeUrids::beatUnit]);       lv2_atom_forge_int (&forge, 4);
    lv2_atom_forge_key (&forge, urids.keys[TimeUrids::beatsPerBar]);    lv2_atom_forge_float (&forge, 4.0f);
    lv2_atom_forge_key (&forge, urids.keys[TimeUrids::beatsPerMinute]); lv2_atom_forge_float (&forge, 120.0f);
    lv2_atom_forge_pop (&forge, &objectFrame);
    lv2_atom_forge_pop (&forge, &sequenceFrame);

    // The sequence atom's size minus its body header is the one event: its time stamp, its object
    // and any padding.
    positionEventBytes = sequence().atom.size - (uint32_t) sizeof (LV2_Atom_Sequence_Body);

    const auto* event = lv2_atom_sequence_begin (&sequence().body);
    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

    // Records where each value's body sits in the storage, so begin can store new numbers without
    // forging again; this holds only while nothing overwrites these bytes.
    LV2_ATOM_OBJECT_FOREACH (object, property)
    {
        auto* body = const_cast<void*> (LV2_ATOM_BODY_CONST (&property->value));

        if (property->key == urids.keys[TimeUrids::frame])               frameValue = static_cast<int64_t*> (body);
        else if (property->key == urids.keys[TimeUrids::speed])          speedValue = static_cast<float*> (body);
        else if (property->key == urids.keys[TimeUrids::bar])            barValue = static_cast<int64_t*> (body);
        else if (property->key == urids.keys[TimeUrids::beat])           beatValue = static_cast<double*> (body);
        else if (property->key == urids.keys[TimeUrids::beatUnit])       beatUnitValue = static_cast<int32_t*> (body);
        else if (property->key == urids.keys[TimeUrids::beatsPerBar])    beatsPerBarValue = static_cast<float*> (body);
        else if (property->key == urids.keys[TimeUrids::beatsPerMinute]) beatsPerMinuteValue = static_cast<float*> (body);
    }

    positionEventIntact = true;
}

void PositionSequence::begin (const QuarterNotePosition* position) noexcept
{
    // Remembered for append, because only a sequence begun without a position lets host events
    // land on the forged event's bytes.
    startsWithPosition = position != nullptr;
    auto& header = sequence();
    header.atom.type = urids.atomSequence;
    header.body.unit = 0;
    header.body.pad = 0;

    if (position == nullptr)
    {
        // An empty body: host events appended next go right after the header, over the place where
        // the position event was laid out.
        header.atom.size = sizeof (LV2_Atom_Sequence_Body);
        return;
    }

    // An earlier block wrote host events over the event, so it is forged again and the value
    // pointers are set afresh.
    if (! positionEventIntact)
        layOutPositionEvent();

    *frameValue = position->frame;
    *speedValue = (float) position->speed;
    *barValue = position->bar;
    *beatValue = position->ppq;
    *beatUnitValue = position->beatUnit;
    *beatsPerBarValue = (float) position->beatsPerBar;
    *beatsPerMinuteValue = (float) position->quarterNotesPerMinute;
    // Growing the size past the body header makes the event already in storage part of the
    // sequence; appended events follow it.
    header.atom.size = (uint32_t) sizeof (LV2_Atom_Sequence_Body) + positionEventBytes;
}

bool PositionSequence::append (const LV2_Atom_Event& event) noexcept
{
    // Larger than the whole sequence never fits, and a size near 4 GB would wrap the sums below.
    if (event.body.size > capacityBytes)
        return false;

    auto& header = sequence();
    // For example, an event with a 3-byte body needs bodyBytes 8 + 3 = 11, padded to 16, so
    // eventBytes is 8 + 16 = 24.
    const auto bodyBytes = (uint32_t) sizeof (LV2_Atom) + event.body.size;
    const auto eventBytes = (uint32_t) sizeof (event.time) + lv2_atom_pad_size (bodyBytes);
    // Includes the sequence atom's own header, so this is the write offset from the start of
    // storage.
    const auto used = (uint32_t) sizeof (LV2_Atom) + header.atom.size;

    // Subtracting rather than adding keeps this test from wrapping; used never exceeds the
    // capacity, because only events that fit are added.
    if (eventBytes > capacityBytes - used)
        return false;

    if (! startsWithPosition)
        positionEventIntact = false;

    auto* destination = reinterpret_cast<uint8_t*> (storage.get()) + used;
    std::memcpy (destination, &event.time, sizeof (event.time));
    std::memcpy (destination + sizeof (event.time), &event.body, bodyBytes);
    // Zeroes the padding so that no bytes left over from earlier blocks sit between events.
    std::memset (destination + sizeof (event.time) + bodyBytes, 0, eventBytes - sizeof (event.time) - bodyBytes);
    header.atom.size += eventBytes;
    return true;
}

// Called after each run. It touches only the header, so the position event's bytes and
// positionEventIntact stay as they were for the next begin.
void PositionSequence::clear() noexcept
{
    auto& header = sequence();
    header.atom.size = sizeof (LV2_Atom_Sequence_Body);
    header.atom.type = urids.atomSequence;
    header.body.unit = 0;
    header.body.pad = 0;
}

} // namespace tandrel::lv2
