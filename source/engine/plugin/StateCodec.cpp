#include "engine/plugin/StateCodec.h"
#include "engine/plugin/BeatText.h"
#include "engine/sound/BundledSampleLibrary.h"
#include "engine/plugin/FactoryPresets.h"
#include "engine/settings/ProcessorParameters.h"

#include <cmath>
#include <iostream>

namespace tandrel
{

// The saved state: JUCE's binary wrapper around one TANDREL_STATE document. Projects saved
// by every earlier version must keep loading, so reading is tolerant: a missing or bad
// value falls back to a default or is clamped, and never stops the rest of the document.

namespace
{
    constexpr int currentSchemaVersion = 3;

    constexpr const char* stateTag = "TANDREL_STATE";
    constexpr const char* patternTag = "PATTERN";
    constexpr const char* beatTag = "BEAT";
    constexpr const char* customSamplesTag = "CUSTOM_SAMPLES";
    constexpr const char* assetTag = "ASSET";
    constexpr const char* roleTag = "ROLE";

    constexpr std::array<const char*, numRoles> roleNames { "accent", "normal", "ghost" };

    juce::String roleAttribute (size_t role, const char* suffix)
    {
        return juce::String (roleNames[role]) + suffix;
    }

    bool hasTag (const juce::XmlElement& element, const char* tag)
    {
        return element.getTagName().equalsIgnoreCase (tag);
    }

    const juce::XmlElement* findFirstChild (const juce::XmlElement& parent, const char* tag)
    {
        for (auto* child : parent.getChildIterator())
            if (hasTag (*child, tag))
                return child;

        return nullptr;
    }

    /** Reads a number as C's atoi does (leading blanks, a sign, digits, anything after ignored),
        but saturates instead of overflowing. */
    int64_t parseLeadingInteger (juce::String::CharPointerType text) noexcept
    {
        constexpr int64_t limit = (int64_t) 1 << 40;

        text = text.findEndOfWhitespace();
        const auto negative = *text == '-';

        if (*text == '-' || *text == '+')
            ++text;

        int64_t value = 0;

        for (auto c = *text; c >= '0' && c <= '9'; c = *++text)
            value = std::min (limit, value * 10 + (int64_t) (c - '0'));

        return negative ? -value : value;
    }

    int readInteger (const juce::XmlElement& element, const juce::String& name, int fallback)
    {
        if (! element.hasAttribute (name))
            return fallback;

        const auto value = parseLeadingInteger (element.getStringAttribute (name).getCharPointer());
        return (int) juce::jlimit ((int64_t) std::numeric_limits<int>::min(), (int64_t) std::numeric_limits<int>::max(), value);
    }

    /** A double attribute; NaN reads as the fallback, and the value is kept inside float range
        so that converting it to single precision is always defined. */
    double readDouble (const juce::XmlElement& element, const juce::String& name, double fallback)
    {
        if (! element.hasAttribute (name))
            return fallback;

        const auto value = element.getDoubleAttribute (name, fallback);

        if (std::isnan (value))
            return fallback;

        constexpr double floatLimit = 1.0e30;
        return juce::jlimit (-floatLimit, floatLimit, value);
    }

    float volumeForState (float percent) noexcept
    {
        return juce::jlimit (0.0f, 1.0f, percent / ranges::maximumVolumePercent) * ranges::maximumVolumePercent;
    }

