#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The built VST3 under a host of our own that sends process data as odd hosts do: more buses
// or channels named than passed (one host passes numOutputs = 2 with one stereo bus behind
// the pointer), fewer than declared, null pointers, no channels, an empty block and one longer
// than announced. Every case must give sound, silence or a refused call, never a crash, and
// the plug-in must play normally afterwards. Each case runs in a child process of its own, so
// that a crash fails that case alone. The host's arrays end where an unreadable page begins:
// reading one element past them faults at once instead of touching whatever lies there.

namespace
{
    using namespace Steinberg;
    using tandrel::rawvst3::RawVst3Host;

    constexpr double sampleRate = 48000.0;
    constexpr int32 announcedBlock = 512;
    constexpr double samplesPerQuarter = sampleRate / 2.0;   // 120 BPM
    constexpr float sentinel = 0.5f;                        // written into outputs before each block

    /** The binary hosts load from the bundle; TANDREL_VST3_BINARY names another one to try the
        same cases on (the framework's own binary behind the entry, say). */
    std::string pluginBinary()
    {
        if (const auto* chosen = std::getenv ("TANDREL_VST3_BINARY"); chosen != nullptr && *chosen != 0)
            return chosen;

        const std::string bundle = TANDREL_VST3_BUNDLE;
        const auto name = bundle.substr (bundle.find_last_of ('/') + 1);
        return bundle + "/Contents/x86_64-linux/" + name.substr (0, name.find_last_of ('.')) + ".so";
    }

    /** count elements that end where an unreadable page begins. */
    template <typename T>
    T* endingAtAGuardPage (size_t count)
    {
        const auto page = (size_t) sysconf (_SC_PAGESIZE);
        const auto bytes = count * sizeof (T);
        const auto pages = (bytes + page - 1) / page + 1;
        auto* base = static_cast<char*> (mmap (nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));

        if (base == MAP_FAILED || mprotect (base + (pages - 1) * page, page, PROT_NONE) != 0)
            std::abort();

        return reinterpret_cast<T*> (base + (pages - 1) * page - bytes);
    }

    /** One host block: one stereo bus each way, as the plug-in declares, playing at 120 BPM
        in 4/4. Cases change it before it is sent. */
    struct HostBlock
    {
        explicit HostBlock (int32 frames) : numSamples (frames)
        {
            inputPointers = endingAtAGuardPage<float*> (2);
            outputPointers = endingAtAGuardPage<float*> (2);
            inputBus = endingAtAGuardPage<Vst::AudioBusBuffers> (1);
            outputBus = endingAtAGuardPage<Vst::AudioBusBuffers> (1);

            for (auto& channel : inputChannels)
                channel = endingAtAGuardPage<float> ((size_t) frames);

            for (auto& channel : outputChannels)
                channel = endingAtAGuardPage<float> ((size_t) frames);
        }

        /** A well-formed block again: silent input, the sentinel in every output, and the
            transport at this sample. */
        void prepare (int64 sample)
        {
            for (int channel = 0; channel < 2; ++channel)
            {
                std::fill (inputChannels[channel], inputChannels[channel] + numSamples, 0.0f);
                std::fill (outputChannels[channel], outputChannels[channel] + numSamples, sentinel);
                inputPointers[channel] = inputChannels[channel];
                outputPointers[channel] = outputChannels[channel];
            }

            *inputBus = {};
            *outputBus = {};
            inputBus->numChannels = outputBus->numChannels = 2;
            inputBus->channelBuffers32 = inputPointers;
            outputBus->channelBuffers32 = outputPointers;

            context = {};
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kTimeSigValid
                          | Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kBarPositionValid;
            context.sampleRate = sampleRate;
            context.projectTimeSamples = sample;
            context.projectTimeMusic = (double) sample / samplesPerQuarter;
            context.barPositionMusic = std::floor (context.projectTimeMusic / 4.0) * 4.0;
            context.tempo = 120.0;
            context.timeSigNumerator = context.timeSigDenominator = 4;

            data = {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = numSamples;
            data.numInputs = data.numOutputs = 1;
            data.inputs = inputBus;
            data.outputs = outputBus;
            data.processContext = &context;
        }

        /** The outputs as the host reads them back. */
        struct Heard
        {
            float peak = 0.0f;
            int sentinels = 0, nonFinite = 0;
        };

        void listen (Heard& heard) const
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int32 i = 0; i < std::max (numSamples, (int32) 0); ++i)
                {
                    const auto value = outputChannels[channel][i];
                    heard.sentinels += value == sentinel ? 1 : 0;
                    heard.nonFinite += std::isfinite (value) ? 0 : 1;

                    if (std::isfinite (value) && value != sentinel)
                        heard.peak = std::max (heard.peak, std::abs (value));
                }
        }

