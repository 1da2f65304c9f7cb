#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

//==============================================================================
/**
    How the editor's controls write host parameters: inside change gestures that a host can
    record as automation, never repeating a value the parameter already holds. Every function
    accepts a missing (null) parameter and then does nothing.
*/
namespace tandrel::ui
{

void beginGesture (juce::AudioProcessorParameter*);
void endGesture (juce::AudioProcessorParameter*);

/** Sets the parameter to the value unless it already holds it (after the range's own snapping).
    Returns true when the host was told of a new value. */
bool writeParameterValue (juce::AudioParameterFloat*, float newValue);

/** Sets the mute unless it is already in that state. Returns true when the host was told. */
bool writeMuteState (juce::AudioParameterBool*, bool muted);

/** A bool parameter counts as on from 0.5 up. */
bool isMuted (const juce::AudioParameterBool*) noexcept;

/** Relative and absolute closeness in single precision: close negative values count as equal too. */
bool approximatelyEqualValues (float a, float b) noexcept;

/** Tells the host that the saved state changed outside its parameters (the pattern, swing,
    pocket, pitch, double time), so that it asks to save before closing the project. */
void tellHostSavedStateChanged (juce::AudioProcessor&);

/** Whether a mouse button is down at this moment, asked of the system rather than of our own
    event record, so that a release that happened outside the editor is seen. */
bool isAnyMouseButtonDownNow();

} // namespace tandrel::ui
