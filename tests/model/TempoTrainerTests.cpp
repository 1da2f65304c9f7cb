/*
 * Checks the tempo trainer model in three ways. A parameterised suite compares getTempoOfBar with
 * the expected tempo of each bar, starting from the count-in. One test checks how many tempos a
 * trainer has and the first bar at its target. A table checks the message findProblem gives for
 * each number that is out of range.
 */
#include "model/TempoTrainer.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
using tandrel::TempoTrainer;
using tandrel::TrainerEnding;

// The ending defaults to holdTarget, so only the cases that pass startOver go back to the start
// tempo after reaching the target.
TempoTrainer makeTrainer (double start, double target, double step, int bars, TrainerEnding ending = TrainerEnding::holdTarget)
{
    TempoTrainer trainer;
    trainer.startBpm = start;
    trainer.targetBpm = target;
    trainer.stepBpm = step;
    trainer.barsPerStep = bars;
    trainer.ending = ending;
    return trainer;
}

struct TrainerCase
{
    const char* name;
    TempoTrainer trainer;
    std::vector<double> tempoOfBars;   // from bar -1 (the count-in) on
};

class TempoOfEachBar : public testing::TestWithParam<TrainerCase> {};

TEST_P (TempoOfEachBar, changesAtTheRightBarsAndLandsOnTheTarget)
{
    const auto& param = GetParam();

    // Element i holds the tempo of bar i - 1, so element 0 is the count-in, which already plays
    // the start tempo.
    for (size_t i = 0; i < param.tempoOfBars.size(); ++i)
        EXPECT_DOUBLE_EQ (param.trainer.getTempoOfBar ((int64_t) i - 1), param.tempoOfBars[i]) << "bar index " << (int) i - 1;
}

// In climbsAndHolds, 80 to 100 by 4 every 2 bars keeps 80 for bars 0 and 1 and reaches 100 at bar
// 10. In lastStepStopsOnTheTarget, the last step is a short one from 88 to 90. In startOver, the
// tempo drops back to 80 at bar 6 after two bars at 88.
INSTANTIATE_TEST_SUITE_P (Trainers, TempoOfEachBar,
    testing::Values (
        TrainerCase { "climbsAndHolds", makeTrainer (80, 100, 4, 2),
                      { 80, 80, 80, 84, 84, 88, 88, 92, 92, 96, 96, 100, 100, 100, 100 } },
        TrainerCase { "lastStepStopsOnTheTarget", makeTrainer (80, 90, 4, 1), { 80, 80, 84, 88, 90, 90 } },
        TrainerCase { "falls", makeTrainer (120, 110, 5, 1), { 120, 120, 115, 110, 110 } },
        TrainerCase { "startsOver", makeTrainer (80, 88, 4, 2, TrainerEnding::startOver),
                      { 80, 80, 80, 84, 84, 88, 88, 80, 80, 84 } },
        TrainerCase { "tenthsStayExact", makeTrainer (79.9, 80.2, 0.1, 1), { 79.9, 79.9, 80.0, 80.1, 80.2, 80.2 } },
        TrainerCase { "equalTemposHold", makeTrainer (96, 96, 2, 3, TrainerEnding::startOver), { 96, 96, 96, 96, 96 } }),
    [] (const testing::TestParamInfo<TrainerCase>& param) { return std::string (param.param.name); });

TEST (TempoTrainer, countsItsTemposAndTheFirstBarAtTheTarget)
{
    // From 80 to 100 by 4 the tempos are 80, 84, 88, 92, 96 and 100, six in all; at 2 bars each,
    // the sixth starts at bar 5 × 2 = 10.
    EXPECT_EQ (makeTrainer (80, 100, 4, 2).getNumberOfTempos(), 6);
    EXPECT_EQ (makeTrainer (80, 100, 4, 2).getFirstBarAtTarget(), 10);
    EXPECT_EQ (makeTrainer (79.9, 80.2, 0.1, 3).getNumberOfTempos(), 4);
    EXPECT_EQ (makeTrainer (80, 90, 4, 1).getFirstBarAtTarget(), 3);
    EXPECT_EQ (makeTrainer (96, 96, 2, 3).getNumberOfTempos(), 1);
}

struct ProblemCase
{
    TempoTrainer trainer;
    const char* problem;   // empty for a valid trainer
};

TEST (TempoTrainer, namesTheFirstNumberOutOfRange)
{
    // Both ends of each range are accepted, as the second case shows. 80.25 fails for its second
    // decimal, and NaN fails the start range.
    const ProblemCase cases[] = {
        { makeTrainer (80, 100, 4, 2), "" },
        { makeTrainer (20, 400, 100, 64), "" },
        { makeTrainer (19.9, 100, 4, 2), "The start tempo must be 20 to 400 BPM, with at most one decimal." },
        { makeTrainer (80.25, 100, 4, 2), "The start tempo must be 20 to 400 BPM, with at most one decimal." },
        { makeTrainer (80, 400.1, 4, 2), "The target tempo must be 20 to 400 BPM, with at most one decimal." },
        { makeTrainer (80, 100, 0, 2), "The step must be 0.1 to 100 BPM, with at most one decimal." },
        { makeTrainer (80, 100, -4, 2), "The step must be 0.1 to 100 BPM, with at most one decimal." },
        { makeTrainer (80, 100, 4, 0), "The tempo must change every 1 to 64 bars." },
        { makeTrainer (80, 100, 4, 65), "The tempo must change every 1 to 64 bars." },
        { makeTrainer (std::numeric_limits<double>::quiet_NaN(), 100, 4, 2),
          "The start tempo must be 20 to 400 BPM, with at most one decimal." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.trainer.findProblem().value_or (""), std::string (c.problem))
            << c.trainer.startBpm << " → " << c.trainer.targetBpm << " by " << c.trainer.stepBpm << " every " << c.trainer.barsPerStep;
}

} // namespace
