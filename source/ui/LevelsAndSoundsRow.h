#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/sounds/SoundSelectorPanel.h"
#include "ui/controls/VolumeStrip.h"
#include "ui/controls/VolumePanel.h"
#include "ui/controls/PitchKnob.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/** The editor's first row: the three volume strips on the left, the sound selector (with its
    feel lanes) on the right, the spare width split between the left panel and the gap. */
class LevelsAndSoundsRow : public juce::Component
{
public:
    LevelsAndSoundsRow (ClickTrackProcessor&, juce::LookAndFeel&);
    ~LevelsAndSoundsRow() override;

    /** Called whenever one of the row's panels reports a change. */
    std::function<void()> onChange;

    void resized() override;

    /** The row's part of the editor's periodic refresh: repaint the strips, re-read the sample
        choices, repaint the pitch knobs and the feel lanes. */
    void refreshFromProcessor();

    VolumePanel& getVolumePanel() noexcept      { return volumePanel; }
    SoundSelectorPanel& getSelectorPanel() noexcept  { return selectorPanel; }

private:
    VolumePanel volumePanel;
    SoundSelectorPanel selectorPanel;
    /** An overflow line has been written and the row has not fitted since. */
    bool overflowLogged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelsAndSoundsRow)
};

} // namespace tandrel::ui
