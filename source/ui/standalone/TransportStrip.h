#pragma once

#include "engine/timing/StandaloneTransport.h"
#include "engine/timing/TapTempo.h"
#include "ui/standalone/PracticeRow.h"
#include "ui/standalone/StandalonePreferences.h"
#include "ui/standalone/TempoField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    Tab order as usual, but no first control to hand the keys to: a menu or the tempo field that gives
    the keys back hands them up to the window (the editor), rather than to the first practice control,
    which the space bar would then press instead of starting the transport.
*/
struct KeysStayWithWindow : juce::KeyboardFocusTraverser
{
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
};

//==============================================================================
/**
    The Standalone's transport controls, shown above the editor's rows only in the Standalone:
    start / stop, the tempo, tap tempo, the meter (1-16 beats over 1, 2, 4, 8 or 16) and the count-in
    (none, one or two bars), and below them the practice tools (the tempo trainer and silent bars).
    What the user sets goes to the transport at once (the audio thread applies a new tempo or meter
    at the next bar line) and to the Standalone's own settings.

    While the trainer is on, it sets the tempo: the tempo field shows the tempo playing (the trainer's
    start while stopped) and neither it nor Tap can change it; switched off, the tempo is the user's again.

    No control of the top row takes the keyboard focus: the window keeps the keys, and the space bar
    starts and stops the transport (the editor hands it to toggleRunning). The practice tools are
    reached with Tab, as the editor's own controls are.
*/
class TransportStrip : public juce::Component
{
public:
    /** Where tap times come from, in seconds; tests hand in their own. */
    using TapClock = std::function<double()>;

    explicit TransportStrip (tandrel::StandaloneTransport&);

    /** Takes the remembered tempo, meter and count-in from these settings and remembers every change in them. */
    void useSettings (StandalonePreferences preferences);

    /** Starts a stopped transport, stops a running one. A start is refused while no output plays:
        the button stays Start, and nothing pretends to run. */
    void toggleRunning();

    /** Whether the audio output plays; a run stops when it no longer does. Until told, it does not. */
    void setOutputPlaying (bool playing);
    bool isOutputPlaying() const noexcept            { return outputPlaying; }
    /** A tap of the Tap button at the given time. */
    void tap (double timeSeconds);

    /** Shows what the transport holds now. */
    void refreshFromTransport();
    /** The editor's frame: whether the audio thread's last block played the count-in, which lights
        the count-in while a run started here counts in. */
    void showCountingIn (bool countingInOnAudioThread);
    /** The editor's frame: the tempo of the bar being heard, if any; the tempo field shows it while the trainer plays. */
    void showHeardTempo (std::optional<double> bpm);

    void setTapClock (TapClock clock) { tapClock = std::move (clock); }
    /** Called whenever the user changes something, after the transport has it. */
    std::function<void()> onChange;
    /** Called when tempo typing ends: the keys go back to the window. */
    std::function<void()> onKeysReleased;

    /** The bars of count-in of the run started last from here: the run keeps them whatever is chosen later. */
    int getCountInBarsOfRun() const noexcept         { return countInBarsOfRun; }

    /** A line describing the transport, for the diagnostics. */
    juce::String describe() const;

    juce::TextButton& getStartStopButton() noexcept  { return startStopButton; }
    TempoField& getTempoField() noexcept             { return tempoField; }
    juce::TextButton& getTapButton() noexcept        { return tapButton; }
    juce::ComboBox& getBeatsSelector() noexcept      { return beatsSelector; }
    juce::ComboBox& getNoteValueSelector() noexcept  { return noteValueSelector; }
    juce::ComboBox& getCountInSelector() noexcept    { return countInSelector; }
    PracticeRow& getPracticeRow() noexcept           { return practiceRow; }
    tandrel::StandaloneTransport& getTransport() noexcept { return transport; }

    /** Height of the top row, of the gap below it, and of the strip in the editor at 1x. */
    static constexpr int topRowHeight = 40;
    static constexpr int rowGap = 4;
    static constexpr int height = topRowHeight + rowGap + PracticeRow::height;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

private:
    void setTempo (double bpm);
    void applyMeter();
    void changed();
    void showTempo();

    tandrel::StandaloneTransport& transport;
    StandalonePreferences preferences { nullptr };
    tandrel::TapTempo tapTempo;
    TapClock tapClock;
    bool shownCountingIn = false;
    bool outputPlaying = false;
    bool audioCountingIn = false;
    int countInBarsOfRun = 0;
    std::optional<double> heardTempo;

    juce::TextButton startStopButton { "Start" };
    TempoField tempoField;
    juce::TextButton tapButton { "Tap" };
    juce::Label meterLabel { {}, "Meter" };
    juce::ComboBox beatsSelector;
    juce::Label slashLabel { {}, "/" };
    juce::ComboBox noteValueSelector;
    juce::Label countInLabel { {}, "Count-in" };
    juce::ComboBox countInSelector;
    PracticeRow practiceRow { transport };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportStrip)
};

} // namespace tandrel::ui
