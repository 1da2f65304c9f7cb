/*
 * Ties the Standalone's transport controls to a StandaloneTransport. Each user action (Start/Stop,
 * Tap, the tempo field, a menu pick or a practice-row change) goes to the transport first.
 * changed() then stores the transport in the preferences, refreshFromTransport() redraws every
 * control from the transport's state, and onChange tells the owner. Controls are always shown from
 * what the transport kept, so a refused or adjusted request simply shows the transport's value.
 * The editor feeds the strip through setOutputPlaying and, each frame, through showCountingIn and
 * showHeardTempo. Starts, stops and newly applied settings also write a describe() line to the
 * diagnostics.
 */
#include "ui/standalone/TransportStrip.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ClickOnlyButton.h"
#include "ui/DiagnosticLines.h"

#include "model/BeatPattern.h"

#include <array>

namespace
{
    namespace Palette = AppStyle::Palette;

    /** Every note value a meter might have; the menu offers those the transport plays. */
    constexpr std::array<int, 5> noteValues { 1, 2, 4, 8, 16 };

    // Gives a menu its accessible title, tooltip and palette colours, and keeps it from ever
    // taking the keyboard focus, so the space bar stays with the window.
    void styleSelector (juce::ComboBox& box, const juce::String& title, const juce::String& tooltip)
    {
        box.setTitle (title);
        box.setTooltip (tooltip);
        box.setColour (juce::ComboBox::backgroundColourId, Palette::controlBackground);
        box.setColour (juce::ComboBox::outlineColourId, Palette::borderSubtle);
        box.setColour (juce::ComboBox::textColourId, Palette::textPrimary);
        box.setColour (juce::ComboBox::arrowColourId, Palette::textSecondary);
        box.setWantsKeyboardFocus (false);
        box.setMouseClickGrabsKeyboardFocus (false);
    }

    // Labels are right-aligned, borderless and let clicks pass through to whatever lies behind
    // them.
    void styleLabel (juce::Label& label)
    {
        label.setFont (AppStyle::font (AppStyle::smallTextHeight + 1.0f, 0));
        label.setColour (juce::Label::textColourId, Palette::textSecondary);
        label.setJustificationType (juce::Justification::centredRight);
        label.setBorderSize ({});
        label.setInterceptsMouseClicks (false, false);
    }
}

