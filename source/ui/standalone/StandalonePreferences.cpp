/*
 * Stores the Standalone's transport, scale and large-count choices as text in a PropertySet. Each
 * value read back is checked and replaced by a default when it is missing or damaged. With no
 * settings, reads give defaults and writes do nothing. Each write ends in save(), which writes to
 * disk only when the set is a PropertiesFile.
 */
#include "ui/standalone/StandalonePreferences.h"

#include "ui/style/EditorScale.h"

#include <cmath>
#include <optional>

namespace
{
    /** The number a stored text holds, when it is a plain number and nothing else. */
    std::optional<double> readNumber (const juce::String& text)
    {
        const auto trimmed = text.trim();

        // Refuses text such as "120bpm", which getDoubleValue would otherwise read as 120.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
            return std::nullopt;

        const auto value = trimmed.getDoubleValue();
        // Values that are not finite are rejected.
        return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
    }

    /** "6/8" as a meter, when it is one the transport plays. */
    std::optional<tandrel::TransportMeter> readMeter (const juce::String& text)
    {
        // "6/8" splits into "6" and "8". Text with no slash keeps all of it as the numerator and
        // gets an empty denominator, so it is refused.
        const auto numerator = text.upToFirstOccurrenceOf ("/", false, false).trim();
        const auto denominator = text.fromFirstOccurrenceOf ("/", false, false).trim();

        // Two digits at most keeps getIntValue well within int range.
        if (! numerator.containsOnly ("0123456789") || ! denominator.containsOnly ("0123456789")
            || numerator.isEmpty() || denominator.isEmpty() || numerator.length() > 2 || denominator.length() > 2)
            return std::nullopt;

        const tandrel::TransportMeter meter { numerator.getIntValue(), denominator.getIntValue() };
        return meter.isSupported() ? std::optional<tandrel::TransportMeter> (meter) : std::nullopt;
    }

    /** A stored number inside a range, or the fallback. */
    double readInRange (const juce::PropertySet& settings, const char* key, double lowest, double highest, double fallback)
    {
        const auto value = readNumber (settings.getValue (key));
        // An unreadable value, or one outside the range, gives the fallback. The ends of the range
        // are allowed.
        return value.has_value() && *value >= lowest && *value <= highest ? *value : fallback;
    }

    /** A stored whole number inside a range, or the fallback. */
    int readWholeInRange (const juce::PropertySet& settings, const char* key, int lowest, int highest, int fallback)
    {
        const auto value = readNumber (settings.getValue (key));
        // Also refuses fractions. For example, "2.5" fails the floor check and gives the fallback.
        return value.has_value() && *value == std::floor (*value) && *value >= lowest && *value <= highest ? (int) *value : fallback;
    }

    bool readSwitch (const juce::PropertySet& settings, const char* key)
    {
        // Only "1" means on, which is what storeTransport writes.
        return settings.getValue (key).trim() == "1";
    }
}

