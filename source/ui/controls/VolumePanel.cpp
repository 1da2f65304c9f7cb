#include "ui/controls/VolumePanel.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/style/LevelControlsLayout.h"
#include "ui/controls/ParameterEdits.h"
#include <utility>

namespace tandrel::ui
{

//==============================================================================
VolumePanel::VolumePanel (ClickTrackProcessor& p)
    : processor (p),
      accentStrip (p, 0, tandrel::SubdivisionSound::accent, AppStyle::colourForRole (tandrel::SoundRole::accent)),
      normalStrip (p, 1, tandrel::SubdivisionSound::normal, AppStyle::colourForRole (tandrel::SoundRole::normal)),
      ghostStrip (p, 2, tandrel::SubdivisionSound::ghost, AppStyle::colourForRole (tandrel::SoundRole::ghost))
{
    for (auto* strip : { &accentStrip, &normalStrip, &ghostStrip })
    {
        strip->onChange = [this]
        {
            if (onChange != nullptr)
                onChange();
        };
        addAndMakeVisible (*strip);
    }
}

VolumePanel::~VolumePanel() = default;

VolumeStrip& VolumePanel::getStrip (int roleIndex) noexcept
{
    switch (roleIndex)
    {
        case 0:  return accentStrip;
        case 1:  return normalStrip;
        default: return ghostStrip;
    }
}

void VolumePanel::resized()
{
    const auto bounds = tandrel::ui::layOutVolumeStrips (getWidth(), getHeight());
    accentStrip.setBounds (bounds[0]);
    normalStrip.setBounds (bounds[1]);
    ghostStrip.setBounds (bounds[2]);
}

void VolumePanel::showSounding (std::optional<tandrel::SubdivisionSound> heard)
{
    const auto heardRole = heard.has_value() ? tandrel::roleIndexForSound (*heard) : -1;

    for (int role = 0; role < tandrel::numRoles; ++role)
        getStrip (role).setSounding (role == heardRole);
}

} // namespace tandrel::ui
