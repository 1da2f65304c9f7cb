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
    // A stream grows its block geometrically; a string appended to row by row is copied whole
    // at each row, which made a list of hours of clicks take minutes.
    juce::MemoryOutputStream text;
    // Columns only ever join at the end: scripts read them by their place.
    text << "bar,beat,sound,velocity,seconds,sample,tempo\n";

    for (const auto& click : clicks)
        text << juce::String (click.bar) << "," << juce::String (click.beat, 3) << "," << getRoleName (click.sound) << ","
             << MidiClickTrack::getVelocityForGain (click.gain) << "," << juce::String ((double) click.sample / sampleRate, 6) << ","
             << juce::String (click.sample) << "," << juce::String (click.bpm, 2) << "\n";

    return text.toString();
}

} // namespace tandrel::render
