#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tandrel::ui
{

//==============================================================================
/**
    The Standalone's tempo control: the tempo in BPM between a − and a + button. The buttons step
    by 1 BPM, or by 0.1 with Shift held; dragging the number up or down moves it (finely with
    Shift); a click on the number opens it for typing (Return takes it, Escape leaves it).

    The field holds a value for display; onChange hands every new tempo to its owner, which
    decides what it becomes (clamped, rounded to tenths) and shows it back with setTempo.
*/
class TempoField : public juce::Component,
                   public juce::SettableTooltipClient
{
public:
    TempoField();
    ~TempoField() override;

    /** Shows a tempo without telling anyone. */
    void setTempo (double bpm);
    double getTempo() const noexcept { return tempo; }

    /** Called with every tempo the user asks for. */
    std::function<void (double bpm)> onChange;
    /** Called when typing ends, taken or not: the keys go back to the window. */
    std::function<void()> onEditingFinished;

    /** The buttons' step: 1 BPM, or 0.1 when fine. */
    void step (int direction, bool fine);

    /** Opens the number for typing; returns the editor that receives the keys. */
    juce::TextEditor& beginTyping();
    bool isTyping() const noexcept { return typing.isVisible(); }

    /** What a typed text asks for: a number in it (the unit may follow), or nothing. */
    static std::optional<double> parseTypedTempo (const juce::String& text);

    juce::TextButton& getDecreaseButton() noexcept { return decreaseButton; }
    juce::TextButton& getIncreaseButton() noexcept { return increaseButton; }
    juce::Rectangle<int> getNumberArea() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;

    static constexpr int buttonWidth = 28;

private:
    void finishTyping (bool take);
    void request (double bpm);

    double tempo = 120.0;
    double tempoAtDragStart = 120.0;
    bool dragged = false;
    juce::TextButton decreaseButton { juce::String::fromUTF8 ("\xe2\x88\x92") };
    juce::TextButton increaseButton { "+" };
    /** Shown only while typing; it takes the keys only then. */
    juce::TextEditor typing { "Tempo" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoField)
};

} // namespace tandrel::ui
