#pragma once

#include "engine/timing/StandaloneTransport.h"
#include "engine/timing/TapTempo.h"
#include "ui/standalone/StandalonePreferences.h"
#include "ui/standalone/TempoField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The Standalone's transport controls, shown above the editor's rows only in the Standalone:
    start / stop, the tempo, tap tempo, the meter (1-16 beats over 1, 2, 4, 8 or 16) and the count-in
    (none, one or two bars). What the user sets goes to the transport at once (the audio thread
    applies a new tempo or meter at the next bar line) and to the Standalone's own settings.

    No control takes the keyboard focus: the window keeps the keys, and the space bar starts and
    stops the transport (the editor hands it to toggleRunning).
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

    /** Height of the strip in the editor at 1x. */
    static constexpr int height = 40;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void setTempo (double bpm);
    void applyMeter();
    void changed();

    tandrel::StandaloneTransport& transport;
    StandalonePreferences preferences { nullptr };
    tandrel::TapTempo tapTempo;
    TapClock tapClock;
    bool shownCountingIn = false;
    bool outputPlaying = false;
    bool audioCountingIn = false;
    int countInBarsOfRun = 0;

    juce::TextButton startStopButton { "Start" };
    TempoField tempoField;
    juce::TextButton tapButton { "Tap" };
    juce::Label meterLabel { {}, "Meter" };
    juce::ComboBox beatsSelector;
    juce::Label slashLabel { {}, "/" };
    juce::ComboBox noteValueSelector;
    juce::Label countInLabel { {}, "Count-in" };
    juce::ComboBox countInSelector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportStrip)
};

} // namespace tandrel::ui
