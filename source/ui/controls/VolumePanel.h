#pragma once

#include "ui/controls/VolumeStrip.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <optional>

namespace tandrel::ui
{

//==============================================================================
/** The three volume strips (accent, normal, ghost), each with a dot that lights while its role is heard. */
class VolumePanel : public juce::Component
{
public:
    explicit VolumePanel (ClickTrackProcessor&);
    ~VolumePanel() override;

    std::function<void()> onChange;

    void resized() override;

    VolumeStrip& getStrip (int role) noexcept;

    /** Lights the dot of the role whose sound is heard now (none: every dot dark). */
    void showSounding (std::optional<tandrel::SubdivisionSound> heard);

private:

    ClickTrackProcessor& processor;
    VolumeStrip accentStrip, normalStrip, ghostStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumePanel)
};

} // namespace tandrel::ui
