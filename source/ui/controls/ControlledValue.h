#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tandrel::ui
{

//==============================================================================
/**
    The one value a control moves, whatever holds it (a host parameter, a plain setting): its
    range, its text, and the edit around a change. Controls see only this, so one control code
    serves every value, and a test can hand a control a value of its own.

    An edit brackets the writes of one mouse press, one key press or one accessibility request:
    for a host parameter it is the host's change gesture, which the host records as one move of
    automation; for a plain setting it is where the host hears, once, that the saved state changed.
*/
class ControlledValue
{
public:
    virtual ~ControlledValue() = default;

    virtual float get() const = 0;
    virtual juce::Range<float> getRange() const = 0;
    /** Where a double-click or the Delete key puts the value. */
    virtual float getDefault() const = 0;
    /** The current value as its owner writes it for people ("-6.0 dB", "+3.00 st"). */
    virtual juce::String getText() const = 0;
    /** The value a text names, or nothing when it names none. By default its leading number. */
    virtual std::optional<float> parse (const juce::String& text) const;

    /** Writes the value, clamped to the range; true when the stored value changed. */
    virtual bool set (float newValue) = 0;

    /** Opens an edit unless one is open; hosts do not expect nested gestures. */
    virtual void beginEdit() = 0;
    /** Closes the open edit, if any. */
    virtual void endEdit() = 0;
    virtual bool isEditing() const = 0;

    /** The value clamped to the range. */
    float clamp (float value) const noexcept { return getRange().clipValue (value); }
};

} // namespace tandrel::ui
