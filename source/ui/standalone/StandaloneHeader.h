#pragma once

#include "ui/EditorHeader.h"
#include "ui/beat/BeatDisplay.h"
#include "ui/standalone/AudioOutputLine.h"
#include "ui/standalone/StandalonePreferences.h"
#include "ui/standalone/TransportStrip.h"

#include <functional>

class ClickTrackEditor;

namespace tandrel::ui
{

//==============================================================================
/**
    What the Standalone shows above the editor's rows: the line naming the audio output (or what is
    wrong with it), the transport strip and the large bar and beat count. The Standalone's window
    owns it and hands it to the editor.

    The transport never pretends to run: Start does nothing while no output plays, and a run stops
    when its output stops. The large count, when switched on, shows the bar and beat in place of the
    editor's small display, and steps aside while the pattern editor is open (the small display
    shows them then), so that the grid has the room.
*/
class StandaloneHeader : public EditorHeader
{
public:
    explicit StandaloneHeader (tandrel::StandaloneTransport&);
    ~StandaloneHeader() override;

    /** The Standalone's own settings (transport, large count), which the caller keeps: the remembered
        values are taken now and every change is remembered there. */
    void useSettings (juce::PropertySet*);

    /** Takes the settings, hands the editor the remembered window size (and where to remember a new
        one) and puts this header above its rows. */
    void attachTo (ClickTrackEditor&, juce::PropertySet* settings);
    const StandalonePreferences& getPreferences() const noexcept { return preferences; }

    /** Shows where the sound goes; a run whose output has stopped stops with it. */
    void showOutput (const AudioOutputState&);

    /** The large count, switched on and off from the Options menu, and remembered. */
    void setLargeCountShown (bool shown);
    bool isLargeCountShown() const noexcept             { return largeCountShown; }

    /** Called when the output line's button asks for the audio settings. */
    std::function<void()> onAudioSettingsRequested;

    AudioOutputLine& getOutputLine() noexcept          { return outputLine; }
    TransportStrip& getStrip() noexcept                 { return strip; }
    BeatDisplay& getLargeCount() noexcept               { return largeCount; }

    //==============================================================================
    int getHeaderHeight() const override;
    void showHeard (const HeardBeat&, const HeardBar&) override;
    void showCountingIn (bool countingIn) override      { strip.showCountingIn (countingIn); }
    bool showsBarAndBeat() const override               { return largeCount.isVisible(); }
    int getCountInBarsOfRun() const override            { return strip.getCountInBarsOfRun(); }
    void patternEditorShown (bool shown) override;

    /** The space bar starts and stops the transport. */
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    /** Keys given back inside the header go up to the window, never to a practice control (see KeysStayWithWindow). */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override { return std::make_unique<KeysStayWithWindow>(); }

    /** Margins and gaps of the header at 1x. */
    static constexpr int marginX = 24;
    static constexpr int marginTop = 12;
    static constexpr int lineToStripGap = 6;
    static constexpr int stripToCountGap = 10;
    static constexpr int marginBottom = 12;

private:
    void updateLargeCountVisibility();

    StandalonePreferences preferences { nullptr };
    AudioOutputLine outputLine;
    TransportStrip strip;
    BeatDisplay largeCount { BeatDisplay::Size::large };
    bool largeCountShown = true;
    bool patternEditorOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneHeader)
};

} // namespace tandrel::ui
