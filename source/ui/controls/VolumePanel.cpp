/*
 * Builds the three volume strips, one per sound role in the order accent, normal, ghost, and
 * passes any change in a strip on to the panel's own onChange. Each strip gets its role's volume
 * value and mute, plus the other two roles' values and mutes so that an Alt edit can move all
 * three. The strips keep references into the volumes array, so the array is filled first in the
 * constructor's initialiser list. showSounding turns the sound being heard into a role index and
 * lights the dot of that strip alone.
 */
#include "ui/controls/VolumePanel.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/style/LevelControlsLayout.h"

namespace tandrel::ui
{

//==============================================================================
namespace
{
    /** What the strip of a role moves: its own volume and mute, and the other roles' for Alt. */
    VolumeStrip::Parameters parametersOfRole (ClickTrackProcessor& processor,
                                              const std::array<std::unique_ptr<ControlledValue>, 3>& volumes, int role)
    {
        auto& settings = processor.getSettings();
        std::vector<ControlledValue*> otherVolumes;
        std::vector<juce::AudioParameterBool*> otherMutes;

        // Collects the two other roles in ascending order: for role 1 this gives the volumes and
        // mutes of roles 0 and 2.
        for (int other = 0; other < 3; ++other)
        {
            if (other != role)
            {
                otherVolumes.push_back (volumes[(size_t) other].get());
                otherMutes.push_back (settings.getMuteParameter ((size_t) other));
            }
        }

        // The strip keeps references to these values and parameters rather than copies, so they
        // must outlive it.
        return { *volumes[(size_t) role], std::move (otherVolumes), *settings.getMuteParameter ((size_t) role),
                 std::move (otherMutes), *settings.getMasterGainParameter() };
    }
}

// Members start in the order they are declared, and volumes comes before the strips, so
// parametersOfRole reads an array that is already filled.
VolumePanel::VolumePanel (ClickTrackProcessor& p)
    : volumes { makeVolumeValue (p, 0), makeVolumeValue (p, 1), makeVolumeValue (p, 2) },
      accentStrip (parametersOfRole (p, volumes, 0), tandrel::getRoleTitle (tandrel::SoundRole::accent), AppStyle::colourForRole (tandrel::SoundRole::accent)),
      normalStrip (parametersOfRole (p, volumes, 1), tandrel::getRoleTitle (tandrel::SoundRole::normal), AppStyle::colourForRole (tandrel::SoundRole::normal)),
      ghostStrip (parametersOfRole (p, volumes, 2), tandrel::getRoleTitle (tandrel::SoundRole::ghost), AppStyle::colourForRole (tandrel::SoundRole::ghost))
{
    for (auto* strip : { &accentStrip, &normalStrip, &ghostStrip })
    {
        // The lambda holds this. That is sound because the strips are members and cannot outlive
        // the panel.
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
    // Any index other than 0 or 1 returns the ghost strip, including negative ones.
    switch (roleIndex)
    {
        case 0:  return accentStrip;
        case 1:  return normalStrip;
        default: return ghostStrip;
    }
}

void VolumePanel::resized()
{
    // The layout returns one rectangle per role, in the same role order as the indices used here.
    const auto bounds = tandrel::ui::layOutVolumeStrips (getWidth(), getHeight());
    accentStrip.setBounds (bounds[0]);
    normalStrip.setBounds (bounds[1]);
    ghostStrip.setBounds (bounds[2]);
}

void VolumePanel::showSounding (std::optional<tandrel::SubdivisionSound> heard)
{
    // -1 matches no role, so when nothing is heard every dot goes dark.
    const auto heardRole = heard.has_value() ? tandrel::roleIndexForSound (*heard) : -1;

    for (int role = 0; role < tandrel::numRoles; ++role)
        getStrip (role).setSounding (role == heardRole);
}

} // namespace tandrel::ui
