/*
 * Builds the processor and handles its setup steps: default sound choices, parameters, bundled
 * samples, the initial pattern and preset. It also covers bus layouts, prepare and release, and
 * the forwarding of parameter callbacks to the optional observer. The constructor's order matters:
 * the observer exists before anything can report to it, the format manager is registered before
 * the bundled samples are decoded, and parameter listeners are attached last. prepareToPlay and
 * releaseResources both stop the voices and clear the last-triggered slot, and each reports itself
 * to the observer when one is present.
 */
#include "engine/ClickTrackProcessor.h"
#include "engine/BundledSampleLibrary.h"
#include "engine/ProcessorParameters.h"

#include "BinaryData.h"

namespace
{
    using Role = ClickTrackProcessor::SoundRole;

    // Indexed by SoundRole, so the order must stay accent, normal, ghost.
    constexpr std::array<const char*, ClickTrackProcessor::numRoles> roleDefaultIds { "claves", "woodblock", "blip" };
} // namespace

/** The choice a role starts with, and falls back to when a saved one is unusable. */
int getDefaultChoiceIndex (ClickTrackProcessor::SoundRole role)
{
    const auto index = tandrel::findBundledSampleDefinitionIndexById (roleDefaultIds[(size_t) role]);
    // Any lookup result below 1 becomes choice 0, so an unusable result never reaches the
    // sampleChoices atomics.
    return index < 1 ? 0 : index;
}

//==============================================================================
ClickTrackProcessor::ClickTrackProcessor() : ClickTrackProcessor (Services {}) {}

ClickTrackProcessor::ClickTrackProcessor (Services servicesToUse)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      services (std::move (servicesToUse))
{
    for (int role = 0; role < numRoles; ++role)
    {
        sampleChoices[(size_t) role].store (getDefaultChoiceIndex (static_cast<Role> (role)));
        useCustomSample[(size_t) role].store (false);
        pitchSemitones[(size_t) role].store (0.0f);
    }

    // Created before any parameter exists, so every later count can already reach the recorder; it
    // stays null when Services supplies no factory.
    if (services.createObserver)
        observer = services.createObserver (*this);

    createParameters();
    formatManager.registerBasicFormats();
    // Published with atomic_store because other threads read the pattern through the shared
    // pointer.
    std::atomic_store (&editablePattern, std::make_shared<const tandrel::BeatPattern> (createInitialEditablePattern()));
    loadBundledSamples();
    applyFactoryPreset (currentProgramIndex);

    // Listeners are attached only after the preset is applied, so no parameter change made during
    // construction calls parameterValueChanged or reaches the observer.
    for (auto* parameter : getParameters())
        parameter->addListener (this);
}

ClickTrackProcessor::~ClickTrackProcessor()
{
    for (auto* parameter : getParameters())
        parameter->removeListener (this);
}

void ClickTrackProcessor::createParameters()
{
    namespace p = tandrel::parameters;

    const char* volumeIds[] { p::accentVolumeId, p::normalVolumeId, p::ghostVolumeId };
    const char* volumeNames[] { "Accent Volume", "Normal Volume", "Ghost Volume" };
    const char* muteIds[] { p::accentMuteId, p::normalMuteId, p::ghostMuteId };
    const char* muteNames[] { "Accent Mute", "Normal Mute", "Ghost Mute" };

    for (size_t role = 0; role < numRoles; ++role)
    {
        auto volume = p::createVolumeParameter (volumeIds[role], volumeNames[role], p::defaultVolumes[role]);
        volumeParameters[role] = volume.get();
        addParameter (volume.release());
    }

    auto master = p::createMasterParameter();
    masterGainParameter = master.get();
    addParameter (master.release());

    auto hiCut = p::createHiCutParameter();
    hiCutParameter = hiCut.get();
    addParameter (hiCut.release());

    for (size_t role = 0; role < numRoles; ++role)
    {
        auto mute = p::createMuteParameter (muteIds[role], muteNames[role]);
        muteParameters[role] = mute.get();
        addParameter (mute.release());
    }
}

