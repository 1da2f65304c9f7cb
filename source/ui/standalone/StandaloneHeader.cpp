/*
 * Stacks the output line, the transport strip and the large count, and passes their callbacks on
 * to the owner. The settings become a StandalonePreferences shared with the strip. The large count
 * shows only while the user wants it and the pattern editor is closed. A change in that visibility
 * changes getHeaderHeight, so the header lays itself out again and fires onHeightChanged.
 */
#include "ui/standalone/StandaloneHeader.h"

#include "ui/ClickTrackEditor.h"

namespace tandrel::ui
{

StandaloneHeader::StandaloneHeader (tandrel::StandaloneTransport& transportToControl)
    : strip (transportToControl)
{
    // Forwards to this header's own callback, which is checked for null when called, so the owner
    // may set it after construction.
    outputLine.onSettingsRequested = [this]
    {
        if (onAudioSettingsRequested != nullptr)
            onAudioSettingsRequested();
    };
    strip.onKeysReleased = [this]
    {
        if (onKeysReleased != nullptr)
            onKeysReleased();
    };

    addAndMakeVisible (outputLine);
    addAndMakeVisible (strip);
    addAndMakeVisible (largeCount);
    setWantsKeyboardFocus (false);
    setTitle ("Transport");
}

StandaloneHeader::~StandaloneHeader() = default;

void StandaloneHeader::useSettings (juce::PropertySet* settings)
{
    // Replaces the preferences, hands them to the strip, and restores the remembered large-count
    // choice.
    preferences = StandalonePreferences (settings);
    strip.useSettings (preferences);
    largeCountShown = preferences.isLargeCountShown();
    updateLargeCountVisibility();
}

void StandaloneHeader::attachTo (ClickTrackEditor& editor, juce::PropertySet* settings)
{
    useSettings (settings);
    // Captures only the settings pointer and builds fresh preferences on each call, so the
    // callback does not depend on this header. The caller must keep settings alive.
    editor.useScaleSettings (preferences.getScalePercent(), [settings] (int percent)
    {
        StandalonePreferences (settings).setScalePercent (percent);
    });
    editor.attachHeader (*this);
}

void StandaloneHeader::showOutput (const AudioOutputState& state)
{
    outputLine.show (state);
    strip.setOutputPlaying (state.isPlaying());
}

void StandaloneHeader::setLargeCountShown (bool shown)
{
    // An unchanged choice returns early, so nothing is stored or saved.
    if (shown == largeCountShown)
        return;

    largeCountShown = shown;
    preferences.setLargeCountShown (shown);
    updateLargeCountVisibility();
}

void StandaloneHeader::patternEditorShown (bool shown)
{
    patternEditorOpen = shown;
    updateLargeCountVisibility();
}

void StandaloneHeader::updateLargeCountVisibility()
{
    const auto visible = largeCountShown && ! patternEditorOpen;

    // Lays out again and notifies only when the visibility actually changes.
    if (visible == largeCount.isVisible())
        return;

    largeCount.setVisible (visible);
    // The large count's visibility changes the height getHeaderHeight reports, so the owner is
    // told to make room.
    resized();

    if (onHeightChanged != nullptr)
        onHeightChanged();
}

int StandaloneHeader::getHeaderHeight() const
{
    // A hidden large count takes away both its gap and its height.
    const auto count = largeCount.isVisible() ? stripToCountGap + BeatDisplay::largeHeight : 0;
    return marginTop + AudioOutputLine::height + lineToStripGap + TransportStrip::height + count + marginBottom;
}

void StandaloneHeader::showHeard (const HeardBeat& heard, const HeardBar& bar)
{
    const auto trainerPlays = strip.getTransport().isTrainerOn();
    // Passes whether the trainer is on, alongside the run's count-in bars.
    largeCount.show (heard, strip.getCountInBarsOfRun(), bar, trainerPlays);
    // The strip gets the heard tempo only when the bar's tempo is known, and nullopt otherwise.
    strip.showHeardTempo (bar.known ? std::optional<double> (bar.bpm) : std::nullopt);
}

bool StandaloneHeader::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey)
    {
        // The space bar toggles the run and is consumed. Any other key returns false so it goes on
        // to the parents.
        strip.toggleRunning();
        return true;
    }

    return false;
}

void StandaloneHeader::resized()
{
    auto area = getLocalBounds().reduced (marginX, 0).withTrimmedTop (marginTop);
    outputLine.setBounds (area.removeFromTop (AudioOutputLine::height));
    area.removeFromTop (lineToStripGap);
    strip.setBounds (area.removeFromTop (TransportStrip::height));
    area.removeFromTop (stripToCountGap);
    // Given bounds even while hidden, so it is already in place when it shows.
    largeCount.setBounds (area.removeFromTop (BeatDisplay::largeHeight));
}

} // namespace tandrel::ui
