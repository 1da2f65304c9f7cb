#pragma once

#include "engine/plugin/ClickTrackProcessor.h"
#include "ui/controls/ControlledValue.h"

#include <memory>

//==============================================================================
/**
    The values the editor's controls move, made from the processor: each control is handed the
    one value it moves and never sees the processor. The panels that make them keep them for as
    long as their controls live.
*/
namespace tandrel::ui
{

/** A role's volume, in percent; its default is the volume that plays at 0 dB. */
std::unique_ptr<ControlledValue> makeVolumeValue (ClickTrackProcessor&, int role);
std::unique_ptr<ControlledValue> makeMasterValue (ClickTrackProcessor&);
std::unique_ptr<ControlledValue> makeHiCutValue (ClickTrackProcessor&);
/** A role's pitch in semitones, a setting of the saved state. */
std::unique_ptr<ControlledValue> makePitchValue (ClickTrackProcessor&, int role);
std::unique_ptr<ControlledValue> makeSwingValue (ClickTrackProcessor&);
std::unique_ptr<ControlledValue> makePocketValue (ClickTrackProcessor&);

/** A pitch as people read it: "+3 semitones", "-0.25 semitones", "0 semitones". */
juce::String formatPitch (float semitones);

} // namespace tandrel::ui
