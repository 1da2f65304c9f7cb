#include "ui/style/AppStyle.h"
#include "ui/pattern/PatternEditorLayout.h"
#include "ui/style/EditorLookAndFeel.h"
#include "ui/pattern/PatternEditor.h"
#include "ui/sounds/SelectorModeToggle.h"
#include "ui/sounds/SoundSelectorPanel.h"

#include <benchmark/benchmark.h>

// The editor's periodic work on the message thread: the pattern editor repaints about 30
// times a second and the sample menus are brought in line with the processor 10 times a
// second. Both must stay far below the time between two ticks.

namespace
{
    using tandrel::SubdivisionSound;

    tandrel::BeatPattern fullSixBeatPattern()
    {
        const std::vector<SubdivisionSound> beat { SubdivisionSound::accent, SubdivisionSound::normal,
                                                   SubdivisionSound::ghost, SubdivisionSound::off };
        return tandrel::BeatPattern (6, beat);
    }
} // namespace

// One whole repaint of the largest grid (six beats of four slots) with a slot lit, software-rendered.
static void paintSixBeatPatternEditor (benchmark::State& state)
{
    ClickTrackProcessor processor;
    tandrel::ui::PatternEditor editor (processor);
    const auto pattern = fullSixBeatPattern();
    editor.readPattern = [&pattern] { return pattern; };
    editor.setSize (701, 436);
    editor.setPlayingSlot (tandrel::ui::PlayingSlot { 5, 2 });

    juce::Image image (juce::Image::ARGB, 701, 436, true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor.paint (g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (paintSixBeatPatternEditor)->Unit (benchmark::kMicrosecond);

// What a release costs before the command runs: reading the pattern and building the targets.
static void findHitTargetOnRelease (benchmark::State& state)
{
    const auto pattern = fullSixBeatPattern();
    const juce::Point<float> lastPlus { 640.0f, 370.0f };

    for (auto _ : state)
    {
        const auto targets = tandrel::ui::computePatternHitTargets (701, 436, pattern);
        benchmark::DoNotOptimize (tandrel::ui::findPatternHitTarget (targets, lastPlus));
    }
}
BENCHMARK (findHitTargetOnRelease)->Unit (benchmark::kMicrosecond);

// The editor's refresh of the three sample menus when nothing changed: no menu is rebuilt.
static void refreshUnchangedSampleMenus (benchmark::State& state)
{
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    ClickTrackProcessor processor;
    tandrel::ui::SoundSelectorPanel panel (processor, lookAndFeel);

    for (auto _ : state)
        panel.refreshAllSampleSelectors();
}
BENCHMARK (refreshUnchangedSampleMenus)->Unit (benchmark::kMicrosecond);