    void setParameterIfDifferent (juce::AudioParameterFloat* parameter, float value)
    {
        if (parameter != nullptr && ! juce::approximatelyEqual (parameter->get(), value))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The value the host sees: a switch keeps whatever lies between its steps. */
    float normalisedValue (const juce::AudioProcessorParameter& parameter)
    {
        return parameter.getValue();
    }

    /** A role's mute as the host last set it: the value kept beside the step when the host
        left the switch between steps, else the step itself. A kept value that disagrees with
        the step (a hand-edited document) loses to the step, which decides what is heard. */
    float readMuteValue (const juce::XmlElement& root, size_t role)
    {
        const auto muted = root.getBoolAttribute (roleAttribute (role, "Muted"), false);
        const auto step = muted ? 1.0f : 0.0f;
        const auto kept = (float) readDouble (root, roleAttribute (role, "MuteValue"), step);

        return kept >= 0.0f && kept <= 1.0f && (kept >= 0.5f) == muted ? kept : step;
    }

    void writeStateFailure (const juce::String& message)
    {
        std::cerr << "Tandrel custom sample restore failed: " << message << '\n';
        std::cerr.flush();
    }

    /** Checks an ASSET's base-64 text before anything is allocated for it: the byte count in
        front of the full stop must be positive, within the limit, and match the number of
        characters that follow, so a forged count cannot make us reserve gigabytes. */
    bool isPlausibleAssetEncoding (const juce::String& text, size_t maxBytes)
    {
        const auto declaredBytes = parseLeadingInteger (text.getCharPointer());

        if (declaredBytes <= 0 || (uint64_t) declaredBytes > maxBytes)
            return false;

        const auto dot = text.indexOfChar ('.');
        size_t encodedCharacters = 0;

        // The decoder skips characters outside its table (line breaks, blanks), so count the same way.
        for (auto p = text.getCharPointer() + dot + 1; ! p.isEmpty(); ++p)
            if (*p >= '+' && *p <= 'z')
                ++encodedCharacters;

        return encodedCharacters == ((size_t) declaredBytes * 8 + 5) / 6;
    }

    /** The document inside a saved block, or null when the block is not an XML state block:
        JUCE's binary wrapper (magic, length, text), read as getXmlFromBinary reads it, with one
        guard more. The XML parser recurses once per level of nesting, so a forged block nested
        a few ten thousand levels deep would overflow the host's stack. Every level starts an
        element, so counting element starts bounds the depth whatever the markup; no version
        of this plug-in writes more than a few dozen elements. */
    std::unique_ptr<juce::XmlElement> readStateDocument (const void* data, int sizeInBytes)
    {
        constexpr uint32_t magicXmlNumber = 0x21324356;
        constexpr int maxStateElements = 1024;

        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
            return {};

        const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (textLength <= 0)
            return {};

        const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, std::min (sizeInBytes - 8, textLength));
        int elementStarts = 0;

        // Counted on the decoded text: an over-long UTF-8 sequence can decode to '<'.
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p == '<' && p[1] != '/' && p[1] != '!' && p[1] != '?' && ++elementStarts > maxStateElements)
                return {};

        return juce::parseXML (text);
    }

    struct AssetEntry
    {
        juce::String id;
        SamplePointer sample;
    };

//==============================================================================
/** The bundled choice a document gives a role, not yet clamped. */
int getStateSampleChoiceIndex (const juce::XmlElement& root, SoundRole role)
{
    const auto roleIndex = (size_t) role;

    // Ids first: a project keeps its sound even when the list changes order.
    const auto byId = tandrel::findBundledSampleDefinitionIndexById (root.getStringAttribute (roleAttribute (roleIndex, "SampleId")));

    if (byId >= 0)
        return byId;

    const auto stored = readInteger (root, roleAttribute (roleIndex, "SampleChoice"), ClickSettings::getDefaultSampleChoice (role));

    if (root.hasAttribute ("schemaVersion") && readInteger (root, "schemaVersion", 0) > 2)
        return tandrel::clampBundledChoice (stored);

    // Schemas 1 and 2 stored indices into the older, longer list of shakers and tambourines.
    const auto index = [] (const char* id) { return tandrel::findBundledSampleDefinitionIndexById (id); };

    if (stored >= 0 && stored <= 7)
        return stored;

    if ((stored >= 8 && stored <= 13) || stored == 32)
        return index ("tambo-shake");

    if (stored == 14 || stored == 15 || stored == 16 || stored == 26 || stored == 28 || stored == 30 || stored == 31)
        return index ("shaker-1-full");

    if ((stored >= 17 && stored <= 25) || stored == 27 || stored == 29)
        return index ("small-shaker");

    if (stored == 33)
        return index ("tambo-strike");

    return ClickSettings::getDefaultSampleChoice (role);
}
} // namespace

//==============================================================================
StateCodec::StateCodec (ClickSettings& settingsToSave, SampleBank& samplesToSave)
    : settings (settingsToSave), samples (samplesToSave)
{
}

