#pragma once

#include "ui/controls/VolumeStrip.h"
#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/EditorValues.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>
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
    /** Made before the strips and gone after them: a strip closes its open edits as it goes. */
    std::array<std::unique_ptr<ControlledValue>, 3> volumes;
    VolumeStrip accentStrip, normalStrip, ghostStrip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumePanel)
};

} // namespace tandrel::ui
