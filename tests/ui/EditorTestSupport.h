#pragma once

#include "ui/DiagnosticLines.h"
#include "ui/ClickTrackEditor.h"

#include <memory>

namespace tandrel::uitest
{

/** Collects the editor's diagnostic lines instead of writing them to standard error. */
class CapturedDiagnosticLines
{
public:
    CapturedDiagnosticLines()
        : previous (tandrel::ui::setDiagnosticLineSink ([this] (const juce::String& line) { lines.add (line); }))
    {
    }

    ~CapturedDiagnosticLines() { tandrel::ui::setDiagnosticLineSink (std::move (previous)); }

    /** The lines that start with the prefix. */
    juce::StringArray startingWith (const juce::String& prefix) const
    {
        juce::StringArray found;
        for (const auto& line : lines)
            if (line.startsWith (prefix))
                found.add (line);
        return found;
    }

    void clear() { lines.clear(); }

    juce::StringArray lines;

private:
    tandrel::ui::DiagnosticLineSink previous;
};

/** A pattern of some beats with one to four slots each, accented on the one. */
inline tandrel::BeatPattern patternOf (int beats)
{
    using S = tandrel::SubdivisionSound;
    const std::vector<S> shapes[] { { S::accent, S::ghost }, { S::normal, S::off, S::ghost },
                                    { S::normal }, { S::normal, S::ghost, S::ghost, S::ghost } };
    tandrel::BeatPattern pattern;

    for (int beat = 0; beat < beats; ++beat)
        pattern.push_back (shapes[beat % 4]);

    return pattern;
}

/** What an editor under test talks to instead of the network, the shared checker and the engine. */
/** A settings file of the user's that no other test shares, in the build tree beside the test
    program: an editor under test never reads or writes the real user's settings. */
/** Bar 5 of 4/4 at 120 BPM: where the transport stands, and the accent on its one heard msAgo ago. */
inline tandrel::BeatPosition bar5Beat1 (uint32_t nowMs, bool playing, double msAgo)
{
    tandrel::BeatPosition p;
    p.playing = playing;
    p.hasPosition = true;
    p.ppq = 16.0;
    p.barStartPpq = 16.0;
    p.barIndex = 4;
    p.sample = 480000;
    p.sampleRate = 48000.0;
    p.processedAtMs = nowMs;

    if (playing)
    {
        p.numRecentSlots = 1;
        p.recentSlots[0] = { 480000 - (int64_t) (msAgo * 48.0), 4, 0, 0, true, tandrel::SubdivisionSound::accent };
    }

    return p;
}

inline juce::File freshUserSettingsFile()
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory().getChildFile ("test-user-settings");
    folder.createDirectory();
    return folder.getChildFile (juce::Uuid().toString() + ".settings");
}

struct EditorWorld
{
    ~EditorWorld() { userSettingsFile.deleteFile(); }

    int beats = 4;
    juce::File userSettingsFile = freshUserSettingsFile();
    int updateChecksStarted = 0;
    tandrel::UpdateChecker::Snapshot update;
    std::atomic<int> feedbackAnswer { 200 };
    /** Where the audio thread says the music is, and the millisecond counter the window reads. */
    tandrel::BeatPosition beatPosition;
    /** Whether the audio thread is playing the Standalone's count-in. */
    bool countingIn = false;
    /** The Standalone's bars as the audio thread played them last (tempo, silence). */
    std::array<tandrel::StandaloneBar, 2> standaloneBars {};
    uint32_t nowMs = 100000;

    ClickTrackEditor::Connections connections()
    {
        ClickTrackEditor::Connections c;
        c.sendFeedback = [this] (const juce::String&) { return feedbackAnswer.load(); };
        c.readUpdateSnapshot = [this] { return update; };
        c.startUpdateCheck = [this] { ++updateChecksStarted; };
        c.readPattern = [this] { return patternOf (beats); };
        c.userSettingsFile = userSettingsFile;
        c.readEngineSnapshot = [this]
        {
            tandrel::EngineSnapshot snapshot;
            snapshot.beat = beatPosition;
            snapshot.countingIn = countingIn;
            snapshot.standaloneBars = standaloneBars;
            return snapshot;
        };
        c.readMilliseconds = [this] { return nowMs; };
        return c;
    }
};

/** An editor on its own processor, removed from the processor the way a host closes it. */
struct OpenEditor
{
    explicit OpenEditor (EditorWorld& world)
        : editor (std::make_unique<ClickTrackEditor> (processor, world.connections()))
    {
    }

    ~OpenEditor() { close(); }

    void close()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    ClickTrackEditor& operator*() { return *editor; }
    ClickTrackEditor* operator->() { return editor.get(); }

    ClickTrackProcessor processor;
    std::unique_ptr<ClickTrackEditor> editor;
};

} // namespace tandrel::uitest
