#include "engine/sound/BundledSampleLibrary.h"
#include "engine/plugin/FactoryPresets.h"
#include "render/ClickList.h"
#include "render/ClickTrackRenderer.h"
#include "render/MidiClickTrack.h"
#include "render/RenderCommandLine.h"
#include "render/RenderEstimate.h"
#include "render/RenderSummary.h"
#include "render/StateFile.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

// tandrel-render: a click track without a DAW. The exit status follows one rule (see --help):
// 0 done; 2 nothing was rendered because of what was given (an option, a value, an input file,
// an output that cannot be made); 1 the render failed while it ran; 128 + N stopped by signal N.

namespace
{
    constexpr int exitDone = 0;
    constexpr int exitRenderFailed = 1;
    constexpr int exitBadInput = 2;
    constexpr int exitSignalBase = 128;

    // A signal stops the render between two blocks; the render then removes its temporary file.
    // The handler only stores: nothing else is safe in it.
    std::atomic<bool> interrupted { false };
    std::atomic<int> stoppingSignal { 0 };
    static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

    extern "C" void stopRendering (int signalNumber)
    {
        stoppingSignal.store (signalNumber);
        interrupted.store (true);
    }

    /** Every signal whose default action ends the process, save those that report a fault. */
    constexpr int stoppingSignals[] { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2,
                                      SIGXCPU, SIGVTALRM, SIGPROF };

    void catchStoppingSignals()
    {
        // Two signals are not a wish to stop but a write that failed, and the write then says so
        // itself: SIGPIPE, a reader of the click list that stopped reading early (as `head` does),
        // which does not make the files already written a failed render; SIGXFSZ, a file-size
        // limit, which the file's write reports with its cause.
        std::signal (SIGPIPE, SIG_IGN);
        std::signal (SIGXFSZ, SIG_IGN);

        for (auto signalNumber : stoppingSignals)
        {
            struct sigaction action {};
            struct sigaction previous {};
            action.sa_handler = stopRendering;
            sigemptyset (&action.sa_mask);
            action.sa_flags = SA_RESTART;

            // A signal the caller chose to ignore (nohup, a background job) stays ignored.
            if (sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
                sigaction (signalNumber, &action, nullptr);
        }
    }

    /** Redraws one line on a terminal; does nothing when standard error is a pipe or a file. */
    class ProgressBar
    {
    public:
        explicit ProgressBar (bool enabled) : shown (enabled && isatty (STDERR_FILENO) != 0) {}

        void update (double fraction)
        {
            if (! shown)
                return;

            const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));

            if (percent == lastPercent)
                return;

            lastPercent = percent;
            constexpr int width = 40;
            const auto filled = percent * width / 100;
            std::fprintf (stderr, "\r[%s%s] %3d%%",
                          std::string ((size_t) filled, '#').c_str(),
                          std::string ((size_t) (width - filled), '-').c_str(), percent);
            std::fflush (stderr);
        }

        void finish()
        {
            if (shown && lastPercent >= 0)
                std::fprintf (stderr, "\n");
        }

    private:
        bool shown;
        int lastPercent = -1;
    };

    void listPresets()
    {
        for (int i = 0; i < tandrel::numFactoryPresets; ++i)
            std::cout << juce::String (i + 1).paddedLeft (' ', 2) << "  " << tandrel::factoryPresets[(size_t) i].name << "\n";
    }

    void listSounds()
    {
        for (int i = 0; i < tandrel::bundledSampleCount; ++i)
        {
            const auto& sound = tandrel::bundledSampleDefinitions[(size_t) i];
            std::cout << juce::String (i + 1).paddedLeft (' ', 2) << "  " << juce::String (sound.id).paddedRight (' ', 20)
                      << sound.label << "\n";
        }
    }

    int fail (const juce::String& message, int status)
    {
        std::cerr << "tandrel-render: " << message << "\n";
        return status;
    }

    int stoppedBySignal()
    {
        return fail ("Interrupted; nothing was written.", exitSignalBase + stoppingSignal.load());
    }
} // namespace

