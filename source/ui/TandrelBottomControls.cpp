/*
 * Builds the three footer controls and the panel that holds them, all working on the processor's
 * settings. The double-time button polls on a timer: each tick merges the stored request, the
 * audio thread's active flag and the host transport into a status. While that status is pending it
 * animates a pulse and refuses clicks. The hi-cut and master knobs turn vertical drags into
 * parameter writes framed by begin and end gestures, and the master knob shows its level while
 * pressed. The panel routes each control's onChange to its own.
 */
#include "ui/TandrelBottomControls.h"

#include "ui/AppStyle.h"
#include "ui/ControlMappings.h"
#include "ui/DoubleTimeStatus.h"
#include "ui/LevelControlsLayout.h"
#include "ui/ParameterEdits.h"

namespace
{
    // At 33 ms a tick comes about 30 times a second. The master knob's three idle ticks therefore
    // end a press about 99 ms after the last button is released.
    constexpr int refreshTimerMs = 33;
    // Shared by the hi-cut and master pointers so both knobs draw alike.
    constexpr float footerPointerThickness = 2.1f;
    constexpr float footerPointerLength = 0.29f;

    // The caption sits bottom-centred in the whole component, below the face that footerKnobFace
    // carves out.
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> bounds, juce::Colour colour)
    {
        UiHelpers::drawText (g, text, bounds.toFloat(),
                             { AppStyle::smallTextHeight, colour, juce::Justification::centredBottom, juce::Font::bold }, 1);
    }

    /** A lying figure eight for a master level that silences everything, relative to the face's centre. */
    void drawSilenceGlyph (juce::Graphics& g, juce::Point<float> centre)
    {
        // The path is built around the origin and is moved onto the face's centre only when
        // stroked, so its points stay fixed whatever the knob's size.
        juce::Path glyph;
        glyph.startNewSubPath (-5.913f, 0.0f);
        glyph.lineTo (-3.326f, 0.0f);
        glyph.cubicTo (0.370f, -2.957f, 2.217f, -2.957f, 4.065f, 0.0f);
        glyph.cubicTo (5.913f, 2.957f, 7.761f, 2.957f, 9.609f, 0.0f);
        glyph.cubicTo (7.761f, -2.957f, 5.913f, -2.957f, 4.065f, 0.0f);
        glyph.cubicTo (2.217f, 2.957f, 0.370f, 2.957f, -1.848f, 0.0f);

        g.setColour (AppStyle::Palette::textPrimary);
        g.strokePath (glyph, juce::PathStrokeType (1.1456521749f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      juce::AffineTransform::translation (centre));
    }
}

//==============================================================================
TandrelDoubleTimeButton::TandrelDoubleTimeButton (ClickTrackProcessor& p)
    : processor (p)
{
    setName ("2X time");
    setTooltip ("Double time: twice the clicks. While the host plays, it switches at the next bar line.");
    // The default asks the processor; refreshFromProcessor and mouseUp both go through this
    // member, so replacing it changes what both see.
    readHostTransport = [&p] { return p.getHostTransportState(); };
    // Reading once before the timer starts means the first paint already shows the real state, not
    // the member defaults.
    refreshFromProcessor();
    startTimer (refreshTimerMs);
}

TandrelDoubleTimeButton::~TandrelDoubleTimeButton()
{
    stopTimer();
}

void TandrelDoubleTimeButton::refreshFromProcessor()
{
    const auto status = tandrel::ui::computeDoubleTimeStatus (processor.getSettings().getDoubleTimeEnabled(),
                                                              processor.doubleTimeActive.load(),
                                                              readHostTransport());
    const auto nowMs = juce::Time::getMillisecondCounterHiRes();

    // The pulse carries on only across ticks that stay pending for the same request. Any other
    // case restarts the phase at 0, so a new wait begins at the dim end of the pulse.
    const auto keepsPulsing = pending && status.pending && requested == status.requested;
    // The phase advances by the real time since the last refresh, so a late timer tick does not
    // slow the pulse.
    const auto newPhase = keepsPulsing ? tandrel::ui::advancePulsePhase (pulsePhase, nowMs - lastRefreshMs,
                                                                         status.clicksPerMinute)
                                       : 0.0;

    // Compared before the members are overwritten just below; afterwards the old values are gone.
    const auto changed = status.requested != requested || status.active != active || status.pending != pending
                      || status.clicksPerMinute != clicksPerMinute;

    requested = status.requested;
    active = status.active;
    pending = status.pending;
    clicksPerMinute = status.clicksPerMinute;
    pulsePhase = newPhase;
    lastRefreshMs = nowMs;

    // Disabling while pending is what makes mouseUp's isEnabled check ignore clicks during a wait.
    setEnabled (! pending);

    // While pending, every tick repaints to animate the rim; otherwise a repaint happens only when
    // something changed.
    if (changed || pending)
        repaint();
}

