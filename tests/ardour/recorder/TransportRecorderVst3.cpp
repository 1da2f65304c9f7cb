// A VST3 plug-in that only writes down the transport a host hands it: the ProcessContext of
// every process call. Built for the Ardour tests, never shipped. It is written against the
// VST3 interfaces alone (no SDK helper classes, no JUCE) so that what it records is exactly
// what the host sent, with nothing of ours in between.
//
// The records go to the file named by TANDREL_RECORDER_LOG when the host deactivates the
// plug-in; process() only fills a buffer sized up front.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

// VST3 interfaces are COM-style: objects are freed by their own release(), never deleted
// through an interface pointer, so the interfaces have no virtual destructors by design.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace
{
// Built from four 32-bit words; getClassInfo reports it, and createInstance accepts no other class
// id.
const TUID recorderClassId = INLINE_UID (0x54616e64, 0x72656c52, 0x65636f72, 0x64657231);

// A TUID is a fixed 16-byte array, so the whole array is compared byte for byte.
bool sameId (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

// strncpy writes at most size - 1 characters and the last byte is then forced to zero, so the
// result is always terminated; a source as long as the field loses its final character.
void copyString (char8* destination, const char* source, size_t size)
{
    std::strncpy (destination, source, size - 1);
    destination[size - 1] = 0;
}

// Each byte becomes one char16. At most 127 are copied, so the terminator always fits in the
// 128-element String128.
void copyString16 (String128 destination, const char* source)
{
    size_t i = 0;
    for (; source[i] != 0 && i < 127; ++i)
        destination[i] = (char16) source[i];
    destination[i] = 0;
}

// One entry per recorded process call; context holds meaningful values only when hasContext is
// true.
struct Record
{
    int32 numSamples;
    bool hasContext;
    ProcessContext context;
};

// One object serves as component, processor and controller: queryInterface hands out this same
// object for all three interfaces, so they share one reference count.
class Recorder final : public IComponent, public IAudioProcessor, public IEditController
{
public:
    // Space for 65536 records is reserved here so that process() never grows the vector; once it
    // is full, later blocks go unrecorded.
    Recorder() { records.reserve (1 << 16); }

    // FUnknown
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        // FUnknown and IPluginBase map to the IComponent base. Each static_cast picks the base
        // subobject whose vtable matches the interface asked for, so the returned pointers differ.
        if (sameId (interfaceId, FUnknown_iid) || sameId (interfaceId, IPluginBase_iid) || sameId (interfaceId, IComponent_iid))
            *object = static_cast<IComponent*> (this);
        else if (sameId (interfaceId, IAudioProcessor_iid))
            *object = static_cast<IAudioProcessor*> (this);
        else if (sameId (interfaceId, IEditController_iid))
            *object = static_cast<IEditController*> (this);
        else
        {
            *object = nullptr;
            return kNoInterface;
        }
        // Every successful query hands the caller a reference that it must release.
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++references; }
    // The decrement is atomic, so exactly one release sees zero and deletes the object.
    uint32 PLUGIN_API release() override
    {
        const auto left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    // IPluginBase (shared by the component and the controller)
    tresult PLUGIN_API initialize (FUnknown*) override { return kResultOk; }
    // Also writes on terminate, for hosts that never deactivate; writeRecords clears what it has
    // written, so a deactivate followed by terminate does not write the same records twice.
    tresult PLUGIN_API terminate() override { writeRecords(); return kResultOk; }

    // IComponent
    tresult PLUGIN_API getControllerClassId (TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode (IoMode) override { return kResultOk; }
    // One audio bus in each direction and no event buses.
    int32 PLUGIN_API getBusCount (MediaType type, BusDirection) override { return type == kAudio ? 1 : 0; }
    tresult PLUGIN_API getBusInfo (MediaType type, BusDirection direction, int32 index, BusInfo& bus) override
    {
        if (type != kAudio || index != 0)
            return kInvalidArgument;
        bus.mediaType = kAudio;
        bus.direction = direction;
        // Two channels, matching the stereo arrangement that getBusArrangement reports.
        bus.channelCount = 2;
        copyString16 (bus.name, direction == kInput ? "Input" : "Output");
        bus.busType = kMain;
        bus.flags = BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo (RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus (MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    // Each deactivation appends the records gathered since the last write, headed by its own
    // column line.
    tresult PLUGIN_API setActive (TBool state) override
    {
        if (! state)
            writeRecords();
        return kResultOk;
    }
    tresult PLUGIN_API setState (IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState (IBStream*) override { return kResultOk; }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (SpeakerArrangement*, int32 numIns, SpeakerArrangement*, int32 numOuts) override
    {
        // Only the bus counts are checked; the speaker arrangements the host proposes are accepted
        // as they are.
        return numIns == 1 && numOuts == 1 ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API getBusArrangement (BusDirection, int32 index, SpeakerArrangement& arrangement) override
    {
        if (index != 0)
            return kInvalidArgument;
        arrangement = SpeakerArr::kStereo;
        return kResultOk;
    }
    // Only 32-bit samples, since process() clears outputs as float.
    tresult PLUGIN_API canProcessSampleSize (int32 size) override { return size == kSample32 ? kResultTrue : kResultFalse; }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing (ProcessSetup&) override { return kResultOk; }
    tresult PLUGIN_API setProcessing (TBool) override { return kResultOk; }
    tresult PLUGIN_API process (ProcessData& data) override
    {
        // Staying within the reserved capacity keeps push_back from allocating on the audio
        // thread.
        if (records.size() < records.capacity())
        {
            Record record {};
            record.numSamples = data.numSamples;
            record.hasContext = data.processContext != nullptr;
            // The context is copied by value, because the host's pointer belongs only to this
            // call.
            if (record.hasContext)
                record.context = *data.processContext;
            records.push_back (record);
        }

        // Outputs are cleared for every block, recorded or not, so the plug-in passes silence.
        for (int32 bus = 0; bus < data.numOutputs; ++bus)
            for (int32 channel = 0; channel < data.outputs[bus].numChannels; ++channel)
                if (data.outputs[bus].channelBuffers32 != nullptr && data.outputs[bus].channelBuffers32[channel] != nullptr)
                    std::memset (data.outputs[bus].channelBuffers32[channel], 0, sizeof (float) * (size_t) data.numSamples);
        return kResultOk;
    }
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // IEditController: no parameters, no editor.
    tresult PLUGIN_API setComponentState (IBStream*) override { return kResultOk; }
    // No parameters, so every per-parameter query is refused or echoes its input.
    int32 PLUGIN_API getParameterCount() override { return 0; }
    tresult PLUGIN_API getParameterInfo (int32, ParameterInfo&) override { return kInvalidArgument; }
    tresult PLUGIN_API getParamStringByValue (ParamID, ParamValue, String128) override { return kInvalidArgument; }
    tresult PLUGIN_API getParamValueByString (ParamID, TChar*, ParamValue&) override { return kInvalidArgument; }
    ParamValue PLUGIN_API normalizedParamToPlain (ParamID, ParamValue value) override { return value; }
    ParamValue PLUGIN_API plainParamToNormalized (ParamID, ParamValue value) override { return value; }
    ParamValue PLUGIN_API getParamNormalized (ParamID) override { return 0.0; }
    tresult PLUGIN_API setParamNormalized (ParamID, ParamValue) override { return kInvalidArgument; }
    tresult PLUGIN_API setComponentHandler (IComponentHandler*) override { return kResultOk; }
    IPlugView* PLUGIN_API createView (FIDString) override { return nullptr; }

private:
    void writeRecords()
    {
        const char* path = std::getenv ("TANDREL_RECORDER_LOG");
        // Returns before clear(), so with the variable unset the records stay in memory and the
        // buffer simply fills.
        if (path == nullptr || records.empty())
            return;

        // Opens for appending, so several instances and several activations add to one file.
        if (FILE* file = std::fopen (path, "a"))
        {
            std::fprintf (file, "# samples state sampleRate projectTimeSamples continousTimeSamples projectTimeMusic "
                                "barPositionMusic tempo timeSigNumerator timeSigDenominator\n");
            for (const auto& r : records)
            {
                if (! r.hasContext)
                {
                    // Blocks that came without a process context are written as the sample count
                    // followed by "none".
                    std::fprintf (file, "%d none\n", r.numSamples);
                    continue;
                }
                const auto& c = r.context;
                // The state is printed in hex because it is a set of flag bits; %.17g prints each
                // double with enough digits to read back the same value.
                std::fprintf (file, "%d 0x%x %.17g %lld %lld %.17g %.17g %.17g %d %d\n", r.numSamples, (unsigned) c.state,
                              c.sampleRate, (long long) c.projectTimeSamples, (long long) c.continousTimeSamples,
                              c.projectTimeMusic, c.barPositionMusic, c.tempo, c.timeSigNumerator, c.timeSigDenominator);
            }
            std::fclose (file);
        }
        // clear() keeps the vector's capacity, so recording can continue without allocating.
        records.clear();
    }

    // Starts at 1 for the creator's reference: createInstance gives that one up once the query has
    // added the caller's.
    std::atomic<uint32> references { 1 };
    std::vector<Record> records;
};

// A single static instance whose reference counting does nothing.
class Factory final : public IPluginFactory
{
public:
    tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
    {
        if (sameId (interfaceId, FUnknown_iid) || sameId (interfaceId, IPluginFactory_iid))
        {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Both return 1 and free nothing, since the object is a static.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        copyString (info->vendor, "Tandrel tests", PFactoryInfo::kNameSize);
        copyString (info->url, "", PFactoryInfo::kURLSize);
        copyString (info->email, "", PFactoryInfo::kEmailSize);
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return 1; }
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        if (index != 0)
            return kInvalidArgument;
        std::memcpy (info->cid, recorderClassId, sizeof (TUID));
        // The host may create any number of recorders.
        info->cardinality = PClassInfo::kManyInstances;
        copyString (info->category, kVstAudioEffectClass, PClassInfo::kCategorySize);
        copyString (info->name, "Tandrel Transport Recorder", PClassInfo::kNameSize);
        return kResultOk;
    }
    // The query raises the count from 1 to 2 and the release brings it back to 1, leaving only the
    // caller's reference. If the query fails, the release drops the count to 0 and deletes the
    // recorder, and *object stays null.
    tresult PLUGIN_API createInstance (FIDString cid, FIDString interfaceId, void** object) override
    {
        *object = nullptr;
        // FIDString is a char pointer; the cast only lets sameId compare its 16 bytes.
        if (! sameId (reinterpret_cast<const char*> (cid), recorderClassId))
            return kInvalidArgument;
        auto* recorder = new Recorder();
        const auto result = recorder->queryInterface (reinterpret_cast<const char*> (interfaceId), object);
        recorder->release();
        return result;
    }
};
} // namespace

extern "C"
{
// The recorder has no module-wide state, so entry and exit just report success.
__attribute__ ((visibility ("default"))) bool ModuleEntry (void*) { return true; }
__attribute__ ((visibility ("default"))) bool ModuleExit() { return true; }
__attribute__ ((visibility ("default"))) IPluginFactory* GetPluginFactory()
{
    // Constructed on the first call and returned to every caller after that.
    static Factory factory;
    return &factory;
}
}
