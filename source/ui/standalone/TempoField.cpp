/*
 * Shows a tempo between minus and plus buttons; it can be dragged vertically, or clicked to type a
 * value. The input handlers never set the shown tempo. Steps, drags and typed values go through
 * request to onChange, and the number changes only when setTempo is called. Typing uses a hidden
 * text editor over the number area: beginTyping shows it, and finishTyping hides it on Return,
 * Escape or focus loss. Disabled, the field shows the trainer's tempo in secondary colour with its
 * own label and tooltip.
 */
#include "ui/standalone/TempoField.h"

#include "ui/style/AppStyle.h"

#include <cmath>

namespace
{
    namespace Palette = AppStyle::Palette;

    /** BPM per pixel of vertical drag; a tenth of it with Shift. */
    constexpr double bpmPerPixel = 0.5;
    // A 20-pixel drag changes the tempo by 10 BPM, or by 1 BPM with Shift.
    constexpr double fineBpmPerPixel = 0.05;
    constexpr float numberTextHeight = 17.0f;
    constexpr float unitTextHeight = AppStyle::smallTextHeight;
}

namespace tandrel::ui
{

TempoField::TempoField()
{
    for (auto* button : { &decreaseButton, &increaseButton })
    {
        button->setColour (juce::TextButton::buttonColourId, Palette::controlBackground);
        button->setColour (juce::TextButton::textColourOffId, Palette::textPrimary);
        // Clicked, never typed into: the space bar stays with the window's start and stop.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    decreaseButton.setTooltip ("Slower by 1 BPM (Shift: 0.1)");
    increaseButton.setTooltip ("Faster by 1 BPM (Shift: 0.1)");
    decreaseButton.onClick = [this] { step (-1, juce::ModifierKeys::currentModifiers.isShiftDown()); };
    increaseButton.onClick = [this] { step (1, juce::ModifierKeys::currentModifiers.isShiftDown()); };

    setTitle ("Tempo");
    setTooltip ("Tempo in quarter notes per minute. Drag up or down (Shift: finely), or click to type.");
    setWantsKeyboardFocus (false);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    typing.setFont (AppStyle::font (numberTextHeight, 0));
    typing.setJustification (juce::Justification::centred);
    // At most 10 characters, digits and either decimal mark.
    typing.setInputRestrictions (10, "0123456789.,");
    typing.setColour (juce::TextEditor::backgroundColourId, Palette::controlBackground);
    typing.setColour (juce::TextEditor::textColourId, Palette::textPrimary);
    typing.setColour (juce::TextEditor::outlineColourId, Palette::borderStrong);
    typing.setColour (juce::TextEditor::focusedOutlineColourId, Palette::borderStrong);
    typing.setColour (juce::TextEditor::highlightColourId, Palette::selectedFill);
    typing.setColour (juce::TextEditor::highlightedTextColourId, Palette::textPrimary);
    typing.setColour (juce::CaretComponent::caretColourId, Palette::textPrimary);
    typing.setWantsKeyboardFocus (false);
    typing.onReturnKey = [this] { finishTyping (true); };
    typing.onEscapeKey = [this] { finishTyping (false); };
    // Losing focus keeps what was typed, like Return.
    typing.onFocusLost = [this] { finishTyping (true); };
    addChildComponent (typing);
}

TempoField::~TempoField() = default;

void TempoField::setTempo (double bpm)
{
    // Repaints only when the value differs.
    if (bpm != tempo)
    {
        tempo = bpm;
        repaint();
    }
}

void TempoField::request (double bpm)
{
    if (onChange != nullptr)
        onChange (bpm);
}

void TempoField::step (int direction, bool fine)
{
    // Whole steps land on whole numbers, so 87.4 + 1 gives 88 and 87.4 − 1 gives 87.
    const auto size = fine ? 0.1 : 1.0;
    // Rounding to thousandths absorbs float error: 87.4 / 0.1 may come out as 873.9999…, which
    // becomes 874, so a fine step up gives 87.5 and not 87.4 again. For 87.43 the steps are 874.3,
    // so up gives 875 (87.5) and down gives 874 (87.4).
    const auto steps = std::round (tempo / size * 1000.0) / 1000.0;
    const auto next = direction > 0 ? std::floor (steps) + 1.0 : std::ceil (steps) - 1.0;
    request (next * size);
}

std::optional<double> TempoField::parseTypedTempo (const juce::String& text)
{
    // "87,5" reads as 87.5.
    const auto trimmed = text.trim().replaceCharacter (',', '.');
    const auto number = trimmed.initialSectionContainingOnly ("0123456789.");

    // Rejects empty text, a lone dot and more than one dot, as in "87.5.1". A leading minus leaves
    // the number empty, so negative input is rejected too.
    if (number.isEmpty() || number == "." || number.indexOf (".") != number.lastIndexOf ("."))
        return std::nullopt;

    const auto rest = trimmed.substring (number.length()).trim();

    // Only "bpm" in any case may follow the number: "120 BPM" gives 120, and "120x" gives nothing.
    if (rest.isNotEmpty() && ! rest.equalsIgnoreCase ("bpm"))
        return std::nullopt;

    return number.getDoubleValue();
}

//==============================================================================
juce::Rectangle<int> TempoField::getNumberArea() const
{
    // The number sits between the two buttons, which take buttonWidth each.
    return getLocalBounds().withTrimmedLeft (buttonWidth).withTrimmedRight (buttonWidth);
}

void TempoField::resized()
{
    auto area = getLocalBounds();
    decreaseButton.setBounds (area.removeFromLeft (buttonWidth));
    increaseButton.setBounds (area.removeFromRight (buttonWidth));

    typing.setBounds (getNumberArea().reduced (2, 4));
}

void TempoField::paint (juce::Graphics& g)
{
    const auto area = getNumberArea().toFloat();
    g.setColour (Palette::controlBackground);
    g.fillRect (area.reduced (0.0f, 0.5f));
    g.setColour (Palette::borderSubtle);
    g.drawRect (area, 1.0f);

    // While typing, the editor covers the number, so only the box is drawn.
    if (isTyping())
        return;

    auto text = area.reduced (4.0f, 2.0f);
    const auto unitArea = text.removeFromBottom (unitTextHeight + 1.0f);
    // Disabled, it shows what something else (the trainer) plays.
    const auto editable = isEnabled();
    // One decimal is shown, so 87.43 reads "87.4".
    UiHelpers::drawText (g, juce::String (tempo, 1), text,
                         { numberTextHeight, editable ? Palette::textPrimary : Palette::textSecondary, juce::Justification::centred, 0 }, 1);
    UiHelpers::drawText (g, editable ? "BPM" : "BPM " + juce::String::charToString ((juce::juce_wchar) 0x00B7) + " TRAINER", unitArea,
                         { unitTextHeight, Palette::textSecondary, juce::Justification::centred, 0 }, 1);
}

//==============================================================================
void TempoField::mouseDown (const juce::MouseEvent&)
{
    tempoAtDragStart = tempo;
    dragged = false;
}

void TempoField::mouseDrag (const juce::MouseEvent& event)
{
    // Screen Y grows downward, so the distance is negated to make an upward drag positive.
    const auto pixels = -event.getDistanceFromDragStartY();

    // A 2-pixel dead zone keeps a plain click from counting as a drag; once past it, every move
    // counts.
    if (! dragged && std::abs (pixels) < 2)
        return;

    dragged = true;
    const auto perPixel = event.mods.isShiftDown() ? fineBpmPerPixel : bpmPerPixel;
    // Measured from the tempo at the press, not the last request, and rounded to 0.1: 7 pixels up
    // from 120 gives 123.5, and 6 pixels with Shift gives 120.3.
    request (std::round ((tempoAtDragStart + pixels * perPixel) * 10.0) / 10.0);
}

void TempoField::enablementChanged()
{
    setTooltip (isEnabled() ? "Tempo in quarter notes per minute. Drag up or down (Shift: finely), or click to type."
                            : "The tempo the trainer plays now; switch the trainer off to set the tempo yourself.");
    repaint();
}

void TempoField::mouseUp (const juce::MouseEvent& event)
{
    // A click with no drag opens typing only over the number; a drag never does.
    if (! dragged && getNumberArea().contains (event.getPosition()))
        beginTyping();
}

juce::TextEditor& TempoField::beginTyping()
{
    if (! isTyping())
    {
        typing.setText (juce::String (tempo, 1), false);
        typing.setWantsKeyboardFocus (true);
        typing.setVisible (true);
        typing.selectAll();

        // Focus can only be taken while the field is on screen.
        if (isShowing())
            typing.grabKeyboardFocus();

        repaint();
    }

    return typing;
}

void TempoField::finishTyping (bool take)
{
    // Makes the focus-loss callback, which the hiding below triggers, a no-op.
    if (! isTyping())
        return;

    // Hidden first: hiding moves the focus away, which calls back here.
    typing.setVisible (false);
    typing.setWantsKeyboardFocus (false);
    repaint();

    // Unreadable text is dropped, and the old tempo stays shown.
    if (take)
        if (const auto typed = parseTypedTempo (typing.getText()))
            request (*typed);

    // Called after every finish, whether it was accepted, cancelled or rejected.
    if (onEditingFinished != nullptr)
        onEditingFinished();
}

} // namespace tandrel::ui