        int32 numSamples;
        float* inputChannels[2] {};
        float* outputChannels[2] {};
        float** inputPointers = nullptr;
        float** outputPointers = nullptr;
        Vst::AudioBusBuffers* inputBus = nullptr;
        Vst::AudioBusBuffers* outputBus = nullptr;
        Vst::ProcessContext context {};
        Vst::ProcessData data;
    };

    /** What the host must get back. */
    enum class Expect
    {
        sound,      ///< a click in the outputs, every frame written
        silence,    ///< every output frame the plug-in can reach is zero, the rest untouched
        refusal,    ///< process() returns false and the reachable outputs are silent
        noCrash     ///< nothing the host can check (no outputs reach the plug-in)
    };

    struct OddCase
    {
        const char* name;
        Expect expect;
        std::function<void (HostBlock&)> change;
        int32 frames = announcedBlock;
    };

    /** A second of blocks: the first beat sounds at its start, the next half a second later. */
    constexpr int blocksPerRun = 94;

    bool fail (const char* what)
    {
        std::fprintf (stderr, "%s\n", what);
        return false;
    }

    /** Runs one case in this process; true when the host got what it expected. */
    bool runCase (const OddCase& oddCase)
    {
        RawVst3Host host;

        if (! host.load (pluginBinary()) || ! host.setUp (sampleRate, announcedBlock))
            return false;

        if (! host.activate())
            return false;

        HostBlock odd (oddCase.frames);
        HostBlock::Heard heard;
        int refusals = 0;

        for (int block = 0; block < blocksPerRun; ++block)
        {
            odd.prepare ((int64) block * oddCase.frames);
            oddCase.change (odd);
            refusals += host.getProcessor().process (odd.data) == kResultOk ? 0 : 1;
            odd.listen (heard);
        }

        std::fprintf (stderr, "%s: peak %g, %d frames left unwritten, %d refused blocks\n",
                      oddCase.name, (double) heard.peak, heard.sentinels, refusals);

        if (heard.nonFinite > 0)
            return fail ("the outputs hold values that are not finite");

        switch (oddCase.expect)
        {
            case Expect::sound:
                if (heard.peak < 0.1f || heard.sentinels > 0 || refusals > 0)
                    return fail ("expected clicks in every block and every frame written");
                break;
            case Expect::silence:
                if (heard.peak != 0.0f)
                    return fail ("expected silence");
                break;
            case Expect::refusal:
                if (refusals != blocksPerRun || heard.peak != 0.0f)
                    return fail ("expected every block refused, and silence");
                break;
            case Expect::noCrash:
                break;
        }

        // Afterwards the plug-in plays as if nothing had happened.
        HostBlock normal (announcedBlock);
        HostBlock::Heard after;

        for (int block = 0; block < blocksPerRun; ++block)
        {
            normal.prepare ((int64) (blocksPerRun + block) * announcedBlock);

            if (host.getProcessor().process (normal.data) != kResultOk)
                return fail ("a well-formed block afterwards was refused");

            normal.listen (after);
        }

        if (after.peak < 0.1f || after.sentinels > 0)
            return fail ("well-formed blocks afterwards did not sound");

        host.tearDown();
        return true;
    }

    /** "passed", "failed" or how the child died. */
    std::string runInChildProcess (const OddCase& oddCase)
    {
        std::fflush (nullptr);
        const auto child = fork();

        if (child == 0)
        {
            // A hang is a failure too: the child ends itself long after any normal run.
            alarm (120);

            try
            {
                _exit (runCase (oddCase) ? 0 : 1);
            }
            catch (const std::exception& e)
            {
                std::fprintf (stderr, "%s\n", e.what());
            }
            catch (...)
            {
            }

            _exit (2);
        }

        int status = 0;

        if (child < 0 || waitpid (child, &status, 0) != child)
            return "not started";

        if (WIFEXITED (status))
            return WEXITSTATUS (status) == 0 ? "passed" : (WEXITSTATUS (status) == 2 ? "an exception escaped process()" : "failed");

        return WIFSIGNALED (status) ? std::string ("killed by ") + strsignal (WTERMSIG (status)) : "ended oddly";
    }

    const OddCase oddCases[] {
        { "wellFormed", Expect::sound, [] (HostBlock&) {} },
        { "moreBusesNamedThanPassed", Expect::sound, [] (HostBlock& b) { b.data.numInputs = b.data.numOutputs = 2; } },
        { "busArraysMissing", Expect::noCrash, [] (HostBlock& b) { b.data.inputs = b.data.outputs = nullptr; } },
        { "noBuses", Expect::noCrash, [] (HostBlock& b) { b.data.numInputs = b.data.numOutputs = 0; } },
        { "noInputBus", Expect::sound, [] (HostBlock& b) { b.data.numInputs = 0; } },
        { "moreChannelsNamedThanPassed", Expect::sound, [] (HostBlock& b) { b.inputBus->numChannels = b.outputBus->numChannels = 8; } },
        { "oneChannelOfTwo", Expect::silence, [] (HostBlock& b) { b.inputBus->numChannels = b.outputBus->numChannels = 1; } },
        { "negativeChannelCount", Expect::noCrash, [] (HostBlock& b) { b.inputBus->numChannels = b.outputBus->numChannels = -1; } },
        { "nullChannelPointers", Expect::silence, [] (HostBlock& b) { b.inputPointers[0] = nullptr; b.outputPointers[1] = nullptr; } },
        { "nullChannelArrays", Expect::noCrash, [] (HostBlock& b) { b.inputBus->channelBuffers32 = b.outputBus->channelBuffers32 = nullptr; } },
        { "zeroChannels", Expect::noCrash, [] (HostBlock& b)
          {
              b.inputBus->numChannels = b.outputBus->numChannels = 0;
              b.inputBus->channelBuffers32 = b.outputBus->channelBuffers32 = nullptr;
          } },
        { "zeroLengthBlock", Expect::noCrash, [] (HostBlock& b) { b.data.numSamples = 0; } },
        { "negativeLengthBlock", Expect::refusal, [] (HostBlock& b) { b.data.numSamples = -64; } },
        { "blockLongerThanAnnounced", Expect::refusal, [] (HostBlock&) {}, 16 * announcedBlock },
    };

    void PrintTo (const OddCase& oddCase, std::ostream* out)
    {
        *out << oddCase.name;
    }

    class RawVst3HostCase : public testing::TestWithParam<OddCase> {};
} // namespace

TEST_P (RawVst3HostCase, getsSoundSilenceOrARefusalAndPlaysOnAfterwards)
{
    EXPECT_EQ (runInChildProcess (GetParam()), "passed") << "with " << pluginBinary();
}

INSTANTIATE_TEST_SUITE_P (OddProcessData, RawVst3HostCase, testing::ValuesIn (oddCases),
                          [] (const testing::TestParamInfo<OddCase>& tested) { return std::string (tested.param.name); });
