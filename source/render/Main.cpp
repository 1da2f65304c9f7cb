#include "engine/sound/BundledSampleLibrary.h"
#include "engine/plugin/FactoryPresets.h"
#include "render/ClickTrackRenderer.h"
#include "render/RenderCommandLine.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

// tandrel-render: a click track without a DAW. Exit status 0 on success, 1 when rendering or
// writing fails, 2 on a bad command line.

namespace
{
    // Ctrl-C stops the render cleanly, so that no half-written file is left behind.
    std::atomic<bool> interrupted { false };

    extern "C" void stopRendering (int)
    {
        interrupted.store (true);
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
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));

    tandrel::render::RenderSettings settings;

    if (const auto parsed = tandrel::render::parseRenderArguments (arguments, settings); parsed.failed())
    {
        std::cerr << "tandrel-render: " << parsed.getErrorMessage() << "\n";
        return 2;
    }

    switch (settings.action)
    {
        case tandrel::render::RenderSettings::Action::showHelp:    std::cout << tandrel::render::getRenderHelpText(); return 0;
        case tandrel::render::RenderSettings::Action::listPresets: listPresets(); return 0;
        case tandrel::render::RenderSettings::Action::listSounds:  listSounds(); return 0;
        case tandrel::render::RenderSettings::Action::printMap:
        case tandrel::render::RenderSettings::Action::render:      break;
    }

    tandrel::render::SongMap song;

    if (const auto read = tandrel::render::createSongMap (settings, song); read.failed())
    {
        std::cerr << "tandrel-render: " << read.getErrorMessage() << "\n";
        return 2;
    }

    for (const auto& sentence : tandrel::render::describeMetersPlayedDifferently (song, settings))
        std::cerr << "tandrel-render: " << sentence << "\n";

    if (settings.action == tandrel::render::RenderSettings::Action::printMap)
    {
        std::cout << tandrel::render::formatSongMapTable (song, settings);
        return 0;
    }

    tandrel::render::ClickTrackRenderer renderer (settings, song);
    ProgressBar progressBar (! settings.quiet);
    std::signal (SIGINT, stopRendering);
    std::signal (SIGTERM, stopRendering);
    const auto result = renderer.renderToFile ([&] (double fraction) { progressBar.update (fraction); }, &interrupted);
    progressBar.finish();

    if (result.failed())
    {
        std::cerr << "tandrel-render: " << result.getErrorMessage() << "\n";
        return interrupted.load() ? 130 : 1;
    }

    if (! settings.quiet)
        std::cout << "Wrote " << juce::String ((double) renderer.getTotalLengthInSamples() / settings.sampleRate, 2)
                  << " s of click track to " << settings.outputFile.getFullPathName() << "\n";

    return 0;
}
