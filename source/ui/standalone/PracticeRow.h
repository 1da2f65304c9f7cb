#pragma once

#include "engine/timing/StandaloneTransport.h"
#include "ui/standalone/PracticeNumber.h"
#include "ui/standalone/PracticeSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tandrel::ui
{

//==============================================================================
/**
    The Standalone's practice tools, one row of the transport strip: the tempo trainer (on or off, its
    start and target tempo, its step, every how many bars, and whether it starts over at the target)
    and silent bars (on or off, played bars, silent bars). What the user sets goes to the transport at
    once, which takes it at the next bar line; the numbers can only take values the tools play.
*/
class PracticeRow : public juce::Component
{
public:
    explicit PracticeRow (tandrel::StandaloneTransport&);

    /** Called whenever the user changes something, after the transport has it. */
    std::function<void()> onChange;

    /** Shows what the transport holds now. */
    void refreshFromTransport();

    PracticeSwitch& getTrainerSwitch() noexcept       { return trainerSwitch; }
    PracticeNumber& getStartTempo() noexcept          { return startTempo; }
    PracticeNumber& getTargetTempo() noexcept         { return targetTempo; }
    PracticeNumber& getStep() noexcept                { return step; }
    PracticeNumber& getBarsPerStep() noexcept         { return barsPerStep; }
    PracticeSwitch& getStartOverSwitch() noexcept     { return startOverSwitch; }
    PracticeSwitch& getSilentBarsSwitch() noexcept    { return silentSwitch; }
    PracticeNumber& getPlayedBars() noexcept          { return playedBars; }
    PracticeNumber& getSilentBars() noexcept          { return silentBars; }

    /** Height of the row at 1x. */
    static constexpr int height = 26;

    void resized() override;

private:
    void changeTrainer (const std::function<void (tandrel::TempoTrainer&)>& change, std::optional<bool> on = std::nullopt);
    void changeSilentBars (const std::function<void (tandrel::SilentBars&)>& change, std::optional<bool> on = std::nullopt);
    void changed();

    tandrel::StandaloneTransport& transport;

    PracticeSwitch trainerSwitch;
    PracticeNumber startTempo;
    juce::Label toLabel { {}, "to" };
    PracticeNumber targetTempo;
    juce::Label byLabel { {}, "by" };
    PracticeNumber step;
    juce::Label everyLabel { {}, "every" };
    PracticeNumber barsPerStep;
    juce::Label barsLabel { {}, "bars" };
    PracticeSwitch startOverSwitch;
    PracticeSwitch silentSwitch;
    PracticeNumber playedBars;
    juce::Label ratioLabel { {}, ":" };
    PracticeNumber silentBars;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PracticeRow)
};

} // namespace tandrel::ui
