/*
 * Lays out the practice tools as one row and binds each switch and number to the transport through
 * read and write lambdas. Every write goes through changeTrainer or changeSilentBars. These copy
 * the transport's current settings, apply the one change and hand the whole struct back with an
 * on-state. changed() then calls refreshFromTransport, which re-dims and repaints the controls,
 * and fires onChange. resized places the trainer's controls from the left edge and the silent
 * bars' controls from the right edge.
 */
#include "ui/standalone/PracticeRow.h"

#include "ui/style/AppStyle.h"

namespace
{
    namespace Palette = AppStyle::Palette;
    using tandrel::SilentBars;
    using tandrel::TempoTrainer;

    // Tempos move by whole BPM, and by tenths with Shift or the fine keys. Their default is 80.
    constexpr tandrel::ui::PracticeNumber::Range tempoRange { (float) TempoTrainer::minimumBpm, (float) TempoTrainer::maximumBpm, 1.0f, 0.1f, 80.0f };
    constexpr tandrel::ui::PracticeNumber::Range stepRange { (float) TempoTrainer::minimumStepBpm, (float) TempoTrainer::maximumStepBpm, 1.0f, 0.1f, 4.0f };
    // Bars per step take only whole numbers, because the normal step and the fine step are both 1.
    constexpr tandrel::ui::PracticeNumber::Range barsPerStepRange { (float) TempoTrainer::minimumBarsPerStep, (float) TempoTrainer::maximumBarsPerStep, 1.0f, 1.0f, 2.0f };
    // Played bars and silent bars share this range.
    constexpr tandrel::ui::PracticeNumber::Range cycleRange { (float) SilentBars::minimumBars, (float) SilentBars::maximumBars, 1.0f, 1.0f, 4.0f };

    void styleWord (juce::Label& label)
    {
        label.setFont (AppStyle::font (AppStyle::smallTextHeight + 1.0f, 0));
        label.setColour (juce::Label::textColourId, Palette::textSecondary);
        label.setJustificationType (juce::Justification::centred);
        label.setBorderSize ({});
        // The words pass mouse clicks through to whatever lies under them, so they never take a
        // press themselves.
        label.setInterceptsMouseClicks (false, false);
    }
}