void TandrelDoubleTimeButton::timerCallback()
{
    refreshFromProcessor();
}

void TandrelDoubleTimeButton::mouseUp (const juce::MouseEvent& event)
{
    // Only a release of the left button on an enabled button acts.
    if (! event.mods.isLeftButtonDown() || ! isEnabled())
        return;

    // The button may not have been refreshed since the audio thread last moved on: decide on
    // what holds now, so a click never stacks a second switch onto one that waits for its bar.
    const auto live = tandrel::ui::isTransportLive (readHostTransport());

    // A request that differs from the active state while the transport runs is a switch still
    // waiting for its bar line. With the transport stopped, the click always toggles.
    if (live && processor.getSettings().getDoubleTimeEnabled() != processor.doubleTimeActive.load())
        return;

    // Only the request is flipped here; the audio thread carries out the switch itself.
    processor.getSettings().setDoubleTimeEnabled (! processor.getSettings().getDoubleTimeEnabled());
    tandrel::ui::tellHostSavedStateChanged (processor);
    // Refreshing at once shows the new request and any pending state without waiting for the next
    // tick.
    refreshFromProcessor();

    if (onChange != nullptr)
        onChange();
}

void TandrelDoubleTimeButton::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto face = tandrel::ui::footerKnobFace (getWidth(), getHeight());

    UiHelpers::CircularControlStyle style;
    style.fillTop = active ? Palette::doubleTimeEnabledTop : Palette::doubleTimeDisabledTop;
    style.fillBottom = active ? Palette::selectedFill : Palette::doubleTimeDisabledBottom;
    style.outerBorder = Palette::doubleTimeBorder;
    style.innerBorder = Palette::controlHighlight;
    style.outerBorderThickness = 1.4f;
    style.innerBorderInset = 1.7f;
    style.innerBorderThickness = 0.8f;

    if (pending)
    {
        // The pulse runs from 0 at phase 0 up to 1 at phase 0.5 and back down; at phase 0.25 it is
        // 0.5. It drives the rim's mix toward the warm colour from 0.15 up to 0.60, and the rim's
        // thickness from 1.7 up to 2.0.
        const auto pulse = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * pulsePhase));
        style.outerBorder = Palette::doubleTimeBorder.interpolatedWith (juce::Colour ((juce::uint8) 255, (juce::uint8) 220, (juce::uint8) 110),
                                                                        0.15f + 0.45f * pulse);
        style.outerBorderThickness = 1.7f + 0.3f * pulse;
    }

    UiHelpers::drawCircularControlShell (g, face, style);
    // The text follows the audio thread's active state, so during a wait it still shows the old
    // setting.
    UiHelpers::drawText (g, active ? "ON" : "OFF", face,
                         { AppStyle::smallTextHeight, Palette::textPrimary.withAlpha ((juce::uint8) 0xEB), juce::Justification::centred, juce::Font::bold }, 1);
    drawCaption (g, "2X TIME", getLocalBounds(), Palette::footerLabel);
}

//==============================================================================
TandrelHiCutKnob::TandrelHiCutKnob (ClickTrackProcessor& p)
    : processor (p)
{
    setTooltip ("Hi cut: drag up or down; double-click to open it fully.");
}

TandrelHiCutKnob::~TandrelHiCutKnob()
{
    // A host that closes the window mid-drag sends no release.
    if (gestureActive)
        tandrel::ui::endGesture (processor.getSettings().getHiCutParameter());
}

float TandrelHiCutKnob::readHz() const
{
    // The stored value is clamped to the knob's range; with no parameter the knob reads as fully
    // open.
    const auto* parameter = processor.getSettings().getHiCutParameter();
    return parameter != nullptr ? juce::jlimit (tandrel::ui::minimumHiCutHz, tandrel::ui::maximumHiCutHz, parameter->get())
                                : tandrel::ui::maximumHiCutHz;
}

void TandrelHiCutKnob::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto face = tandrel::ui::footerKnobFace (getWidth(), getHeight());

    UiHelpers::CircularControlStyle style;
    style.fillTop = Palette::hiCutTop;
    style.fillBottom = Palette::hiCutBottom;
    style.outerBorder = Palette::hiCutBorder;
    style.innerBorder = juce::Colours::transparentBlack;
    style.outerBorderThickness = 1.4f;
    UiHelpers::drawCircularControlShell (g, face, style);

    UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::hiCutHzToPosition (readHz()),
                                                juce::Colours::white.withAlpha ((juce::uint8) 0xF2),
                                                footerPointerThickness, footerPointerLength,
                                                UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
    // While held, the caption gives way to the frequency.
    if (const auto readout = getReadoutText(); readout.isNotEmpty())
        drawCaption (g, readout, getLocalBounds(), Palette::textPrimary);
    else
        drawCaption (g, "HI CUT", getLocalBounds(), Palette::textSecondary);
}

