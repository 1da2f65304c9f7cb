#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <string>

namespace tandrel::rawvst3
{

/**
    The smallest VST3 host: loads a plug-in binary with dlopen, calls its module entry, takes
    the first audio component from its factory, and sets it up as hosts do (stereo in and out,
    both buses active, 32-bit samples, then activated and processing). Nothing of the
    plug-in's framework is used, so every call reaches the binary exactly as written.
    Failures are written to standard error.
*/
class RawVst3Host
{
public:
    ~RawVst3Host();

    bool load (const std::string& binaryPath);
    bool setUp (double sampleRate, Steinberg::int32 maxBlockLength);
    bool activate();
    void tearDown();

    Steinberg::Vst::IAudioProcessor& getProcessor() { return *processor; }

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    bool active = false, processing = false, entered = false;
};

} // namespace tandrel::rawvst3