int main (int argc, char* argv[])
{
    using namespace tandrel::render;
    catchStoppingSignals();   // first: a signal at any moment ends the program the same way
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    RenderSettings settings;

    if (const auto parsed = parseRenderArguments (arguments, settings); parsed.failed())
        return fail (parsed.getErrorMessage(), exitBadInput);

    switch (settings.action)
    {
        case RenderSettings::Action::showHelp:    std::cout << getRenderHelpText(); return exitDone;
        case RenderSettings::Action::showVersion: std::cout << "tandrel-render " << TANDREL_VERSION_STRING << "\n"; return exitDone;
        case RenderSettings::Action::listPresets: listPresets(); return exitDone;
        case RenderSettings::Action::listSounds:  listSounds(); return exitDone;
        case RenderSettings::Action::printMap:
        case RenderSettings::Action::render:      break;
    }

    SongMap song;

    if (const auto read = createSongMap (settings, song); read.failed())
        return fail (read.getErrorMessage(), exitBadInput);

    for (const auto& sentence : describeMetersPlayedDifferently (song, settings))
        std::cerr << "tandrel-render: " << sentence << "\n";

    if (settings.action == RenderSettings::Action::printMap)
    {
        std::cout << formatSongMapTable (song, settings);
        return exitDone;
    }

    // Everything given is checked before the render starts, so that a failure later is the render's own.
    if (settings.stateFile)
    {
        juce::MemoryBlock state;

        if (const auto read = readStateFile (*settings.stateFile, state); read.failed())
            return fail (read.getErrorMessage(), exitBadInput);
    }

    if (interrupted.load())
        return stoppedBySignal();

    const ClickTrackRenderer renderer (settings, song);
    const auto estimate = estimateRender (settings, renderer);

    if (const auto checked = checkRenderIsNotTooLong (estimate, settings); checked.failed())
        return fail (checked.getErrorMessage(), exitBadInput);

    if (estimate.isRf64)
        std::cerr << "tandrel-render: \"" << settings.outputFile.getFileName() << "\" will take " << formatFileSize (estimate.fileBytes)
                  << ", past the 4 GB a plain WAV file holds, so it is written as RF64, which many programs cannot open.\n";

    std::vector<RenderedClick> clicks;
    const auto collectClicks = settings.listClicks || settings.midiOutputFile
                                 ? ClickTrackRenderer::ClickSink ([&] (const RenderedClick& click) { clicks.push_back (click); })
                                 : ClickTrackRenderer::ClickSink();
    const auto writesAudio = settings.outputFile != juce::File();
    LevelReport levels;
    ProgressBar progressBar (! settings.quiet);
    const auto showProgress = [&] (double fraction) { progressBar.update (fraction); };

    const auto result = writesAudio ? renderer.renderToFile (showProgress, &interrupted, collectClicks, &levels)
                                    : renderer.render ([] (const juce::AudioBuffer<float>&) { return ! interrupted.load(); },
                                                       showProgress, collectClicks, &levels);
    progressBar.finish();

    if (interrupted.load())
        return stoppedBySignal();

    if (result.failed())
        return fail (result.getErrorMessage(), exitRenderFailed);

    if (writesAudio)
        if (const auto clipping = levels.describeClipping (settings.bitDepth))
            std::cerr << "tandrel-render: " << *clipping << "\n";

    if (settings.midiOutputFile)
    {
        const MidiClickTrack midi (clicks, renderer.getClock(), renderer.getEndPpq());

        if (const auto written = midi.writeTo (*settings.midiOutputFile, settings.overwrite); written.failed())
            return fail (written.getErrorMessage(), exitRenderFailed);
    }

    if (settings.listClicks)
        std::cout << formatClickList (clicks, settings.sampleRate);

    // The summary goes where it does not mix with a click list.
    auto& summary = settings.listClicks ? std::cerr : std::cout;

    const auto music = describeRenderedMusic (settings, song, renderer);
    const auto length = formatDuration (estimate.seconds);

    if (! settings.quiet && writesAudio)
        summary << "Wrote " << music << ": " << length << ", " << formatFileSize (settings.outputFile.getSize())
                << ", to " << settings.outputFile.getFullPathName() << "\n";

    if (! settings.quiet && settings.midiOutputFile)
        summary << "Wrote " << (writesAudio ? juce::String ("the clicks") : music) << " as MIDI notes: "
                << formatFileSize (settings.midiOutputFile->getSize()) << ", to " << settings.midiOutputFile->getFullPathName() << "\n";

    std::cout.flush();
    return interrupted.load() ? exitSignalBase + stoppingSignal.load() : exitDone;
}
