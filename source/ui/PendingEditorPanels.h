#pragma once

#include "engine/PluginProcessor.h"
#include "ui/TandrelBottomControls.h"
#include "ui/TandrelFeelPanel.h"
#include "ui/TandrelVolumeControls.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

//==============================================================================
/*
    Stand-ins for the sound selector panel, the second row and the pattern editor, which are
    being written alongside the editor shell. They have the sizes, callbacks and children the
    shell relies on and draw a plain sketch of the real thing, so the window can be laid out,
    resized and tested now; each goes as soon as the real panel lands.
*/

/** The FEEL / SOUNDS panel: the feel lanes or three sample menus with their pitch knobs. */
class PendingSelectorPanel : public juce::Component
{
public:
    enum class Mode { feel = 0, sounds = 1 };

    PendingSelectorPanel (TandrelTestAudioProcessor&, juce::LookAndFeel&);

    std::function<void()> onChange;

    void setMode (Mode);
    Mode getMode() const noexcept                     { return mode; }

    /** Re-reads each role's sample choice (accent, normal, ghost). */
    void refreshSampleSelectors();

    TandrelFeelPanel& getFeelPanel() noexcept         { return feelPanel; }
    TandrelPitchKnob& getPitchKnob (int role) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Rectangle<int> toggleBounds() const noexcept;

    TandrelTestAudioProcessor& processor;
    TandrelFeelPanel feelPanel;
    TandrelPitchKnob accentPitch, normalPitch, ghostPitch;
    std::array<juce::String, TandrelTestAudioProcessor::numRoles> sampleNames;
    std::array<juce::Rectangle<int>, TandrelTestAudioProcessor::numRoles> menuBounds;
    Mode mode = Mode::sounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingSelectorPanel)
};

//==============================================================================
/** The "PATTERN EDITOR" switch. */
class PendingPatternEditorToggle : public juce::Component
{
public:
    std::function<void()> onClick;
    bool expanded = true;

    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};

/** The pattern editor switch on the left, the bottom controls on the right. */
class PendingSecondRow : public juce::Component
{
public:
    PendingSecondRow (TandrelTestAudioProcessor&, bool initiallyExpanded);

    std::function<void()> onChange;
    std::function<void (bool)> onPatternEditorToggled;

    PendingPatternEditorToggle& getToggle() noexcept              { return toggle; }
    TandrelBottomControlsPanel& getBottomControls() noexcept      { return bottomControls; }

    void resized() override;

private:
    PendingPatternEditorToggle toggle;
    TandrelBottomControlsPanel bottomControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingSecondRow)
};

//==============================================================================
/** The beat grid: one cell per beat, two columns from two beats up, each slot a circle. */
class PendingPatternEditor : public juce::Component,
                             private juce::Timer
{
public:
    PendingPatternEditor (TandrelTestAudioProcessor&, std::function<tandrel::BeatPattern()> readPattern);
    ~PendingPatternEditor() override;

    std::function<void()> onChange;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    std::function<tandrel::BeatPattern()> readPattern;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingPatternEditor)
};