void StateCodec::write (const BeatPattern& pattern, int programIndex, juce::MemoryBlock& destData)
{
    juce::XmlElement root (stateTag);

    root.setAttribute ("schemaVersion", currentSchemaVersion);

    for (size_t role = 0; role < numRoles; ++role)
        root.setAttribute (roleAttribute (role, "SampleChoice"), tandrel::clampBundledChoice (settings.getSampleChoice (role)));

    for (size_t role = 0; role < numRoles; ++role)
        root.setAttribute (roleAttribute (role, "SampleId"),
                           juce::CharPointer_UTF8 (tandrel::bundledSampleDefinitions[(size_t) tandrel::clampBundledChoice (settings.getSampleChoice (role))].id));

    for (size_t role = 0; role < numRoles; ++role)
        root.setAttribute (roleAttribute (role, "SampleSource"), samples.isUsingCustomSample (static_cast<SoundRole> (role)) ? "custom" : "bundled");

    for (size_t role = 0; role < numRoles; ++role)
        root.setAttribute (roleAttribute (role, "VolumePercent"), (double) volumeForState (settings.getVolumeParameter (role)->get()));

    for (size_t role = 0; role < numRoles; ++role)
        root.setAttribute (roleAttribute (role, "PitchSemitones"), (double) ranges::clampPitchSemitones (settings.getPitchSemitones (role)));

    for (size_t role = 0; role < numRoles; ++role)
        root.setAttribute (roleAttribute (role, "Muted"), settings.getMuteParameter (role)->get() ? 1 : 0);

    // A host may leave a switch between its two steps (automation, a validator, a generic
    // slider: 0.2 is "Unmuted"), and a host that compares values after a restore expects that
    // exact value back. Such a value is stored beside the step; a switch on a step writes
    // nothing more, so projects with clean switches save as they always did.
    for (size_t role = 0; role < numRoles; ++role)
        if (const auto value = normalisedValue (*settings.getMuteParameter (role)); value != 0.0f && value != 1.0f)
            root.setAttribute (roleAttribute (role, "MuteValue"), (double) value);

    root.setAttribute ("swingAmount", tandrel::clampSwingAmount (settings.getSwingAmount()));
    root.setAttribute ("pocketOffsetMs", tandrel::clampGlobalTimingOffsetMs (settings.getPocketOffsetMs()));
    root.setAttribute ("doubleTimeEnabled", settings.getDoubleTimeEnabled() ? 1 : 0);
    root.setAttribute ("masterGainDb", (double) ranges::clampMasterDb (settings.getMasterGainParameter()->get()));
    root.setAttribute ("hiCutFrequencyHz", (double) ranges::clampHiCutHz (settings.getHiCutParameter()->get()));
    root.setAttribute ("currentProgramIndex", programIndex);

    // The pattern as stored, not as fitted to the host's bar: right after a restore no block
    // has told us the time signature yet, and a save then must not drop a 12/8 project's
    // fifth to twelfth beats. Readers fit it again, as every read does.
    auto* patternElement = root.createNewChildElement (patternTag);

    for (size_t beat = 0; beat < pattern.size(); ++beat)
    {
        auto* beatElement = patternElement->createNewChildElement (beatTag);
        beatElement->setAttribute ("index", (int) beat);
        beatElement->setAttribute ("slots", tandrel::serializeBeatPattern (pattern[beat]));
    }

    samples.collectRetiredSamples();
    writeCustomSamples (root);

    juce::AudioProcessor::copyXmlToBinary (root, destData);
}

