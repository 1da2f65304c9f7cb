#pragma once

#include "ui/VolumeStrip.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tandrel::ui
{

//==============================================================================
/** The three volume strips (accent, normal, ghost); repaints them every 33 ms so the dots follow the pattern. */
class VolumePanel : public juce::Component,
                    private juce::Timer
{
public:
    explicit VolumePanel (ClickTrackProcessor&);
    ~VolumePanel() override;

    std::function<void()> onChange;

    void resized() override;

    VolumeStrip& getStrip (int role) noexcept;

private:
    void timerCallback() override;

    ClickTrackProcessor& processor;
    VolumeStrip accentStrip, normalStrip, ghostStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumePanel)
};

} // namespace tandrel::ui
