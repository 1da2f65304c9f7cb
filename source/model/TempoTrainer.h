#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tandrel
{

/** What a tempo trainer does once it has played its target for a step's bars. */
enum class TrainerEnding
{
    holdTarget,   ///< stays at the target until the player stops
    startOver     ///< goes back to the start tempo and climbs again
};

//==============================================================================
/**
    A practice tempo that changes by a step every few bars, from a start tempo towards a target,
    always at a bar line.

    Bars count from 0, the first bar after the count-in; the count-in (negative bars) plays the
    start tempo. Bars 0 to barsPerStep - 1 play the start tempo, the next barsPerStep bars one step
    nearer the target, and so on; a last step that would pass the target stops on it. The step is
    a size: the trainer climbs when the target lies above the start and falls when it lies below.

    Tempos are quarter notes per minute with at most one decimal, as the transports take them, so
    a climb by 0.1 BPM lands on the same tempos however many steps it has taken.
*/
struct TempoTrainer
{
    static constexpr double minimumBpm = 20.0;
    static constexpr double maximumBpm = 400.0;
    static constexpr double minimumStepBpm = 0.1;
    static constexpr double maximumStepBpm = 100.0;
    static constexpr int minimumBarsPerStep = 1;
    static constexpr int maximumBarsPerStep = 64;

    double startBpm = 80.0;
    double targetBpm = 100.0;
    double stepBpm = 4.0;
    int barsPerStep = 2;
    TrainerEnding ending = TrainerEnding::holdTarget;

    /** The tempo of a bar (0 is the first after the count-in). Only for a valid trainer. */
    double getTempoOfBar (int64_t barIndex) const noexcept;

    /** How many tempos a climb plays, the start and the target included (1 when they are equal). */
    int64_t getNumberOfTempos() const noexcept;

    /** The first bar that plays the target. */
    int64_t getFirstBarAtTarget() const noexcept { return (getNumberOfTempos() - 1) * barsPerStep; }

    /** Why these numbers make no trainer, as one sentence, or nothing when they do. */
    std::optional<std::string> findProblem() const;

    bool isValid() const { return ! findProblem().has_value(); }

    bool operator== (const TempoTrainer& other) const noexcept
    {
        return startBpm == other.startBpm && targetBpm == other.targetBpm && stepBpm == other.stepBpm
            && barsPerStep == other.barsPerStep && ending == other.ending;
    }

    bool operator!= (const TempoTrainer& other) const noexcept { return ! (*this == other); }
};

/** A tempo rounded to the one decimal the transports keep. */
double roundTrainerTempo (double bpm) noexcept;

} // namespace tandrel