void StateCodec::writeCustomSamples (juce::XmlElement& root)
{
    std::vector<AssetEntry> assets;
    std::array<juce::String, numRoles> roleAssetIds;

    // Saved whether or not the role plays it: a sample the user switched away from comes
    // back with the project. One shared by several roles is stored once.
    for (size_t role = 0; role < numRoles; ++role)
    {
        const auto sample = samples.getCustomSample (static_cast<SoundRole> (role));

        if (sample == nullptr || sample->encodedData.isEmpty())
            continue;

        const auto existing = std::find_if (assets.begin(), assets.end(),
                                            [&] (const AssetEntry& entry) { return entry.sample == sample; });

        if (existing != assets.end())
        {
            roleAssetIds[role] = existing->id;
        }
        else
        {
            roleAssetIds[role] = "asset-" + juce::String ((int) assets.size());
            assets.push_back ({ roleAssetIds[role], sample });
        }
    }

    if (assets.empty())
        return;

    auto* samplesElement = root.createNewChildElement (customSamplesTag);

    for (const auto& asset : assets)
    {
        auto* assetElement = samplesElement->createNewChildElement (assetTag);
        assetElement->setAttribute ("id", asset.id);
        assetElement->setAttribute ("fileName", asset.sample->fileName);
        assetElement->setAttribute ("encoding", "flac-base64");
        assetElement->addTextElement (asset.sample->encodedData.toBase64Encoding());
    }

    for (size_t role = 0; role < numRoles; ++role)
    {
        if (roleAssetIds[role].isEmpty())
            continue;

        auto* roleElement = samplesElement->createNewChildElement (roleTag);
        roleElement->setAttribute ("id", roleNames[role]);
        roleElement->setAttribute ("asset", roleAssetIds[role]);
    }
}

//==============================================================================
std::optional<StateCodec::RestoredExtras> StateCodec::read (const void* data, int sizeInBytes)
{
    const auto root = readStateDocument (data, sizeInBytes);

    if (root == nullptr || ! hasTag (*root, stateTag))
        return std::nullopt;

    RestoredExtras extras;

    for (size_t role = 0; role < numRoles; ++role)
    {
        settings.setUseCustomSample (role, false);
        samples.setCustomSample (static_cast<SoundRole> (role), nullptr);
    }

    restoreCustomSamples (*root);

    for (size_t role = 0; role < numRoles; ++role)
    {
        settings.setSampleChoice (role, tandrel::clampBundledChoice (getStateSampleChoiceIndex (*root, static_cast<SoundRole> (role))));
        settings.setUseCustomSample (role, false);
    }

    for (size_t role = 0; role < numRoles; ++role)
    {
        const auto wantsCustom = root->getStringAttribute (roleAttribute (role, "SampleSource")) == "custom";
        const auto sample = samples.getCustomSample (static_cast<SoundRole> (role));
        settings.setUseCustomSample (role, wantsCustom && sample != nullptr && sample->buffer.getNumSamples() > 0);
    }

    for (size_t role = 0; role < numRoles; ++role)
    {
        const auto percent = (float) readDouble (*root, roleAttribute (role, "VolumePercent"), tandrel::parameters::defaultVolumes[role]);
        setParameterIfDifferent (settings.getVolumeParameter (role), volumeForState (percent));
    }

    for (size_t role = 0; role < numRoles; ++role)
    {
        const auto pitch = (float) readDouble (*root, roleAttribute (role, "PitchSemitones"), 0.0);
        settings.setPitchSemitones (role, ranges::clampPitchSemitones (pitch));
    }

    for (size_t role = 0; role < numRoles; ++role)
        if (auto* mute = settings.getMuteParameter (role); mute != nullptr)
            if (const auto value = readMuteValue (*root, role); normalisedValue (*mute) != value)
                mute->setValueNotifyingHost (value);

    settings.setSwingAmount (tandrel::clampSwingAmount (readInteger (*root, "swingAmount", 0)));
    settings.setPocketOffsetMs (tandrel::clampGlobalTimingOffsetMs (readInteger (*root, "pocketOffsetMs", 0)));
    settings.setDoubleTimeEnabled (root->getBoolAttribute ("doubleTimeEnabled", false));

    double masterGainDb = 0.0;

    if (root->hasAttribute ("masterGainDb"))
    {
        masterGainDb = readDouble (*root, "masterGainDb", 0.0);
    }
    else
    {
        // Older projects stored a linear master level in percent.
        const auto linear = (float) readDouble (*root, "masterVolumePercent", 100.0) / 100.0f;
        masterGainDb = linear > 0.0f ? std::max (20.0 * std::log10 ((double) linear), (double) ranges::minimumMasterDb)
                                     : (double) ranges::minimumMasterDb;
    }

    setParameterIfDifferent (settings.getMasterGainParameter(),
                             (float) juce::jlimit ((double) ranges::minimumMasterDb, (double) ranges::maximumMasterDb, masterGainDb));

    const auto hiCut = (float) readDouble (*root, "hiCutFrequencyHz", ranges::maximumHiCutHz);
    setParameterIfDifferent (settings.getHiCutParameter(), ranges::clampHiCutHz (hiCut));

    // The program is a label here: the values just read are the state, not the preset's.
    extras.programIndex = juce::jlimit (0, tandrel::numFactoryPresets - 1, readInteger (*root, "currentProgramIndex", 0));

    if (const auto* patternElement = findFirstChild (*root, patternTag))
    {
        tandrel::BeatPattern beats;

        for (auto* beatElement : patternElement->getChildIterator())
            if (hasTag (*beatElement, beatTag) && beats.size() < (size_t) tandrel::maxPatternBeats)
                beats.push_back (tandrel::deserializeBeatPattern (beatElement->getStringAttribute ("slots")));

        // Stored as the document has them: the host has not told us its time signature yet,
        // and fitting now would cut a 12/8 project to four beats. Every read fits it.
        if (! beats.empty())
            extras.pattern = std::move (beats);
    }

    return extras;
}

