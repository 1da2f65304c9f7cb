#pragma once

#include "engine/timing/StandaloneTransport.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tandrel::ui
{

//==============================================================================
/**
    What the Standalone application remembers across launches in its own settings file, apart
    from the plug-in state: the transport's tempo, meter and count-in, its tempo trainer and silent
    bars, and the window size. A
    saved plug-in project never holds them.

    Values are checked on the way in: anything missing, damaged or out of range gives the
    default (120 BPM, 4/4, no count-in, 100 %, the large count shown). Each change is written at once when the set is a
    file, so an application that is killed keeps it.
*/
class StandalonePreferences
{
public:
    /** Reads and writes the given set, which the caller keeps; a null set remembers nothing. */
    explicit StandalonePreferences (juce::PropertySet* settingsToUse) : settings (settingsToUse) {}

    /** Sets the transport's tempo, meter, count-in, trainer and silent bars to the remembered ones. */
    void restoreTransport (tandrel::StandaloneTransport&) const;
    /** Remembers the transport's tempo, meter, count-in, trainer and silent bars. */
    void storeTransport (const tandrel::StandaloneTransport&);

    /** The remembered window size in percent (one of the offered sizes), 100 when none is. */
    int getScalePercent() const;
    void setScalePercent (int percent);

    /** Whether the large bar and beat count shows above the rows: shown unless switched off. */
    bool isLargeCountShown() const;
    void setLargeCountShown (bool shown);

    bool isConnected() const noexcept { return settings != nullptr; }

    static constexpr const char* tempoKey = "transportTempo";
    static constexpr const char* meterKey = "transportMeter";
    static constexpr const char* countInKey = "transportCountInBars";
    static constexpr const char* trainerOnKey = "trainerOn";
    static constexpr const char* trainerStartKey = "trainerStartTempo";
    static constexpr const char* trainerTargetKey = "trainerTargetTempo";
    static constexpr const char* trainerStepKey = "trainerStep";
    static constexpr const char* trainerBarsKey = "trainerBarsPerStep";
    static constexpr const char* trainerEndingKey = "trainerEnding";
    static constexpr const char* silentBarsOnKey = "silentBarsOn";
    static constexpr const char* playedBarsKey = "silentBarsPlayed";
    static constexpr const char* silentBarsKey = "silentBarsSilent";
    static constexpr const char* scaleKey = "windowScalePercent";
    static constexpr const char* largeCountKey = "showLargeCount";

private:
    void save();

    juce::PropertySet* settings = nullptr;
};

} // namespace tandrel::ui
