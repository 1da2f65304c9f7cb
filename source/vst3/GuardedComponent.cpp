/*
 * Forwards every IComponent and IAudioProcessor call to the wrapped framework component, with
 * three additions. process() runs the host's data through ProcessDataGuard first. The guard's
 * layout is refreshed from the component's declared audio buses and the host's block length on
 * activation and after a successful setupProcessing. setState is followed by a StateRestoreNotice
 * call when the component offers that interface. The wrapper counts its own references and holds
 * references to both wrapped interfaces for its whole life.
 */
#include "vst3/GuardedComponent.h"
#include "engine/plugin/StateRestoreNotice.h"

#include <algorithm>
#include <cstring>

namespace tandrel::vst3
{

using namespace Steinberg;
using tandrel::StateRestoreNotice;

namespace
{
    bool sameInterface (const TUID a, const TUID b) noexcept
    {
        // A TUID is a fixed 16-byte array, so a byte compare decides whether two ids are the same.
        return std::memcmp (a, b, sizeof (TUID)) == 0;
    }
} // namespace

GuardedComponent::GuardedComponent (Vst::IComponent& wrappedComponent, Vst::IAudioProcessor& wrappedProcessor)
    : component (wrappedComponent), processor (wrappedProcessor)
{
    // These references are released in the destructor, so the wrapped component lives at least as
    // long as the wrapper.
    component.addRef();
    processor.addRef();
}

GuardedComponent::~GuardedComponent()
{
    processor.release();
    component.release();
}

tresult PLUGIN_API GuardedComponent::queryInterface (const TUID interfaceId, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    // The base interfaces and IComponent resolve to this wrapper, so the host keeps talking to the
    // guarded object through them.
    if (sameInterface (interfaceId, FUnknown::iid) || sameInterface (interfaceId, IPluginBase::iid) || sameInterface (interfaceId, Vst::IComponent::iid))
    {
        addRef();
        *object = static_cast<Vst::IComponent*> (this);
        return kResultOk;
    }

    // IAudioProcessor must also resolve to the wrapper; otherwise the host would call the wrapped
    // process() without the guard.
    if (sameInterface (interfaceId, Vst::IAudioProcessor::iid))
    {
        addRef();
        *object = static_cast<Vst::IAudioProcessor*> (this);
        return kResultOk;
    }

    // Any other id goes to the wrapped component, and its result is returned as it stands.
    return component.queryInterface (interfaceId, object);
}

uint32 PLUGIN_API GuardedComponent::addRef()
{
    // The count starts at 1 from construction, so whoever creates the wrapper owns the first
    // reference.
    return ++referenceCount;
}

uint32 PLUGIN_API GuardedComponent::release()
{
    const auto remaining = --referenceCount;

    // The last release deletes the wrapper, and its destructor then drops the references to the
    // wrapped interfaces.
    if (remaining == 0)
        delete this;

    return remaining;
}

tresult PLUGIN_API GuardedComponent::initialize (FUnknown* context) { return component.initialize (context); }
tresult PLUGIN_API GuardedComponent::terminate() { return component.terminate(); }

tresult PLUGIN_API GuardedComponent::getControllerClassId (TUID classId) { return component.getControllerClassId (classId); }
tresult PLUGIN_API GuardedComponent::setIoMode (Vst::IoMode mode) { return component.setIoMode (mode); }
int32 PLUGIN_API GuardedComponent::getBusCount (Vst::MediaType type, Vst::BusDirection dir) { return component.getBusCount (type, dir); }

tresult PLUGIN_API GuardedComponent::getBusInfo (Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus)
{
    return component.getBusInfo (type, dir, index, bus);
}

tresult PLUGIN_API GuardedComponent::getRoutingInfo (Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo)
{
    return component.getRoutingInfo (inInfo, outInfo);
}

tresult PLUGIN_API GuardedComponent::activateBus (Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state)
{
    return component.activateBus (type, dir, index, state);
}

tresult PLUGIN_API GuardedComponent::setActive (TBool state)
{
    // The layout is settled while the component is inactive; read it before the first block.
    if (state != 0)
        readDeclaredLayout();

    return component.setActive (state);
}

tresult PLUGIN_API GuardedComponent::setState (IBStream* state)
{
    // The wrapped component restores first. The notice follows whatever the result, and the host
    // gets the restore's own result.
    const auto result = component.setState (state);

    // Only now does the framework pass the processor's announcements on to the host again.
    void* notice = nullptr;

    // A component that does not offer the notice interface fails the query, and nothing is called.
    if (component.queryInterface (StateRestoreNotice::interfaceId, &notice) == kResultOk && notice != nullptr)
        static_cast<StateRestoreNotice*> (notice)->stateRestoreFinished();

    return result;
}

tresult PLUGIN_API GuardedComponent::getState (IBStream* state) { return component.getState (state); }

tresult PLUGIN_API GuardedComponent::setBusArrangements (Vst::SpeakerArrangement* inputs, int32 numIns,
                                                        Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    return processor.setBusArrangements (inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API GuardedComponent::getBusArrangement (Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arrangement)
{
    return processor.getBusArrangement (dir, index, arrangement);
}

tresult PLUGIN_API GuardedComponent::canProcessSampleSize (int32 symbolicSampleSize) { return processor.canProcessSampleSize (symbolicSampleSize); }
uint32 PLUGIN_API GuardedComponent::getLatencySamples() { return processor.getLatencySamples(); }

tresult PLUGIN_API GuardedComponent::setupProcessing (Vst::ProcessSetup& setup)
{
    const auto result = processor.setupProcessing (setup);

    if (result == kResultOk)
    {
        // The block length and layout are taken only after a successful setup, so a rejected setup
        // leaves the guard's previous layout in place.
        announcedBlockLength = setup.maxSamplesPerBlock;
        readDeclaredLayout();
    }

    return result;
}

tresult PLUGIN_API GuardedComponent::setProcessing (TBool state) { return processor.setProcessing (state); }

tresult PLUGIN_API GuardedComponent::process (Vst::ProcessData& data)
{
    // The guard fills safe from the host's data; when it refuses, the component is not called and
    // the host gets kResultFalse.
    Vst::ProcessData safe;

    if (! guard.prepare (data, safe))
        return kResultFalse;

    return processor.process (safe);
}

uint32 PLUGIN_API GuardedComponent::getTailSamples() { return processor.getTailSamples(); }

void GuardedComponent::readDeclaredLayout()
{
    ProcessDataGuard::Layout layout;
    // announcedBlockLength stays 0 until the first successful setupProcessing, so activating
    // before that gives the guard a block length of 0.
    layout.maxSamplesPerBlock = announcedBlockLength;

    const auto readDirection = [this] (Vst::BusDirection direction, int& count, std::array<int32, ProcessDataGuard::maxBuses>& channels)
    {
        // The bus count is clamped to 0..maxBuses, so a negative or oversized count cannot index
        // past the channel arrays.
        count = std::min (std::max (component.getBusCount (Vst::kAudio, direction), (int32) 0), (int32) ProcessDataGuard::maxBuses);

        for (int bus = 0; bus < count; ++bus)
        {
            Vst::BusInfo info {};
            // A bus whose info cannot be read counts as 0 channels, so no value is left over from
            // an earlier layout.
            channels[(size_t) bus] = component.getBusInfo (Vst::kAudio, direction, bus, info) == kResultOk ? info.channelCount : 0;
        }
    };

    readDirection (Vst::kInput, layout.numInputBuses, layout.inputChannels);
    readDirection (Vst::kOutput, layout.numOutputBuses, layout.outputChannels);
    // Both directions are read before the guard receives the layout, which it gets in a single
    // call.
    guard.setLayout (layout);
}

} // namespace tandrel::vst3