juce::String TandrelHiCutKnob::getReadoutText() const
{
    const auto* parameter = processor.getSettings().getHiCutParameter();
    // Empty whenever no gesture is open, which paint takes as the cue to draw the plain caption.
    return gestureActive && parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

void TandrelHiCutKnob::mouseDown (const juce::MouseEvent& event)
{
    // Dragging works from the press point and the value at that moment, so pressing alone never
    // makes the value jump.
    dragStart = event.position;
    dragStartPosition = tandrel::ui::hiCutHzToPosition (readHz());

    // The guard keeps a single gesture open when presses arrive before a release, such as the
    // second press of a double-click.
    if (! gestureActive)
    {
        tandrel::ui::beginGesture (processor.getSettings().getHiCutParameter());
        gestureActive = true;
    }

    repaint();
}

void TandrelHiCutKnob::mouseDrag (const juce::MouseEvent& event)
{
    // The new position comes from the start position and how far the pointer has moved vertically
    // since the press, then is mapped back to hertz for the write.
    const auto position = tandrel::ui::knobPositionAfterDrag (dragStartPosition, dragStart.y, event.position.y);
    tandrel::ui::writeParameterValue (processor.getSettings().getHiCutParameter(), tandrel::ui::hiCutPositionToHz (position));
    notifyChanged();
}

void TandrelHiCutKnob::mouseUp (const juce::MouseEvent&)
{
    // The gesture is ended only once; a release with no open gesture just repaints.
    if (gestureActive)
    {
        tandrel::ui::endGesture (processor.getSettings().getHiCutParameter());
        gestureActive = false;
    }

    repaint();
}

void TandrelHiCutKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // The second press of the double-click has opened a gesture already: reset inside it
    // rather than nesting a second one, which hosts do not expect.
    const auto ownGesture = ! gestureActive;

    if (ownGesture)
        tandrel::ui::beginGesture (processor.getSettings().getHiCutParameter());

    // A reset always writes the maximum frequency, the fully open setting.
    tandrel::ui::writeParameterValue (processor.getSettings().getHiCutParameter(), tandrel::ui::maximumHiCutHz);

    if (ownGesture)
        tandrel::ui::endGesture (processor.getSettings().getHiCutParameter());

    notifyChanged();
}

void TandrelHiCutKnob::notifyChanged()
{
    if (onChange != nullptr)
        onChange();

    repaint();
}

//==============================================================================
TandrelMasterVolumeKnob::TandrelMasterVolumeKnob (ClickTrackProcessor& p)
    : processor (p)
{
    setTooltip ("Master level: drag up or down; double-click for 0 dB.");
}

TandrelMasterVolumeKnob::~TandrelMasterVolumeKnob()
{
    stopTimer();

    // A host that closes the window mid-drag sends no release.
    if (gestureActive)
        tandrel::ui::endGesture (processor.getSettings().getMasterGainParameter());
}

float TandrelMasterVolumeKnob::readDb() const
{
    // With no parameter the knob reads 0 dB; otherwise the stored value is clamped to the knob's
    // range.
    const auto* parameter = processor.getSettings().getMasterGainParameter();
    return parameter != nullptr ? juce::jlimit (tandrel::ui::minimumMasterDb, tandrel::ui::maximumMasterDb, parameter->get())
                                : 0.0f;
}

