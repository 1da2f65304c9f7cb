#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "services/FeedbackSender.h"
#include "services/UpdateChecker.h"
#include "ui/beat/BeatDisplay.h"
#include "ui/style/EditorScale.h"
#include "ui/EditorUserSettings.h"
#include "ui/style/EditorLookAndFeel.h"
#include "ui/feedback/FeedbackPanel.h"
#include "ui/LevelsAndSoundsRow.h"
#include "ui/pattern/PatternEditor.h"
#include "ui/pattern/PatternEditorToggle.h"
#include "ui/PatternToggleAndControlsRow.h"
#include "ui/EditorHeader.h"
#include "ui/StatusFooter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>

//==============================================================================
/**
    The plug-in window: a fixed-width column of the first row, the second row, the pattern
    editor (while expanded) and the status footer, with the feedback form over all of it while
    it is open.

    A window that holds the editor may hand it a header to show above the rows (the Standalone's
    audio output line, transport strip and large count); the editor places it, hands it what is
    heard and the keys it does not use, and knows nothing else of it. Plug-in windows have none.

    The window sizes itself: 749 wide, and as high as what it shows needs, or as high as the
    limit its window sets when that is less: the pattern grid then scrolls.

    Nothing here runs on a timer. At each frame of the display (while the window is on screen) the
    window reads the audio thread's snapshot once, whole, and hands what is heard to the bar and
    beat, the pattern grid and the volume dots, the double time it plays to the double-time switch
    and the count-in to the transport strip, which repaint only when that changed; a change of
    any parameter or of the processor's state, reported from whichever thread made it, is taken up
    at the next frame. Only the update check's answer and the pattern's shape (which a host can
    change by restoring a state) are looked at on their own, twice a second.
*/
class ClickTrackEditor : public juce::AudioProcessorEditor,
                         private juce::AudioProcessorListener
{
public:
    /** What the window talks to outside the processor. Every empty entry takes the product's
        own: the feedback service, the shared update checker, the processor's pattern. */
    struct Connections
    {
        tandrel::feedback::FeedbackSender sendFeedback;
        std::function<tandrel::UpdateChecker::Snapshot()> readUpdateSnapshot;
        /** Called once, on the window's first tick, inside a plug-in host. */
        std::function<void()> startUpdateCheck;
        /** The pattern as the pattern editor lays it out: the processor's, fitted to the host's meter. */
        std::function<tandrel::BeatPattern()> readPattern;
        /** Where the user's editor settings (the window size) are kept; empty: the platform's settings folder. */
        juce::File userSettingsFile;
        /** What the audio thread said after its last block: the processor's own snapshot unless replaced. */
        std::function<tandrel::EngineSnapshot()> readEngineSnapshot;
        /** The millisecond counter the display follows; the system's unless replaced. */
        std::function<uint32_t()> readMilliseconds;
    };

    explicit ClickTrackEditor (ClickTrackProcessor&);
    ClickTrackEditor (ClickTrackProcessor&, Connections);
    ~ClickTrackEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Brings the footer, the window height and every panel in line with the processor. */
    void refreshHostStateDisplay();

    /** The height the window wants for what it shows now. */
    int getTargetEditorHeight() const;

    /** The host's display scale; the window is drawn at that times the user's chosen size. */
    void setScaleFactor (float hostScale) override;

    /** The user's window size in percent (75 to 200): applied at once and remembered for every
        window the user opens from now on. */
    void setUserScalePercent (int percent);
    int getUserScalePercent() const noexcept                  { return userScalePercent; }

    /** For a window that keeps the size itself (the Standalone): the remembered percent, applied
        now, and where every later choice goes instead of the plug-in windows' shared setting. */
    void useScaleSettings (int percent, std::function<void (int percent)> remember);

    /** The header above the rows, which the caller keeps (and may destroy first); the window then
        wants the keys, and hands those it does not use to the header. */
    void attachHeader (tandrel::ui::EditorHeader&);
    tandrel::ui::EditorHeader* getHeader() const noexcept   { return header.getComponent(); }

    /** The most the window may be high at 1x for a given scale of the window (the Standalone's
        screen and its frame set it); past it the pattern grid scrolls. Without one, no limit. */
    void setHeightLimit (std::function<int (float scale)> maximumHeightAtScale);
    /** The limit at the window's present scale, or a very large number without one. */
    int getHeightLimit() const;

    /** Takes up a change of the header's height or of the height limit: resizes the window. */
    void refreshSize();

    /** One frame of the display: shows what is heard now and takes up changes reported since the
        last frame. Called at the display's rate while the window is on screen; tests call it. */
    void showFrame();

    /** How far behind the audio thread the listener hears, in samples (the Standalone knows it from
        its audio device; a plug-in's host does not say, so 0). */
    void setOutputLatencySamples (int samples) noexcept     { outputLatencySamples = juce::jmax (0, samples); }
    int getOutputLatencySamples() const noexcept            { return outputLatencySamples; }

    /** The editor uses no key itself: a header gets them (the Standalone's space bar), unless the
        feedback form is open. */
    bool keyPressed (const juce::KeyPress&) override;

    /** The second row's switch: shows or hides the pattern editor and resizes the window. */
    void setPatternEditorVisible (bool visible);
    bool isPatternEditorVisible() const noexcept        { return patternEditorVisible; }

    /** The footer's "Feedback?" button: the form over the whole window, the rest disabled. */
    void openFeedbackForm();
    /** The form's Back button: the window as it was before the form opened. */
    void closeFeedbackForm();

    //==============================================================================
    tandrel::ui::LevelsAndSoundsRow& getFirstRow() noexcept                  { return *firstRow; }
    tandrel::ui::PatternToggleAndControlsRow& getSecondRow() noexcept                { return *secondRow; }
    tandrel::ui::PatternEditor& getPatternEditor() noexcept        { return *patternEditor; }
    tandrel::ui::StatusFooter& getStatusFooter() noexcept          { return *statusFooter; }
    tandrel::ui::FeedbackPanel& getFeedbackPanel() noexcept        { return *feedbackPanel; }
    juce::TooltipWindow* getTooltipWindow() noexcept         { return tooltipWindow.get(); }
    /** Holds the pattern editor once a height limit is set; null before. */
    juce::Viewport* getPatternViewport() noexcept             { return patternViewport.get(); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    /** What the window does once, on its first frame on screen. */
    void startShowing();
    /** The slower look at what no listener reports: the update check and the pattern's shape. */
    void checkUnreportedChanges();
    void followTransport (uint32_t nowMs);
    int countBeats() const;
    void checkForOverflow();
    void writeMetricsLine();
    void applyScale();
    /** The height above the rows taken by the header (0 without one, or while the form is open). */
    int getHeaderSpace() const noexcept;
    /** The height the window needs for everything it shows, whatever the limit. */
    int getRequiredEditorHeight() const;
    /** The height it needs with the pattern in the cells it takes under the limit: compact ones when
        full-size ones are too high for it. */
    int getNaturalEditorHeight() const;
    /** Places the pattern editor, inside its scrolling view when there is one. */
    void placePatternEditor (juce::Rectangle<int> area, int heightWithoutLimit);

    ClickTrackProcessor& processorRef;
    Connections connections;
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    std::unique_ptr<tandrel::ui::LevelsAndSoundsRow> firstRow;
    std::unique_ptr<tandrel::ui::PatternToggleAndControlsRow> secondRow;
    std::unique_ptr<tandrel::ui::PatternEditor> patternEditor;
    std::unique_ptr<tandrel::ui::StatusFooter> statusFooter;
    std::unique_ptr<tandrel::ui::FeedbackPanel> feedbackPanel;
    std::unique_ptr<juce::Viewport> patternViewport;
    juce::Component::SafePointer<tandrel::ui::EditorHeader> header;
    std::function<void (int)> rememberScalePercent;
    std::function<int (float)> heightLimit;
    /** A window with a header has been given the keys once. */
    bool keysTaken = false;
    /** An overflow line has been written and the window has not fitted since. */
    bool layoutOverflowLogged = false;
    /** Not saved: every new window opens collapsed. */
    bool patternEditorVisible = false;
    int lastBeatCount = 0;
    tandrel::BeatPattern lastPattern;
    juce::String lastEditorMetrics;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    /** The window's first frame has asked for the update check (inside a host). */
    bool updateCheckStarted = false;
    /** A parameter or the processor's state changed since the last frame (set from any thread). */
    std::atomic<bool> processorChanged { false };
    uint32_t lastUnreportedCheckMs = 0;
    int outputLatencySamples = 0;
    tandrel::ui::HeardBeat lastHeard;
    /** Set by TANDREL_LOG_BEAT_DISPLAY: every bar and beat shown is written as a diagnostic line. */
    bool logBeatDisplay = false;
    juce::String lastLoggedBeat;
    /** Declared last: the first thing destroyed, so no frame arrives in a half-destroyed window. */
    std::unique_ptr<juce::VBlankAttachment> frameAttachment;
    EditorUserSettings userSettings;
    int userScalePercent = tandrel::ui::defaultEditorScalePercent;
    float hostScaleFactor = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickTrackEditor)
};