namespace tandrel::ui
{

void StandalonePreferences::restoreTransport (tandrel::StandaloneTransport& transport) const
{
    if (settings == nullptr)
        return;

    const auto tempo = readNumber (settings->getValue (tempoKey));
    // Any finite number is passed on as the tempo; only missing or unreadable text falls back to
    // the default.
    transport.setTempo (tempo.value_or (tandrel::StandaloneTransport::defaultBpm));
    transport.setMeter (readMeter (settings->getValue (meterKey)).value_or (tandrel::TransportMeter {}));

    const auto countIn = readNumber (settings->getValue (countInKey));
    // A whole number from 0 to the maximum. Anything else gives 0 count-in bars.
    const auto wholeCountIn = countIn.has_value() && *countIn == std::floor (*countIn)
                           && *countIn >= 0.0 && *countIn <= tandrel::StandaloneTransport::maximumCountInBars;
    transport.setCountInBars (wholeCountIn ? (int) *countIn : 0);

    // A trainer whose numbers were damaged comes back with the default's; the transport rounds the tempos.
    const tandrel::TempoTrainer defaults;
    tandrel::TempoTrainer trainer;
    trainer.startBpm = readInRange (*settings, trainerStartKey, tandrel::TempoTrainer::minimumBpm, tandrel::TempoTrainer::maximumBpm, defaults.startBpm);
    trainer.targetBpm = readInRange (*settings, trainerTargetKey, tandrel::TempoTrainer::minimumBpm, tandrel::TempoTrainer::maximumBpm, defaults.targetBpm);
    trainer.stepBpm = readInRange (*settings, trainerStepKey, tandrel::TempoTrainer::minimumStepBpm, tandrel::TempoTrainer::maximumStepBpm, defaults.stepBpm);
    trainer.barsPerStep = readWholeInRange (*settings, trainerBarsKey, tandrel::TempoTrainer::minimumBarsPerStep,
                                            tandrel::TempoTrainer::maximumBarsPerStep, defaults.barsPerStep);
    // Any text but "startOver" means holding the target.
    trainer.ending = settings->getValue (trainerEndingKey) == "startOver" ? tandrel::TrainerEnding::startOver : tandrel::TrainerEnding::holdTarget;
    transport.setTrainer (readSwitch (*settings, trainerOnKey), trainer);

    const tandrel::SilentBars defaultCycle;
    // The values are given in the struct's order: played bars, then silent bars.
    const tandrel::SilentBars cycle { readWholeInRange (*settings, playedBarsKey, tandrel::SilentBars::minimumBars, tandrel::SilentBars::maximumBars, defaultCycle.playedBars),
                                      readWholeInRange (*settings, silentBarsKey, tandrel::SilentBars::minimumBars, tandrel::SilentBars::maximumBars, defaultCycle.silentBars) };
    transport.setSilentBars (readSwitch (*settings, silentBarsOnKey), cycle);
}

void StandalonePreferences::storeTransport (const tandrel::StandaloneTransport& transport)
{
    if (settings == nullptr)
        return;

    const auto meter = transport.getMeter();
    // Tempos are kept to one decimal. For example, 87.5 is stored as "87.5", which readNumber
    // reads back as 87.5.
    settings->setValue (tempoKey, juce::String (transport.getTempo(), 1));
    settings->setValue (meterKey, juce::String (meter.numerator) + "/" + juce::String (meter.denominator));
    settings->setValue (countInKey, transport.getCountInBars());

    const auto trainer = transport.getTrainer();
    settings->setValue (trainerOnKey, transport.isTrainerOn() ? 1 : 0);
    settings->setValue (trainerStartKey, juce::String (trainer.startBpm, 1));
    settings->setValue (trainerTargetKey, juce::String (trainer.targetBpm, 1));
    settings->setValue (trainerStepKey, juce::String (trainer.stepBpm, 1));
    settings->setValue (trainerBarsKey, trainer.barsPerStep);
    settings->setValue (trainerEndingKey, trainer.ending == tandrel::TrainerEnding::startOver ? "startOver" : "holdTarget");

    const auto cycle = transport.getSilentBars();
    settings->setValue (silentBarsOnKey, transport.areSilentBarsOn() ? 1 : 0);
    settings->setValue (playedBarsKey, cycle.playedBars);
    settings->setValue (silentBarsKey, cycle.silentBars);
    // Saved once, after every value is set.
    save();
}

int StandalonePreferences::getScalePercent() const
{
    if (settings == nullptr)
        return defaultEditorScalePercent;

    const auto stored = readNumber (settings->getValue (scaleKey));
    // A stored number goes through nearestEditorScalePercent; anything unreadable gives the
    // default.
    return stored.has_value() ? nearestEditorScalePercent (*stored) : defaultEditorScalePercent;
}

void StandalonePreferences::setScalePercent (int percent)
{
    if (settings == nullptr)
        return;

    // Stored the same way it is read back, through nearestEditorScalePercent.
    settings->setValue (scaleKey, nearestEditorScalePercent ((double) percent));
    save();
}

bool StandalonePreferences::isLargeCountShown() const
{
    // With no settings, or no stored value, the large count shows.
    return settings == nullptr || settings->getBoolValue (largeCountKey, true);
}

void StandalonePreferences::setLargeCountShown (bool shown)
{
    if (settings == nullptr)
        return;

    settings->setValue (largeCountKey, shown);
    save();
}

void StandalonePreferences::save()
{
    // Only a PropertiesFile has a file to write; any other PropertySet keeps the values only in
    // memory.
    if (auto* file = dynamic_cast<juce::PropertiesFile*> (settings))
    {
        // The folder is created first, since it may not exist yet when the first save happens.
        file->getFile().getParentDirectory().createDirectory();
        file->saveIfNeeded();
    }
}

} // namespace tandrel::ui