void TandrelMasterVolumeKnob::paint (juce::Graphics& g)
{
    namespace Palette = AppStyle::Palette;

    const auto face = tandrel::ui::footerKnobFace (getWidth(), getHeight());

    UiHelpers::CircularControlStyle style;
    style.fillTop = Palette::neutralKnobFill;
    style.fillBottom = Palette::neutralKnobFill;
    style.outerBorder = Palette::textSecondary.withAlpha ((juce::uint8) 0xD9);
    style.innerBorder = juce::Colours::transparentBlack;
    style.outerBorderThickness = 1.4f;
    UiHelpers::drawCircularControlShell (g, face, style);

    const auto db = readDb();

    // While pressed the face shows the number, or the figure eight when the level counts as
    // silent; otherwise it shows the pointer.
    if (showValue)
    {
        if (tandrel::ui::isMasterSilent (db))
            drawSilenceGlyph (g, face.getCentre());
        else
            UiHelpers::drawCompactControlValue (g, face, db, Palette::textPrimary);
    }
    else
    {
        UiHelpers::drawRotaryPointerWithAngleRange (g, face, tandrel::ui::masterDbToPosition (db), Palette::textSecondary,
                                                    footerPointerThickness, footerPointerLength,
                                                    UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
    }

    drawCaption (g, "MASTER", getLocalBounds(), Palette::footerLabel);
}

void TandrelMasterVolumeKnob::mouseDown (const juce::MouseEvent& event)
{
    // The timer is a fallback that ends the press if the release never reaches this component; the
    // counter restarts with each press.
    showValue = true;
    idleTicks = 0;
    startTimer (refreshTimerMs);

    dragStart = event.position;
    // With no parameter the drag starts from mid-travel.
    dragStartPosition = processor.getSettings().getMasterGainParameter() != nullptr ? tandrel::ui::masterDbToPosition (readDb()) : 0.5f;

    if (! gestureActive)
    {
        tandrel::ui::beginGesture (processor.getSettings().getMasterGainParameter());
        gestureActive = true;
    }

    repaint();
}

void TandrelMasterVolumeKnob::mouseDrag (const juce::MouseEvent& event)
{
    const auto position = tandrel::ui::knobPositionAfterDrag (dragStartPosition, dragStart.y, event.position.y);
    // The mapped level is clamped again before writing, so a drag past either end stops at the
    // range's edge.
    const auto db = juce::jlimit (tandrel::ui::minimumMasterDb, tandrel::ui::maximumMasterDb,
                                  tandrel::ui::masterPositionToDb (position));
    tandrel::ui::writeParameterValue (processor.getSettings().getMasterGainParameter(), db);

    if (onChange != nullptr)
        onChange();

    repaint();
}

// Shared by release, exit, the idle timer and the double-click. The gesture flag ensures each
// gesture is ended only once.
void TandrelMasterVolumeKnob::endPress()
{
    stopTimer();

    if (gestureActive)
    {
        tandrel::ui::endGesture (processor.getSettings().getMasterGainParameter());
        gestureActive = false;
    }

    showValue = false;
    repaint();
}

void TandrelMasterVolumeKnob::mouseUp (const juce::MouseEvent&)
{
    endPress();
}

void TandrelMasterVolumeKnob::mouseExit (const juce::MouseEvent&)
{
    // Leaving the knob while a button is still down keeps the drag going; only a hover exit ends
    // the press.
    if (! tandrel::ui::isAnyMouseButtonDownNow())
        endPress();
}

void TandrelMasterVolumeKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // The write is skipped when the level is already about 0 dB, so a reset at 0 sends the host no
    // edit.
    const auto resetAtZero = [this]
    {
        auto* parameter = processor.getSettings().getMasterGainParameter();

        if (parameter != nullptr && ! tandrel::ui::approximatelyEqualValues (parameter->get(), 0.0f))
            tandrel::ui::writeParameterValue (parameter, 0.0f);
    };

    // An open gesture means the double-click's second press started one: the reset goes inside it
    // and the coming release closes it. Otherwise the double-click opens and closes its own
    // gesture, and endPress also stops the timer and hides the value.
    if (gestureActive)
    {
        resetAtZero();
    }
    else
    {
        showValue = true;
        gestureActive = true;
        tandrel::ui::beginGesture (processor.getSettings().getMasterGainParameter());
        resetAtZero();
        endPress();
    }

    if (onChange != nullptr)
        onChange();

    repaint();
}

void TandrelMasterVolumeKnob::timerCallback()
{
    // A held button, even outside the knob, restarts the idle count.
    if (tandrel::ui::isAnyMouseButtonDownNow())
    {
        idleTicks = 0;
        return;
    }

    // The post-increment lets the ticks at counts 0 and 1 pass; the third idle tick in a row, with
    // the count at 2, ends the press.
    if (idleTicks++ >= 2)
        endPress();
}

//==============================================================================
TandrelBottomControlsPanel::TandrelBottomControlsPanel (ClickTrackProcessor& p)
    : doubleTimeButton (p), hiCutKnob (p), masterVolumeKnob (p)
{
    // The lambda reads the panel's onChange when it fires, so the panel's owner can assign it
    // after construction.
    const auto forward = [this]
    {
        if (onChange != nullptr)
            onChange();
    };

    doubleTimeButton.onChange = forward;
    hiCutKnob.onChange = forward;
    masterVolumeKnob.onChange = forward;

    addAndMakeVisible (doubleTimeButton);
    addAndMakeVisible (hiCutKnob);
    addAndMakeVisible (masterVolumeKnob);
}

void TandrelBottomControlsPanel::resized()
{
    // The layout returns the three slots in order: double time, hi cut, master.
    const auto bounds = tandrel::ui::layOutBottomControls (getWidth(), getHeight());
    doubleTimeButton.setBounds (bounds[0]);
    hiCutKnob.setBounds (bounds[1]);
    masterVolumeKnob.setBounds (bounds[2]);
}
