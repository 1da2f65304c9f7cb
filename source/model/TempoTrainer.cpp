/*
 * Works out the tempo each bar plays under a tempo trainer, and checks the trainer's settings.
 * getNumberOfTempos counts the tempos of one climb in tenths of a BPM. getTempoOfBar turns a bar
 * into a number of steps, wraps or clamps it by that count, and moves the start tempo by that many
 * steps, or returns the target on the last one. findProblem checks the ranges and the one-decimal
 * rule, and names the limits through formatBpm.
 */
#include "model/TempoTrainer.h"

#include <algorithm>
#include <cmath>

namespace tandrel
{

namespace
{
std::string formatBpm (double bpm)
{
    const auto tenths = (long long) std::llround (bpm * 10.0);
    auto text = std::to_string (tenths / 10);

    // The decimal is added only when the tenth is not zero, so 20.0 prints as "20" and 0.1 as
    // "0.1".
    if (tenths % 10 != 0)
        text += "." + std::to_string (std::llabs (tenths % 10));

    return text;
}
} // namespace

double roundTrainerTempo (double bpm) noexcept
{
    return std::round (bpm * 10.0) / 10.0;
}

int64_t TempoTrainer::getNumberOfTempos() const noexcept
{
    // Counted in tenths of a BPM, so that a distance that is a whole number of steps is never taken
    // for a hair more (79.9 + 0.1 must not need a second step).
    const auto distance = std::llround (std::abs (targetBpm - startBpm) * 10.0);
    // The step is at least one tenth, so the division below is never by zero.
    const auto step = std::max (1ll, std::llround (stepBpm * 10.0));
    // This is a ceiling division: 80 to 100 by 4 is 200 tenths over 40, which is 5 steps and 6
    // tempos; by 3 it is 229 / 30 = 7 steps, 8 tempos.
    return 1 + (distance + step - 1) / step;
}

double TempoTrainer::getTempoOfBar (int64_t barIndex) const noexcept
{
    if (barIndex <= 0)
        return startBpm;

    const auto tempos = getNumberOfTempos();
    // A barsPerStep of zero is treated as 1 so that it never divides by zero.
    auto stepsTaken = barIndex / std::max (1, barsPerStep);

    // startOver cycles back through the tempos, while holdTarget clamps on the last one.
    if (ending == TrainerEnding::startOver)
        stepsTaken %= tempos;
    else
        stepsTaken = std::min (stepsTaken, tempos - 1);

    // The last step returns the target itself: 80 to 100 by 3 plays 98, then 100 rather than 101.
    if (stepsTaken >= tempos - 1)
        return targetBpm;

    const auto direction = targetBpm >= startBpm ? 1.0 : -1.0;
    // Rounding keeps 80 + 3 × 0.1 on 80.3 instead of a hair off it.
    return roundTrainerTempo (startBpm + direction * (double) stepsTaken * stepBpm);
}

std::optional<std::string> TempoTrainer::findProblem() const
{
    const auto inRange = [] (double value, double low, double high) { return std::isfinite (value) && value >= low && value <= high; };
    // A value counts as one-decimal when it lies within 1e-9 of its rounding to tenths.
    const auto hasOneDecimal = [] (double value) { return std::abs (value - roundTrainerTempo (value)) < 1.0e-9; };
    const auto range = [] (double low, double high) { return formatBpm (low) + " to " + formatBpm (high) + " BPM"; };

    if (! inRange (startBpm, minimumBpm, maximumBpm) || ! hasOneDecimal (startBpm))
        return "The start tempo must be " + range (minimumBpm, maximumBpm) + ", with at most one decimal.";

    if (! inRange (targetBpm, minimumBpm, maximumBpm) || ! hasOneDecimal (targetBpm))
        return "The target tempo must be " + range (minimumBpm, maximumBpm) + ", with at most one decimal.";

    if (! inRange (stepBpm, minimumStepBpm, maximumStepBpm) || ! hasOneDecimal (stepBpm))
        return "The step must be " + range (minimumStepBpm, maximumStepBpm) + ", with at most one decimal.";

    if (barsPerStep < minimumBarsPerStep || barsPerStep > maximumBarsPerStep)
        return "The tempo must change every " + std::to_string (minimumBarsPerStep) + " to "
               + std::to_string (maximumBarsPerStep) + " bars.";

    return std::nullopt;
}

} // namespace tandrel
