/*
 * Makes one pattern editor click target reachable by keyboard and screen reader. The button keeps
 * its own copy of the target and reads the live pattern through the read callback whenever it
 * needs slot data. It hands every press back through perform and never changes the pattern itself.
 */
#include "ui/pattern/PatternTargetButton.h"

namespace tandrel::ui
{

namespace
{
    juce::String soundName (tandrel::SubdivisionSound sound)
    {
        switch (sound)
        {
            case tandrel::SubdivisionSound::accent: return "Accent";
            case tandrel::SubdivisionSound::normal:  return "Normal";
            case tandrel::SubdivisionSound::ghost:   return "Ghost";
            case tandrel::SubdivisionSound::off:    break;
        }

        // Off, and any value outside the switch, read as "Off".
        return "Off";
    }

    bool isSlot (const PatternHitTarget& target) noexcept
    {
        return target.action == (int) PatternAction::cycleSlot;
    }
}

PatternTargetButton::PatternTargetButton (std::function<void (const PatternHitTarget&)> performTarget,
                                          std::function<tandrel::BeatPattern()> readPattern)
    : SwitchControl ({}, Kind::button), perform (std::move (performTarget)), read (std::move (readPattern))
{
    // Clicks pass through this overlay and its children to the editor drawn beneath.
    setInterceptsMouseClicks (false, false);
}

juce::String PatternTargetButton::describe (const PatternHitTarget& target, const tandrel::BeatPattern& pattern)
{
    const auto beat = "Beat " + juce::String (target.beatIndex + 1);

    switch ((PatternAction) target.action)
    {
        case PatternAction::cycleSlot:
        {
            // Example: beatIndex 1, slotIndex 0, and a beat of three slots gives "Beat 2, slot 1
            // of 3". A beat index outside the pattern counts as zero slots.
            const auto slots = target.beatIndex >= 0 && target.beatIndex < (int) pattern.size()
                                   ? (int) pattern[(size_t) target.beatIndex].size() : 0;
            return beat + ", slot " + juce::String (target.slotIndex + 1) + " of " + juce::String (slots);
        }
        case PatternAction::addSlot:    return beat + ", add a slot";
        case PatternAction::removeSlot: return beat + ", remove a slot";
        case PatternAction::resetBeat:  return beat + ", reset";
        case PatternAction::copyBeat:   return beat + ", copy";
        case PatternAction::pasteBeat:  break;
    }

    // pasteBeat and any number outside the enum end here.
    return beat + ", paste";
}

void PatternTargetButton::setTarget (const PatternHitTarget& newTarget)
{
    target = newTarget;
    // The title comes from the pattern at this moment, so it changes only with another setTarget.
    setTitle (describe (target, read()));
    setBounds (target.bounds.getSmallestIntegerContainer());
}

bool PatternTargetButton::standsFor (const PatternHitTarget& other) const noexcept
{
    // Bounds are ignored, so a target that moved but kept its action, beat and slot still matches.
    return other.action == target.action && other.beatIndex == target.beatIndex && other.slotIndex == target.slotIndex;
}

juce::String PatternTargetButton::getStateText() const
{
    if (! isSlot (target))
        return {};

    // Reading the pattern afresh on each call lets the state follow slot cycling without a new
    // setTarget.
    const auto pattern = read();

    if (target.beatIndex < 0 || target.beatIndex >= (int) pattern.size())
        return {};

    const auto& slots = pattern[(size_t) target.beatIndex];
    return target.slotIndex >= 0 && target.slotIndex < (int) slots.size() ? soundName (slots[(size_t) target.slotIndex])
                                                                          : juce::String();
}

juce::StringArray PatternTargetButton::getStateNames() const
{
    if (! isSlot (target))
        return {};

    return { "Accent", "Normal", "Ghost", "Off" };
}

bool PatternTargetButton::performPress (bool)
{
    if (perform == nullptr)
        return false;

    // The editor may rebuild its buttons after the press: work on a copy of the target.
    const auto pressed = target;
    perform (pressed);
    return true;
}

} // namespace tandrel::ui
