#include "render/ClickList.h"

#include "render/MidiClickTrack.h"
#include "model/SoundRole.h"

namespace tandrel::render
{

juce::String getRoleName (SubdivisionSound sound)
{
    const auto role = roleIndexForSound (sound);
    return role < 0 ? "off" : getRoleName ((SoundRole) role);
}

juce::String formatClickList (const std::vector<RenderedClick>& clicks, double sampleRate)
{
    juce::String text = "bar,beat,sound,velocity,seconds,sample\n";

    for (const auto& click : clicks)
        text << click.bar << "," << juce::String (click.beat, 3) << "," << getRoleName (click.sound) << ","
             << MidiClickTrack::getVelocityForGain (click.gain) << "," << juce::String ((double) click.sample / sampleRate, 6) << ","
             << click.sample << "\n";

    return text;
}

} // namespace tandrel::render
