/*
 * Seeds the plain settings with their defaults and builds the host parameters. The constructor
 * fills each role's atomics. createParameters must then run once: it creates the parameters, keeps
 * raw pointers for the getters and hands ownership to the processor. Until it runs, the getters
 * return null and getHiCutHz falls back to the top of its range.
 */
#include "engine/settings/ClickSettings.h"
#include "engine/settings/BundledSampleChoices.h"
#include "engine/settings/ProcessorParameters.h"

namespace tandrel
{

namespace
{
    // Default bundled ids indexed by role value, in the same role order as the volume and mute
    // names in createParameters.
    constexpr std::array<const char*, numRoles> roleDefaultIds { "claves", "woodblock", "blip" };
} // namespace

int ClickSettings::getDefaultSampleChoice (SoundRole role)
{
    const auto index = findBundledSampleDefinitionIndexById (roleDefaultIds[(size_t) role]);
    // An id missing from the table gives -1, which falls back to choice 0; "woodblock" resolves to
    // 7.
    return index < 1 ? 0 : index;
}

ClickSettings::ClickSettings()
{
    for (int role = 0; role < numRoles; ++role)
    {
        sampleChoices[(size_t) role].store (getDefaultSampleChoice (static_cast<SoundRole> (role)));
        useCustomSample[(size_t) role].store (false);
        pitchSemitones[(size_t) role].store (0.0f);
    }
}

// The addParameter order fixes the parameter indices hosts know: three volumes, master, hi-cut,
// then three mutes. Each pointer is taken before release, so the getters reach parameters that the
// processor now owns.
void ClickSettings::createParameters (juce::AudioProcessor& processor)
{
    namespace p = parameters;

    const char* volumeIds[] { p::accentVolumeId, p::normalVolumeId, p::ghostVolumeId };
    const char* volumeNames[] { "Accent Volume", "Normal Volume", "Ghost Volume" };
    const char* muteIds[] { p::accentMuteId, p::normalMuteId, p::ghostMuteId };
    const char* muteNames[] { "Accent Mute", "Normal Mute", "Ghost Mute" };

    for (size_t role = 0; role < numRoles; ++role)
    {
        auto volume = p::createVolumeParameter (volumeIds[role], volumeNames[role], p::defaultVolumes[role]);
        volumeParameters[role] = volume.get();
        processor.addParameter (volume.release());
    }

    auto master = p::createMasterParameter();
    masterGainParameter = master.get();
    processor.addParameter (master.release());

    auto hiCut = p::createHiCutParameter();
    hiCutParameter = hiCut.get();
    processor.addParameter (hiCut.release());

    for (size_t role = 0; role < numRoles; ++role)
    {
        auto mute = p::createMuteParameter (muteIds[role], muteNames[role]);
        muteParameters[role] = mute.get();
        processor.addParameter (mute.release());
    }
}

float ClickSettings::getHiCutHz() const noexcept
{
    // The parameter's value is clamped again here; with no parameter, the result is the top of the
    // range, which is also the value the parameter starts at.
    return hiCutParameter != nullptr ? ranges::clampHiCutHz (hiCutParameter->get()) : ranges::maximumHiCutHz;
}

} // namespace tandrel