namespace tandrel::ui
{

TransportStrip::TransportStrip (tandrel::StandaloneTransport& transportToControl)
    : transport (transportToControl)
{
    // The default clock turns the high-resolution millisecond counter into seconds; setTapClock
    // can replace it, and each Tap click reads it at the moment of the click.
    tapClock = [] { return juce::Time::getMillisecondCounterHiRes() / 1000.0; };

    tandrel::ui::styleClickOnlyButton (startStopButton);
    tandrel::ui::styleClickOnlyButton (tapButton);
    startStopButton.setTooltip ("Start or stop the click (space bar)");
    tapButton.setTooltip ("Tap the beat to set the tempo; a pause of two seconds starts a new count");
    startStopButton.onClick = [this] { toggleRunning(); };
    tapButton.onClick = [this] { tap (tapClock()); };

    // Tempo field requests go through setTempo, which ignores them while the trainer is on.
    tempoField.onChange = [this] (double bpm) { setTempo (bpm); };
    tempoField.onEditingFinished = [this]
    {
        if (onKeysReleased != nullptr)
            onKeysReleased();
    };

    // The menus offer what the transport plays, so no choice in them is ever refused.
    for (int beats = 1; beats <= tandrel::maxPatternBeats; ++beats)
        if (tandrel::TransportMeter { beats, 4 }.isSupported())
            beatsSelector.addItem (juce::String (beats), beats);

    // Item ids are the values themselves, so applyMeter can read the meter straight from
    // getSelectedId.
    for (const auto value : noteValues)
        if (tandrel::TransportMeter { 4, value }.isSupported())
            noteValueSelector.addItem (juce::String (value), value);

    // Ids are the bar count plus one, because a ComboBox uses id 0 for no selection: "None" is id
    // 1 (0 bars), "2 bars" is id 3.
    countInSelector.addItem ("None", 1);
    countInSelector.addItem ("1 bar", 2);
    countInSelector.addItem ("2 bars", 3);

    styleSelector (beatsSelector, "Beats per bar", "Beats per bar: each clicks once (a pattern slot each)");
    styleSelector (noteValueSelector, "Beat note value", "The note value of a beat: in 6/8 the clicks fall on eighth notes");
    styleSelector (countInSelector, "Count-in", "Bars of plain beat clicks before the pattern, at each start");
    beatsSelector.onChange = [this] { applyMeter(); };
    noteValueSelector.onChange = [this] { applyMeter(); };
    countInSelector.onChange = [this]
    {
        // Id 0 means nothing is selected and stands for no bar count, so it is ignored.
        if (countInSelector.getSelectedId() > 0)
        {
            transport.setCountInBars (countInSelector.getSelectedId() - 1);
            changed();
        }
    };

    styleLabel (meterLabel);
    styleLabel (slashLabel);
    styleLabel (countInLabel);
    slashLabel.setJustificationType (juce::Justification::centred);

    practiceRow.onChange = [this] { changed(); };

    for (auto* child : std::initializer_list<juce::Component*> { &startStopButton, &tempoField, &tapButton, &meterLabel,
                                                                 &beatsSelector, &slashLabel, &noteValueSelector,
                                                                 &countInLabel, &countInSelector, &practiceRow })
        addAndMakeVisible (child);

    // Shows the transport's state right away; useSettings may replace it later.
    refreshFromTransport();
}

void TransportStrip::useSettings (StandalonePreferences settingsToUse)
{
    // The preferences are restored into the transport before the refresh, so the controls show the
    // remembered values; onChange is not called here.
    preferences = settingsToUse;
    preferences.restoreTransport (transport);
    refreshFromTransport();
    writeDiagnosticLine (describe());
}

juce::String TransportStrip::describe() const
{
    const auto meter = transport.getMeter();
    // For a stopped 6/8 at 90 BPM with a one-bar count-in, the line begins "...stopped tempo=90.0
    // meter=6/8 countIn=1".
    const auto line = juce::String ("Tandrel standalone transport: ") + (transport.isStartRequested() ? "running" : "stopped")
         + " tempo=" + juce::String (transport.getTempo(), 1)
         + " meter=" + juce::String (meter.numerator) + "/" + juce::String (meter.denominator)
         + " countIn=" + juce::String (transport.getCountInBars());
    const auto trainer = transport.getTrainer();
    const auto silent = transport.getSilentBars();
    return line + " trainer=" + (transport.isTrainerOn() ? "on" : "off") + " " + PracticeNumber::format ((float) trainer.startBpm)
         + "-" + PracticeNumber::format ((float) trainer.targetBpm) + "/" + PracticeNumber::format ((float) trainer.stepBpm)
         + "x" + juce::String (trainer.barsPerStep) + (trainer.ending == tandrel::TrainerEnding::startOver ? " startOver" : " hold")
         + " silentBars=" + (transport.areSilentBarsOn() ? "on " : "off ") + juce::String (silent.playedBars) + ":" + juce::String (silent.silentBars);
}

//==============================================================================
void TransportStrip::toggleRunning()
{
    // Without playing output, neither branch runs: the refresh leaves the button on Start, though
    // onChange is still called.
    if (transport.isStartRequested())
    {
        transport.stop();
    }
    else if (outputPlaying)
    {
        // Recorded at the start, so a later count-in menu change does not alter what
        // getCountInBarsOfRun reports for this run.
        countInBarsOfRun = transport.getCountInBars();
        transport.start();
    }

    refreshFromTransport();
    writeDiagnosticLine (describe());

    if (onChange != nullptr)
        onChange();
}

void TransportStrip::setOutputPlaying (bool playing)
{
    outputPlaying = playing;

    // Only output stopping during a requested run needs action; any other call just records the
    // flag.
    if (playing || ! transport.isStartRequested())
        return;

    // Nothing is heard any more: the run ends here rather than count on in silence.
    transport.stop();
    refreshFromTransport();
    writeDiagnosticLine (describe());

    if (onChange != nullptr)
        onChange();
}

void TransportStrip::tap (double timeSeconds)
{
    // The trainer sets the tempo while it is on.
    if (transport.isTrainerOn())
        return;

    // The taps are the clicks the user hears: beats of the meter's note value, so in 6/8 they are
    // eighth notes and the tempo, in quarter notes, is half their rate.
    if (const auto tapsPerMinute = tapTempo.tap (timeSeconds))
        setTempo (*tapsPerMinute * transport.getMeter().getQuarterNotesPerBeat());
}

void TransportStrip::setTempo (double bpm)
{
    if (transport.isTrainerOn())
        return;

    // The transport decides what the tempo becomes; the refresh inside changed() shows what it
    // kept.
    transport.setTempo (bpm);
    changed();
}

void TransportStrip::applyMeter()
{
    const tandrel::TransportMeter meter { beatsSelector.getSelectedId(), noteValueSelector.getSelectedId() };

    // A combination the transport does not support, such as a menu left with no selection, changes
    // and stores nothing.
    if (meter.isSupported())
    {
        transport.setMeter (meter);
        changed();
    }
}

void TransportStrip::changed()
{
    // Stores first, then refreshes, then notifies, so the owner sees the transport and the
    // controls already updated.
    preferences.storeTransport (transport);
    refreshFromTransport();

    if (onChange != nullptr)
        onChange();
}

void TransportStrip::refreshFromTransport()
{
    const auto meter = transport.getMeter();
    showTempo();
    // dontSendNotification keeps the refresh from firing the menus' onChange handlers and looping
    // back into applyMeter or changed().
    beatsSelector.setSelectedId (meter.numerator, juce::dontSendNotification);
    noteValueSelector.setSelectedId (meter.denominator, juce::dontSendNotification);
    countInSelector.setSelectedId (transport.getCountInBars() + 1, juce::dontSendNotification);

    const auto running = transport.isStartRequested();
    startStopButton.setButtonText (running ? "Stop" : "Start");
    startStopButton.setToggleState (running, juce::dontSendNotification);

    // Reuses the last flag from the audio thread, so the highlight follows a start or stop without
    // waiting for the next frame.
    showCountingIn (audioCountingIn);
    practiceRow.refreshFromTransport();
}

void TransportStrip::showHeardTempo (std::optional<double> bpm)
{
    // Comparing the optionals redraws the field only when the heard tempo changes, including a
    // change to or from none.
    if (bpm != heardTempo)
    {
        heardTempo = bpm;
        showTempo();
    }
}

void TransportStrip::showTempo()
{
    // While the trainer is on, the field shows what it plays: the bar heard while running, its start before.
    const auto trainerOn = transport.isTrainerOn();
    // The heard tempo is used only while the trainer runs and a bar has been heard; otherwise the
    // field shows the transport's starting tempo.
    const auto heard = trainerOn && transport.isStartRequested() && heardTempo.has_value();
    tempoField.setTempo (heard ? *heardTempo : transport.getStartingTempo());
    tempoField.setEnabled (! trainerOn);
    tapButton.setEnabled (! trainerOn);
}

void TransportStrip::showCountingIn (bool countingInOnAudioThread)
{
    audioCountingIn = countingInOnAudioThread;
    // A stopped transport never lights the label, whatever the audio thread last reported.
    const auto countingIn = transport.isStartRequested() && countingInOnAudioThread;

    if (countingIn != shownCountingIn)
    {
        shownCountingIn = countingIn;
        countInLabel.setColour (juce::Label::textColourId, countingIn ? Palette::textPrimary : Palette::textSecondary);
        // A repaint is needed because paint draws the highlight behind the label.
        repaint();
    }
}

std::unique_ptr<juce::ComponentTraverser> TransportStrip::createKeyboardFocusTraverser()
{
    // Keeps the keys with the window when a control gives them back; see KeysStayWithWindow.
    return std::make_unique<KeysStayWithWindow>();
}

//==============================================================================
void TransportStrip::paint (juce::Graphics& g)
{
    // The count-in label lights up while the count-in plays.
    if (shownCountingIn)
    {
        g.setColour (Palette::selectedFill);
        // The highlight reaches 4 px past the label on each side and 2 px above and below, with 4
        // px corners.
        g.fillRoundedRectangle (countInLabel.getBounds().toFloat().expanded (4.0f, 2.0f), 4.0f);
    }
}

void TransportStrip::resized()
{
    // The top row is inset 2 px top and bottom, and the practice row takes the bottom of the
    // strip.
    auto area = getLocalBounds().removeFromTop (topRowHeight).reduced (0, 2);
    practiceRow.setBounds (getLocalBounds().removeFromBottom (PracticeRow::height));
    const auto place = [&area] (juce::Component& component, int width, int gapAfter)
    {
        component.setBounds (area.removeFromLeft (width));
        area.removeFromLeft (gapAfter);
    };

    // Start, tempo and tap on the left; the count-in flush with the rows' right edge; the meter between.
    countInSelector.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 90)));
    // The right side takes 90 + 6 + 60 + 28 = 184 px and the left controls need 520 px, so the
    // whole row fits from 704 px wide; narrower, the rightmost of the left controls are cut short.
    area.removeFromRight (juce::jmin (area.getWidth(), 6));
    countInLabel.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 60)));
    area.removeFromRight (juce::jmin (area.getWidth(), 28));

    place (startStopButton, 76, 12);
    place (tempoField, 140, 6);
    // The beats menu is wide enough for "16" beside its arrow.
    place (tapButton, 52, 34);
    place (meterLabel, 44, 6);
    place (beatsSelector, 68, 0);
    place (slashLabel, 14, 0);
    place (noteValueSelector, 68, 0);
}

} // namespace tandrel::ui
