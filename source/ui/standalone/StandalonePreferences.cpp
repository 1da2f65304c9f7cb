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

        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.+-eE"))
            return std::nullopt;

        const auto value = trimmed.getDoubleValue();
        return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
    }

    /** "6/8" as a meter, when it is one the transport plays. */
    std::optional<tandrel::TransportMeter> readMeter (const juce::String& text)
    {
        const auto numerator = text.upToFirstOccurrenceOf ("/", false, false).trim();
        const auto denominator = text.fromFirstOccurrenceOf ("/", false, false).trim();

        if (! numerator.containsOnly ("0123456789") || ! denominator.containsOnly ("0123456789")
            || numerator.isEmpty() || denominator.isEmpty() || numerator.length() > 2 || denominator.length() > 2)
            return std::nullopt;

        const tandrel::TransportMeter meter { numerator.getIntValue(), denominator.getIntValue() };
        return meter.isSupported() ? std::optional<tandrel::TransportMeter> (meter) : std::nullopt;
    }
}

namespace tandrel::ui
{

void StandalonePreferences::restoreTransport (tandrel::StandaloneTransport& transport) const
{
    if (settings == nullptr)
        return;

    const auto tempo = readNumber (settings->getValue (tempoKey));
    transport.setTempo (tempo.value_or (tandrel::StandaloneTransport::defaultBpm));
    transport.setMeter (readMeter (settings->getValue (meterKey)).value_or (tandrel::TransportMeter {}));

    const auto countIn = readNumber (settings->getValue (countInKey));
    const auto wholeCountIn = countIn.has_value() && *countIn == std::floor (*countIn)
                           && *countIn >= 0.0 && *countIn <= tandrel::StandaloneTransport::maximumCountInBars;
    transport.setCountInBars (wholeCountIn ? (int) *countIn : 0);
}

void StandalonePreferences::storeTransport (const tandrel::StandaloneTransport& transport)
{
    if (settings == nullptr)
        return;

    const auto meter = transport.getMeter();
    settings->setValue (tempoKey, juce::String (transport.getTempo(), 1));
    settings->setValue (meterKey, juce::String (meter.numerator) + "/" + juce::String (meter.denominator));
    settings->setValue (countInKey, transport.getCountInBars());
    save();
}

int StandalonePreferences::getScalePercent() const
{
    if (settings == nullptr)
        return defaultEditorScalePercent;

    const auto stored = readNumber (settings->getValue (scaleKey));
    return stored.has_value() ? nearestEditorScalePercent (*stored) : defaultEditorScalePercent;
}

void StandalonePreferences::setScalePercent (int percent)
{
    if (settings == nullptr)
        return;

    settings->setValue (scaleKey, nearestEditorScalePercent ((double) percent));
    save();
}

bool StandalonePreferences::isLargeCountShown() const
{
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
    if (auto* file = dynamic_cast<juce::PropertiesFile*> (settings))
    {
        file->getFile().getParentDirectory().createDirectory();
        file->saveIfNeeded();
    }
}

} // namespace tandrel::ui
