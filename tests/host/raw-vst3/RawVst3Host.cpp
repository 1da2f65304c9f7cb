/*
 * Drives a VST3 binary directly through its exported C entry points and COM-style interfaces. load
 * opens the library, calls ModuleEntry, creates the first class in the audio effect category and
 * queries its audio processor; setUp sets stereo buses and the process setup, activate starts
 * processing. setUp and activate use the component and processor without checking them, so they
 * need a successful load first. tearDown undoes each step in reverse and resets every pointer and
 * flag, so the destructor's second call does nothing more.
 */
#include "RawVst3Host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace tandrel::rawvst3
{

using namespace Steinberg;

RawVst3Host::~RawVst3Host()
{
    tearDown();
}

bool RawVst3Host::load (const std::string& binaryPath)
{
    // RTLD_NOW resolves every symbol while loading, so a binary with unresolved symbols fails
    // here.
    library = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", binaryPath.c_str(), dlerror());
        return false;
    }

    using ModuleEntry = bool (*) (void*);
    using GetFactory = IPluginFactory* (PLUGIN_API*)();
    const auto moduleEntry = reinterpret_cast<ModuleEntry> (dlsym (library, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));

    if (moduleEntry == nullptr || getFactory == nullptr || ! moduleEntry (library))
    {
        std::fprintf (stderr, "%s lacks a working ModuleEntry or GetPluginFactory\n", binaryPath.c_str());
        return false;
    }

    // Set before the factory is fetched, so tearDown calls ModuleExit even when a later step
    // fails.
    entered = true;
    factory = getFactory();

    if (factory == nullptr)
        return false;

    // Classes of other categories, or whose creation fails, are skipped; the loop stops at the
    // first component created.
    for (int32 index = 0; index < factory->countClasses() && component == nullptr; ++index)
    {
        PClassInfo info;

        if (factory->getClassInfo (index, &info) != kResultOk || std::strcmp (info.category, kVstAudioEffectClass) != 0)
            continue;

        void* created = nullptr;

        if (factory->createInstance (info.cid, Vst::IComponent::iid, &created) == kResultOk)
            component = static_cast<Vst::IComponent*> (created);
    }

    // The component is initialised with a null host context.
    if (component == nullptr || component->initialize (nullptr) != kResultOk)
    {
        std::fprintf (stderr, "no audio component could be created and initialised\n");
        return false;
    }

    void* found = nullptr;

    if (component->queryInterface (Vst::IAudioProcessor::iid, &found) != kResultOk || found == nullptr)
    {
        std::fprintf (stderr, "the component is no audio processor\n");
        return false;
    }

    // The processor is a separate reference obtained through queryInterface, released on its own
    // in tearDown.
    processor = static_cast<Vst::IAudioProcessor*> (found);
    return true;
}

bool RawVst3Host::setUp (double sampleRate, int32 maxBlockLength)
{
    Vst::SpeakerArrangement input = Vst::SpeakerArr::kStereo, output = Vst::SpeakerArr::kStereo;

    if (processor->setBusArrangements (&input, 1, &output, 1) != kResultTrue
        || component->activateBus (Vst::kAudio, Vst::kInput, 0, true) != kResultTrue
        || component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) != kResultTrue)
    {
        std::fprintf (stderr, "the stereo layout was refused\n");
        return false;
    }

    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockLength, sampleRate };

    if (processor->setupProcessing (setup) != kResultTrue)
    {
        std::fprintf (stderr, "the process setup was refused\n");
        return false;
    }

    return true;
}

bool RawVst3Host::activate()
{
    active = component->setActive (true) == kResultTrue;
    // Processing is requested only after activation succeeded.
    processing = active && processor->setProcessing (true) == kResultTrue;

    if (! processing)
        std::fprintf (stderr, "the component did not start processing\n");

    return processing;
}

// Order: stop processing, deactivate, release the processor, terminate and release the component,
// release the factory, and only then leave the module.
void RawVst3Host::tearDown()
{
    if (processing)
        processor->setProcessing (false);

    if (active)
        component->setActive (false);

    processing = active = false;

    if (processor != nullptr)
        processor->release();

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }

    if (factory != nullptr)
        factory->release();

    processor = nullptr;
    component = nullptr;
    factory = nullptr;

    // ModuleExit is called only after a ModuleEntry that succeeded.
    if (entered)
        if (const auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
            moduleExit();

    entered = false;
}

} // namespace tandrel::rawvst3
