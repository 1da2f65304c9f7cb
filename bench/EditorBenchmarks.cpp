#include "ui/DiagnosticLines.h"
#include "ui/ClickTrackEditor.h"

#include <benchmark/benchmark.h>

// The editor window's own periodic work on the message thread: the 100 ms refresh (one pattern
// snapshot, one update-state read, text updates and repaint requests) and a full repaint of the
// largest window. Both must stay far below the time between two ticks.

namespace
{
    /** A window with no network and no shared checker behind it, quiet on standard error. */
    struct BenchEditor
    {
        explicit BenchEditor (int beats)
        {
            ClickTrackEditor::Connections connections;
            connections.sendFeedback = [] (const juce::String&) { return 200; };
            connections.readUpdateSnapshot = []
            {
                tandrel::UpdateChecker::Snapshot snapshot;
                snapshot.status = tandrel::UpdateStatus::upToDate;
                snapshot.lastCheckAttempt = 1765540800;
                return snapshot;
            };
            connections.startUpdateCheck = [] {};
            const auto pattern = tandrel::BeatPattern ((size_t) beats, { tandrel::SubdivisionSound::accent, tandrel::SubdivisionSound::normal,
                                                                         tandrel::SubdivisionSound::ghost, tandrel::SubdivisionSound::off });
            connections.readPattern = [pattern] { return pattern; };

            editor = std::make_unique<ClickTrackEditor> (processor, connections);
            editor->setPatternEditorVisible (true);
        }

        ~BenchEditor()
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
            tandrel::ui::setDiagnosticLineSink (std::move (previousSink));
        }

        tandrel::ui::DiagnosticLineSink previousSink = tandrel::ui::setDiagnosticLineSink ([] (const juce::String&) {});
        ClickTrackProcessor processor;
        std::unique_ptr<ClickTrackEditor> editor;
    };
} // namespace

// One tick of the window's refresh with nothing changed, expanded over six beats.
static void refreshEditorWithNothingChanged (benchmark::State& state)
{
    BenchEditor bench (6);

    for (auto _ : state)
        bench.editor->refreshHostStateDisplay();
}
BENCHMARK (refreshEditorWithNothingChanged)->Unit (benchmark::kMicrosecond);

// A full software repaint of the tallest window (749 × 788, six beats of four slots).
static void paintWholeExpandedEditor (benchmark::State& state)
{
    BenchEditor bench (6);
    auto& editor = *bench.editor;

    for (auto _ : state)
        benchmark::DoNotOptimize (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f));
}
BENCHMARK (paintWholeExpandedEditor)->Unit (benchmark::kMillisecond);
