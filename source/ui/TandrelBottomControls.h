#pragma once

#include "engine/ClickTrackProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/**
    The double-time switch. A click toggles the request at once; while the host plays, the
    audio thread carries the switch out at the next bar line, and until then the button is
    disabled, ignores clicks and pulses its rim once per click at the requested rate.
*/
class TandrelDoubleTimeButton : public juce::Component,
                                public juce::SettableTooltipClient,
                                private juce::Timer
{
public:
    explicit TandrelDoubleTimeButton (ClickTrackProcessor&);
    ~TandrelDoubleTimeButton() override;

    std::function<void()> onChange;

    /** Where the button reads the host's transport; the processor's own snapshot unless replaced. */
    std::function<ClickTrackProcessor::HostTransportState()> readHostTransport;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Re-reads the request, the audio thread's state and the transport; repaints when they changed. */
    void refreshFromProcessor();

    bool isShowingRequested() const noexcept { return requested; }
    bool isShowingActive() const noexcept { return active; }
    bool isShowingPending() const noexcept { return pending; }
    double getPulsePhase() const noexcept { return pulsePhase; }

private:
    void timerCallback() override;

    ClickTrackProcessor& processor;
    bool requested = false;
    bool active = false;
    bool pending = false;
    double clicksPerMinute = 120.0;
    double pulsePhase = 0.0;
    double lastRefreshMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelDoubleTimeButton)
};

//==============================================================================
/** The hi-cut knob, 300 Hz to 20 kHz on a logarithmic travel; double-click opens it fully. */
class TandrelHiCutKnob : public juce::Component,
                         public juce::SettableTooltipClient
{
public:
    explicit TandrelHiCutKnob (ClickTrackProcessor&);
    /** Ends a drag's gesture when the window closes before the button is released. */
    ~TandrelHiCutKnob() override;

    /** The frequency in the parameter's own text while the knob is held, else empty. */
    juce::String getReadoutText() const;

    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    float readHz() const;
    void notifyChanged();

    ClickTrackProcessor& processor;
    juce::Point<float> dragStart;
    float dragStartPosition = 1.0f;
    /** The second press of a double-click has already opened a gesture; the reset writes inside it. */
    bool gestureActive = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelHiCutKnob)
};

//==============================================================================
/**
    The master volume knob: -100 to 0 dB on the lower half of its travel, 0 to +6 dB on the
    upper half; shows the level while pressed; double-click returns to 0 dB.
*/
class TandrelMasterVolumeKnob : public juce::Component,
                                public juce::SettableTooltipClient,
                                private juce::Timer
{
public:
    explicit TandrelMasterVolumeKnob (ClickTrackProcessor&);
    ~TandrelMasterVolumeKnob() override;

    std::function<void()> onChange;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    bool isShowingValue() const noexcept { return showValue; }

    /** Ends the press (and its gesture) when no button has been down for three ticks in a row. */
    void timerCallback() override;

private:
    float readDb() const;
    void endPress();

    ClickTrackProcessor& processor;
    juce::Point<float> dragStart;
    float dragStartPosition = 0.5f;
    bool showValue = false;
    bool gestureActive = false;
    int idleTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelMasterVolumeKnob)
};

//==============================================================================
/** The double-time button, the hi-cut knob and the master knob, side by side around the centre. */
class TandrelBottomControlsPanel : public juce::Component
{
public:
    explicit TandrelBottomControlsPanel (ClickTrackProcessor&);

    std::function<void()> onChange;

    void resized() override;

    TandrelDoubleTimeButton& getDoubleTimeButton() noexcept { return doubleTimeButton; }
    TandrelHiCutKnob& getHiCutKnob() noexcept { return hiCutKnob; }
    TandrelMasterVolumeKnob& getMasterVolumeKnob() noexcept { return masterVolumeKnob; }

private:
    TandrelDoubleTimeButton doubleTimeButton;
    TandrelHiCutKnob hiCutKnob;
    TandrelMasterVolumeKnob masterVolumeKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TandrelBottomControlsPanel)
};