void StateCodec::restoreCustomSamples (const juce::XmlElement& root)
{
    const auto* samplesElement = findFirstChild (root, customSamplesTag);

    if (samplesElement == nullptr)
    {
        samples.collectRetiredSamples();
        return;
    }

    std::vector<AssetEntry> assets;
    auto& formatManager = samples.getFormatManager();

    for (auto* assetElement : samplesElement->getChildIterator())
    {
        if (! hasTag (*assetElement, assetTag))
            continue;

        const auto text = assetElement->getAllSubText();

        if (! text.containsChar ('.'))
            continue;

        const auto fileName = assetElement->getStringAttribute ("fileName", "Custom Sample.flac");

        if (! isPlausibleAssetEncoding (text, SampleBank::maxEncodedSampleBytes))
        {
            writeStateFailure ("The saved custom sample data is missing or too large.");
            continue;
        }

        juce::MemoryBlock encoded;
        encoded.fromBase64Encoding (text);

        if (encoded.isEmpty() || encoded.getSize() > SampleBank::maxEncodedSampleBytes)
        {
            writeStateFailure ("The saved custom sample data is missing or too large.");
            continue;
        }

        std::unique_ptr<juce::AudioFormatReader> reader;

        for (int i = 0; i < formatManager.getNumKnownFormats() && reader == nullptr; ++i)
        {
            // A reader that opens owns its stream; one that fails leaves it to us.
            auto stream = std::make_unique<juce::MemoryInputStream> (encoded, false);
            reader.reset (formatManager.getKnownFormat (i)->createReaderFor (stream.get(), false));

            if (reader != nullptr)
                stream.release();
        }

        if (reader == nullptr)
        {
            writeStateFailure ("The saved custom sample could not be decoded.");
            continue;
        }

        SamplePointer sample;
        const auto result = SampleBank::createCustomSampleFromReader (std::move (reader), fileName, &encoded, sample);

        if (result.failed())
        {
            writeStateFailure (result.getErrorMessage());
            continue;
        }

        assets.push_back ({ assetElement->getStringAttribute ("id"), std::move (sample) });
    }

    for (auto* roleElement : samplesElement->getChildIterator())
    {
        if (! hasTag (*roleElement, roleTag))
            continue;

        const auto assetId = roleElement->getStringAttribute ("asset");
        const auto entry = std::find_if (assets.begin(), assets.end(),
                                         [&] (const AssetEntry& candidate) { return candidate.id == assetId; });

        if (entry == assets.end())
            continue;

        const auto roleId = roleElement->getStringAttribute ("id");
        const auto role = roleId == "normal" ? SoundRole::normal
                        : roleId == "ghost"  ? SoundRole::ghost
                                             : SoundRole::accent;
        samples.setCustomSample (role, entry->sample);
    }

    samples.collectRetiredSamples();
}

} // namespace tandrel