namespace tandrel::ui
{

PracticeRow::PracticeRow (tandrel::StandaloneTransport& transportToControl)
    : transport (transportToControl),
      trainerSwitch ("Tempo trainer", "Trainer", [this] { return transport.isTrainerOn(); },
                     [this] (bool on) { changeTrainer ([] (TempoTrainer&) {}, on); }),
      startTempo ("Trainer start tempo", tempoRange, [this] { return (float) transport.getTrainer().startBpm; },
                  [this] (float bpm) { changeTrainer ([bpm] (TempoTrainer& t) { t.startBpm = bpm; }); }),
      targetTempo ("Trainer target tempo", { tempoRange.lowest, tempoRange.highest, 1.0f, 0.1f, 100.0f },
                   [this] { return (float) transport.getTrainer().targetBpm; },
                   [this] (float bpm) { changeTrainer ([bpm] (TempoTrainer& t) { t.targetBpm = bpm; }); }),
      step ("Trainer step in BPM", stepRange, [this] { return (float) transport.getTrainer().stepBpm; },
            [this] (float bpm) { changeTrainer ([bpm] (TempoTrainer& t) { t.stepBpm = bpm; }); }),
      barsPerStep ("Trainer bars per step", barsPerStepRange, [this] { return (float) transport.getTrainer().barsPerStep; },
                   [this] (float bars) { changeTrainer ([bars] (TempoTrainer& t) { t.barsPerStep = juce::roundToInt (bars); }); }),
      startOverSwitch ("Trainer starts over at the target", "Start over",
                       [this] { return transport.getTrainer().ending == TrainerEnding::startOver; },
                       [this] (bool over) { changeTrainer ([over] (TempoTrainer& t) { t.ending = over ? TrainerEnding::startOver : TrainerEnding::holdTarget; }); }),
      silentSwitch ("Silent bars", "Silent bars", [this] { return transport.areSilentBarsOn(); },
                    [this] (bool on) { changeSilentBars ([] (SilentBars&) {}, on); }),
      playedBars ("Played bars", cycleRange, [this] { return (float) transport.getSilentBars().playedBars; },
                  [this] (float bars) { changeSilentBars ([bars] (SilentBars& s) { s.playedBars = juce::roundToInt (bars); }); }),
      silentBars ("Silent bars after them", cycleRange, [this] { return (float) transport.getSilentBars().silentBars; },
                  [this] (float bars) { changeSilentBars ([bars] (SilentBars& s) { s.silentBars = juce::roundToInt (bars); }); })
{
    trainerSwitch.setTooltip ("Tempo trainer: from the start tempo to the target by a step every few bars, changed at bar lines");
    startTempo.setTooltip ("The trainer's start tempo, in BPM (the count-in plays it)");
    targetTempo.setTooltip ("The trainer's target tempo, in BPM");
    step.setTooltip ("How many BPM each step moves towards the target");
    barsPerStep.setTooltip ("How many bars each tempo plays");
    startOverSwitch.setTooltip ("At the target: start over from the start tempo (off: hold the target)");
    silentSwitch.setTooltip ("Silent bars: play some bars, then keep time through some silent ones, over and over");
    playedBars.setTooltip ("Bars played before the silent ones");
    silentBars.setTooltip ("Silent bars after the played ones");

    for (auto* label : { &toLabel, &byLabel, &everyLabel, &barsLabel, &ratioLabel })
        styleWord (*label);

    // The words are added as children too, so they show and receive bounds in resized.
    for (auto* child : std::initializer_list<juce::Component*> { &trainerSwitch, &startTempo, &toLabel, &targetTempo, &byLabel, &step,
                                                                 &everyLabel, &barsPerStep, &barsLabel, &startOverSwitch, &silentSwitch,
                                                                 &playedBars, &ratioLabel, &silentBars })
        addAndMakeVisible (child);

    // The row's name for accessibility.
    setTitle ("Practice");
}

void PracticeRow::changeTrainer (const std::function<void (TempoTrainer&)>& change, std::optional<bool> on)
{
    // Works on a copy of the whole trainer, so changing one field leaves the others as the
    // transport had them.
    auto trainer = transport.getTrainer();
    change (trainer);
    // With no on-state given, the trainer stays on or off as it was.
    transport.setTrainer (on.value_or (transport.isTrainerOn()), trainer);
    // Called only after the transport holds the change, so the refresh and onChange see the new
    // state.
    changed();
}

void PracticeRow::changeSilentBars (const std::function<void (SilentBars&)>& change, std::optional<bool> on)
{
    auto bars = transport.getSilentBars();
    change (bars);
    // Same pattern as the trainer: copy, change one field, then write back with the given or
    // current on-state.
    transport.setSilentBars (on.value_or (transport.areSilentBarsOn()), bars);
    changed();
}

void PracticeRow::changed()
{
    // Refreshes first so the controls already show the new state when the owner is notified.
    refreshFromTransport();

    if (onChange != nullptr)
        onChange();
}

void PracticeRow::refreshFromTransport()
{
    // The trainer's numbers stay at hand while it is off, dimmed; so do the silent bars'.
    const auto trainerOn = transport.isTrainerOn();
    const auto silentOn = transport.areSilentBarsOn();

    // Numbers are dimmed to 0.6 alpha while their tool is off, but they stay enabled and can still
    // be edited.
    for (auto* number : { &startTempo, &targetTempo, &step, &barsPerStep })
        number->setAlpha (trainerOn ? 1.0f : 0.6f);

    startOverSwitch.setAlpha (trainerOn ? 1.0f : 0.6f);

    for (auto* number : { &playedBars, &silentBars })
        number->setAlpha (silentOn ? 1.0f : 0.6f);

    // The controls read their state from the transport when they paint, so a repaint is all they
    // need to show it.
    for (auto* component : std::initializer_list<juce::Component*> { &trainerSwitch, &startTempo, &targetTempo, &step, &barsPerStep,
                                                                     &startOverSwitch, &silentSwitch, &playedBars, &silentBars })
        component->repaint();
}

void PracticeRow::resized()
{
    auto area = getLocalBounds();
    // Takes a width from the left edge of what remains, then drops the gap that follows.
    const auto place = [&area] (juce::Component& component, int width, int gapAfter)
    {
        component.setBounds (area.removeFromLeft (width));
        area.removeFromLeft (gapAfter);
    };

    // The trainer's controls need 472 pixels in all. If the row is narrower, removeFromLeft gives
    // the later ones only what is left, down to zero width.
    place (trainerSwitch, 76, 8);
    place (startTempo, 50, 0);
    place (toLabel, 20, 0);
    place (targetTempo, 50, 4);
    place (byLabel, 20, 4);
    place (step, 44, 4);
    place (everyLabel, 36, 4);
    place (barsPerStep, 34, 4);
    place (barsLabel, 30, 8);
    place (startOverSwitch, 76, 0);

    // Silent bars flush with the strip's right edge.
    silentBars.setBounds (area.removeFromRight (34));
    ratioLabel.setBounds (area.removeFromRight (12));
    playedBars.setBounds (area.removeFromRight (34));
    area.removeFromRight (8);
    // The switch takes what remains, up to 90 pixels, so it shrinks rather than overlap the
    // trainer's controls.
    silentSwitch.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 90)));
}

} // namespace tandrel::ui