void ClickTrackProcessor::loadBundledSamples()
{
    // Sized from the definition count, which stays in step with bundledSampleDefinitions.
    bundledSamples.reserve ((size_t) tandrel::bundledSampleCount);

    // Read the archive in place: the resource lives as long as the plug-in binary.
    juce::ZipFile archive (new juce::MemoryInputStream (BinaryData::tandrel_samples_zip,
                                                        (size_t) BinaryData::tandrel_samples_zipSize, false),
                           true);

    // Each definition pushes exactly one sample, even when its entry is missing or fails to
    // decode. The vector therefore stays index-aligned with the definitions, and a failed entry
    // keeps an empty buffer.
    for (const auto& definition : tandrel::bundledSampleDefinitions)
    {
        auto sample = std::make_shared<LoadedSample>();
        sample->id = juce::CharPointer_UTF8 (definition.id);
        sample->displayName = juce::CharPointer_UTF8 (definition.label);

        if (const auto* entry = archive.getEntry (juce::CharPointer_UTF8 (definition.fileName)))
        {
            std::unique_ptr<juce::InputStream> entryStream (archive.createStreamForEntry (*entry));

            if (entryStream != nullptr)
            {
                std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (std::move (entryStream)));

                // Lengths must fit in int, because AudioBuffer sizes and the read call below take
                // int frame counts.
                if (reader != nullptr && reader->lengthInSamples > 0 && reader->lengthInSamples < std::numeric_limits<int>::max())
                {
                    const auto numFrames = (int) reader->lengthInSamples;
                    sample->buffer.setSize ((int) reader->numChannels, numFrames);

                    if (reader->read (&sample->buffer, 0, numFrames, 0, true, true))
                    {
                        float peak = 0.0f;

                        for (int channel = 0; channel < sample->buffer.getNumChannels(); ++channel)
                            peak = std::max (peak, sample->buffer.getMagnitude (channel, 0, numFrames));

                        // Scales the loudest channel to normalisedPeak: a peak of 0.5 gets a gain
                        // of 1.9. A fully silent sample is left as is, which avoids dividing by
                        // zero.
                        if (peak > 0.0f)
                            sample->buffer.applyGain (normalisedPeak / peak);

                        sample->sampleRate = reader->sampleRate;
                    }
                    else
                    {
                        // A failed read drops the partly filled buffer, so the sample plays as
                        // empty rather than as garbage.
                        sample->buffer.setSize (0, 0);
                    }
                }
            }
        }

        bundledSamples.push_back (std::move (sample));
    }
}

//==============================================================================
const juce::String ClickTrackProcessor::getName() const { return "Tandrel"; }
double ClickTrackProcessor::getTailLengthSeconds() const { return 0.0; }
bool ClickTrackProcessor::acceptsMidi() const { return false; }
bool ClickTrackProcessor::producesMidi() const { return false; }
bool ClickTrackProcessor::isMidiEffect() const { return false; }
bool ClickTrackProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* ClickTrackProcessor::createEditor()
{
    if (services.createEditor)
        return services.createEditor (*this);

    return new juce::GenericAudioProcessorEditor (*this);
}

bool ClickTrackProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input.isDisabled() || output.isDisabled() || input != output)
        return false;

    // Only matching mono-to-mono or stereo-to-stereo is accepted, because the clicks are mixed
    // into the audio passing through.
    return output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
}

//==============================================================================
void ClickTrackProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that reports a rate of zero or less gets 44100, so later rate divisions stay finite.
    currentSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;

    stopAllVoices();
    lastTriggeredSlot.store (0);

    // At least one channel and one sample, so the buffer is never zero-sized even for an odd host
    // request.
    renderBuffer.setSize (std::max (1, getTotalNumOutputChannels()), std::max (1, maximumExpectedSamplesPerBlock));
    renderBuffer.clear();

    resetHiCutFilters();
    resetTransportTracking();

    if (observer != nullptr)
        observer->countPreparation (currentSampleRate, maximumExpectedSamplesPerBlock);
}

void ClickTrackProcessor::releaseResources()
{
    // Snaps double time to the requested state and drops any switch waiting for a bar line. It
    // also invalidates the reference bar start, so the next playback begins from the request.
    doubleTimeActive.store (doubleTimeEnabled.load());
    doubleTimeSwitchPending = false;
    referenceBarStartValid = false;

    stopAllVoices();
    lastTriggeredSlot.store (0);

    if (observer != nullptr)
        observer->countRelease();
}

//==============================================================================
void ClickTrackProcessor::parameterValueChanged (int parameterIndex, float)
{
    // May arrive on any thread, including the audio thread, which is why the observer calls are
    // noexcept.
    if (observer != nullptr)
        observer->countParameterChange (parameterIndex);
}

void ClickTrackProcessor::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (observer != nullptr)
        observer->countParameterGesture (parameterIndex, gestureIsStarting);
}

void ClickTrackProcessor::notifyHostOfStateChange()
{
    // Flags a non-parameter change, such as a pattern or sample edit, so the host knows its saved
    // state is out of date.
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}
