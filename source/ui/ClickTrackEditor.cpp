#include "ui/ClickTrackEditor.h"

#include "ui/style/AppStyle.h"
#include "ui/DiagnosticLines.h"
#include "ui/EditorLayout.h"

#include <cmath>

namespace
{
    constexpr int tooltipDelayMs = 650;
    /** How often the window looks at what no listener reports: the update check and the pattern's shape. */
    constexpr uint32_t unreportedCheckIntervalMs = 500;
    /** The transport strip and the gap below it, above the rows the plug-in window shows. */
    constexpr int transportStripGap = 12;
    constexpr int transportStripMarginX = 24;
    constexpr int transportStripMarginTop = 20;
    /** The gap between the strip and the large count below it. */
    constexpr int largeCountGap = 10;

    /** Fills every empty connection with the product's own. */
    ClickTrackEditor::Connections withDefaults (ClickTrackEditor::Connections c,
                                                               ClickTrackProcessor& processor)
    {
        if (c.sendFeedback == nullptr)
            c.sendFeedback = tandrel::feedback::postFeedback;

        if (c.readUpdateSnapshot == nullptr)
            c.readUpdateSnapshot = [] { return tandrel::UpdateChecker::shared().getSnapshot(); };

        if (c.startUpdateCheck == nullptr)
            c.startUpdateCheck = [] { tandrel::UpdateChecker::shared().checkOnEditorOpen(); };

        if (c.readPattern == nullptr)
            c.readPattern = [&processor] { return processor.getEditablePattern(); };

        if (c.userSettingsFile == juce::File())
            c.userSettingsFile = EditorUserSettings::defaultFile();

        if (c.readEngineSnapshot == nullptr)
            c.readEngineSnapshot = [&processor] { return processor.readEngineSnapshot(); };

        if (c.readMilliseconds == nullptr)
            c.readMilliseconds = [] { return juce::Time::getMillisecondCounter(); };

        return c;
    }

    juce::String formatScale (double scale)
    {
        return juce::String (scale, 3);
    }
}

//==============================================================================
ClickTrackEditor::ClickTrackEditor (ClickTrackProcessor& p)
    : ClickTrackEditor (p, {})
{
}

ClickTrackEditor::ClickTrackEditor (ClickTrackProcessor& p, Connections c)
    : AudioProcessorEditor (&p), processorRef (p), connections (withDefaults (std::move (c), p)),
      userSettings (connections.userSettingsFile)
{
    if (auto* observer = processorRef.getObserver())
        observer->countEditorOpened();

    lookAndFeel.setDefaultSansSerifTypeface (AppStyle::typeface());
    setLookAndFeel (&lookAndFeel);

    firstRow = std::make_unique<tandrel::ui::LevelsAndSoundsRow> (processorRef, lookAndFeel);
    secondRow = std::make_unique<tandrel::ui::PatternToggleAndControlsRow> (processorRef, patternEditorVisible);
    patternEditor = std::make_unique<tandrel::ui::PatternEditor> (processorRef);
    patternEditor->readPattern = connections.readPattern;
    statusFooter = std::make_unique<tandrel::ui::StatusFooter>();
    statusFooter->readUpdateSnapshot = connections.readUpdateSnapshot;
    feedbackPanel = std::make_unique<tandrel::ui::FeedbackPanel> (connections.sendFeedback);
    addChildComponent (*feedbackPanel);

    feedbackPanel->onClose = [this] { closeFeedbackForm(); };
    statusFooter->onFeedbackRequested = [this] { openFeedbackForm(); };
    statusFooter->onScaleChosen = [this] (int percent) { setUserScalePercent (percent); };

    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, tooltipDelayMs);

    firstRow->onChange = [this] { refreshHostStateDisplay(); };
    secondRow->onChange = [this] { refreshHostStateDisplay(); };
    secondRow->onPatternEditorToggled = [this] (bool visible) { setPatternEditorVisible (visible); };
    patternEditor->onChange = [this] { refreshHostStateDisplay(); };

    addAndMakeVisible (*firstRow);
    addAndMakeVisible (*secondRow);
    addAndMakeVisible (*patternEditor);
    addAndMakeVisible (*statusFooter);
    patternEditor->setVisible (patternEditorVisible);

    // Only the Standalone plays a transport of its own; in a host the host's transport rules.
    if (processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
    {
        transportStrip = std::make_unique<tandrel::ui::TransportStrip> (processorRef.getStandaloneTransport());
        transportStrip->onKeysReleased = [this]
        {
            if (isShowing())
                grabKeyboardFocus();
        };
        addAndMakeVisible (*transportStrip);
        // The window keeps the keys for the space bar.
        setWantsKeyboardFocus (true);

        largeCount = std::make_unique<tandrel::ui::BeatDisplay> (tandrel::ui::BeatDisplay::Size::large);
        addAndMakeVisible (*largeCount);
        logBeatDisplay = juce::SystemStats::getEnvironmentVariable ("TANDREL_LOG_BEAT_DISPLAY", {}).isNotEmpty();
    }

    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());

    // The Standalone keeps its window size in its own settings (useStandaloneSettings).
    if (transportStrip == nullptr)
        userScalePercent = userSettings.getScalePercent();

    statusFooter->showScalePercent (userScalePercent);

    if (userScalePercent != tandrel::ui::defaultEditorScalePercent)
        applyScale();

    refreshHostStateDisplay();
    followTransport (connections.readMilliseconds());
    lastUnreportedCheckMs = connections.readMilliseconds();

    // Only a window inside a plug-in host looks for updates; one made by a test never does. The check
    // waits for the message loop rather than starting here: the LV2 build step makes an editor just to
    // describe it and destroys it at once, and must not reach the network.
    if (processorRef.wrapperType != juce::AudioProcessor::wrapperType_Undefined)
    {
        juce::MessageManager::callAsync ([window = juce::Component::SafePointer<ClickTrackEditor> (this)]
        {
            if (window != nullptr && ! window->updateCheckStarted)
            {
                window->updateCheckStarted = true;
                window->connections.startUpdateCheck();
            }
        });
    }

    processorRef.addListener (this);
    frameAttachment = std::make_unique<juce::VBlankAttachment> (this, [this] { showFrame(); });
}

ClickTrackEditor::~ClickTrackEditor()
{
    frameAttachment.reset();
    processorRef.removeListener (this);

    if (auto* observer = processorRef.getObserver())
        observer->countEditorClosed();

    setLookAndFeel (nullptr);
    tooltipWindow.reset();
    // The panels go next, in reverse order of declaration, and the look-and-feel they used last.
}

//==============================================================================
void ClickTrackEditor::paint (juce::Graphics& g)
{
    g.fillAll (AppStyle::Palette::canvasBackground);
}

int ClickTrackEditor::countBeats() const
{
    return (int) connections.readPattern().size();
}

int ClickTrackEditor::getTargetEditorHeight() const
{
    const auto formVisible = feedbackPanel != nullptr && feedbackPanel->isVisible();
    return tandrel::ui::targetEditorHeight (formVisible, patternEditorVisible,
                                            formVisible || ! patternEditorVisible ? 0 : countBeats())
         + (formVisible ? 0 : getTransportStripSpace());
}

int ClickTrackEditor::getTransportStripSpace() const noexcept
{
    if (transportStrip == nullptr)
        return 0;

    const auto countSpace = isLargeCountVisible() ? tandrel::ui::BeatDisplay::largeHeight + largeCountGap : 0;
    return transportStripMarginTop + tandrel::ui::TransportStrip::height + countSpace + transportStripGap;
}

void ClickTrackEditor::resized()
{
    if (firstRow == nullptr || feedbackPanel == nullptr)
        return;

    if (feedbackPanel->isVisible())
    {
        // The form covers everything; the rows keep their places, disabled, underneath it.
        feedbackPanel->setBounds (getLocalBounds());
        return;
    }

    // The Standalone's strip takes a band at the top; the plug-in window's layout follows below it.
    const auto stripSpace = getTransportStripSpace();

    if (transportStrip != nullptr)
    {
        const auto stripWidth = juce::jmax (0, getWidth() - 2 * transportStripMarginX);
        transportStrip->setBounds (transportStripMarginX, transportStripMarginTop, stripWidth, tandrel::ui::TransportStrip::height);
        largeCount->setBounds (transportStripMarginX, transportStrip->getBottom() + largeCountGap,
                               stripWidth, tandrel::ui::BeatDisplay::largeHeight);
    }

    const auto bounds = tandrel::ui::computeEditorBounds (getWidth(), juce::jmax (0, getHeight() - stripSpace), patternEditorVisible);
    statusFooter->setBounds (bounds.statusFooter.translated (0, stripSpace));
    firstRow->setBounds (bounds.firstRow.translated (0, stripSpace));
    secondRow->setBounds (bounds.secondRow.translated (0, stripSpace));
    patternEditor->setBounds (bounds.patternEditor.translated (0, stripSpace));

    checkForOverflow();
    writeMetricsLine();
}

void ClickTrackEditor::checkForOverflow()
{
    const auto required = tandrel::ui::requiredEditorHeight (patternEditorVisible, patternEditorVisible ? countBeats() : 0)
                        + getTransportStripSpace();

    // One line per stretch of too-small sizes, so a host that keeps the window small does not
    // flood its log.
    if (getHeight() >= required)
    {
        layoutOverflowLogged = false;
    }
    else if (! layoutOverflowLogged)
    {
        layoutOverflowLogged = true;
        tandrel::ui::writeDiagnosticLine (tandrel::ui::editorOverflowLine (required, getHeight()));
    }
}

void ClickTrackEditor::writeMetricsLine()
{
    using tandrel::ui::rectangleToString;

    auto line = juce::String ("Tandrel editor metrics")
              + " reason=resized"
              + " wrapper=" + juce::AudioProcessor::getWrapperTypeDescription (juce::PluginHostType::getPluginLoadedAs())
              + " local=" + rectangleToString (getLocalBounds())
              + " targetHeight=" + juce::String (getTargetEditorHeight())
              + " screen=" + rectangleToString (getScreenBounds())
              + " approxScale=" + formatScale ((double) juce::Component::getApproximateScaleFactorForComponent (this))
              + " desktopScale=" + formatScale ((double) juce::Desktop::getInstance().getGlobalScaleFactor());

    if (auto* peer = getPeer())
    {
        line << " peerScale=" << formatScale (peer->getPlatformScaleFactor())
             << " peerBounds=" << rectangleToString (peer->getBounds());

        if (const auto frame = peer->getFrameSizeIfPresent())
            line << " peerFrame=[t:" << frame->getTop() << " l:" << frame->getLeft()
                 << " b:" << frame->getBottom() << " r:" << frame->getRight() << "]";
    }
    else
    {
        line << " peer=<none>";
    }

    // Only a change is worth a line: the layout runs far more often than the window changes.
    if (line != lastEditorMetrics)
    {
        lastEditorMetrics = line;
        tandrel::ui::writeDiagnosticLine (line);
    }
}

//==============================================================================
void ClickTrackEditor::setScaleFactor (float hostScale)
{
    hostScaleFactor = hostScale > 0.0f && std::isfinite (hostScale) ? hostScale : 1.0f;
    applyScale();
}

void ClickTrackEditor::setUserScalePercent (int percent)
{
    userScalePercent = tandrel::ui::nearestEditorScalePercent ((double) percent);

    if (transportStrip != nullptr)
        standalonePreferences.setScalePercent (userScalePercent);
    else
        userSettings.setScalePercent (userScalePercent);

    statusFooter->showScalePercent (userScalePercent);
    applyScale();
}

void ClickTrackEditor::applyScale()
{
    // The whole window is scaled as one transform, which every plug-in wrapper and the
    // Standalone size their window from; the drawing is all vector, so text and controls are
    // rasterised afresh at every size.
    AudioProcessorEditor::setScaleFactor (hostScaleFactor * (float) userScalePercent / 100.0f);
    writeMetricsLine();
}

//==============================================================================
void ClickTrackEditor::showFrame()
{
    // The Standalone's window takes the keys once it shows, so that the space bar reaches it.
    if (transportStrip != nullptr && ! keysTaken && isShowing())
    {
        keysTaken = true;

        if (! hasKeyboardFocus (true))
            grabKeyboardFocus();
    }

    const auto nowMs = connections.readMilliseconds();

    if (processorChanged.exchange (false))
        refreshHostStateDisplay();

    if (nowMs - lastUnreportedCheckMs >= unreportedCheckIntervalMs)
    {
        lastUnreportedCheckMs = nowMs;
        checkUnreportedChanges();
    }

    followTransport (nowMs);
}

void ClickTrackEditor::checkUnreportedChanges()
{
    statusFooter->refreshUpdateStatus();

    // A restored state changes the pattern without a word to anyone: a changed pattern refreshes all.
    const auto pattern = connections.readPattern();

    if (pattern != lastPattern)
    {
        lastPattern = pattern;
        refreshHostStateDisplay();
    }
}

void ClickTrackEditor::followTransport (uint32_t nowMs)
{
    // One read per frame: everything shown below comes from the same block.
    const auto snapshot = connections.readEngineSnapshot();
    const auto heard = tandrel::ui::findHeardBeat (snapshot.beat, nowMs, outputLatencySamples);
    const auto countInBars = transportStrip != nullptr ? transportStrip->getCountInBarsOfRun() : 0;

    secondRow->getBottomControls().getDoubleTimeButton().showEngineState (snapshot);

    if (transportStrip != nullptr)
        transportStrip->showCountingIn (snapshot.countingIn);

    auto& beatDisplay = secondRow->getBeatDisplay();
    beatDisplay.show (heard, countInBars);

    if (largeCount != nullptr)
        largeCount->show (heard, countInBars);

    const auto hearing = heard.playing && heard.slot.has_value();
    patternEditor->setPlayingSlot (hearing ? std::optional<tandrel::ui::PlayingSlot> ({ heard.slot->beatIndex, heard.slot->slotIndex })
                                           : std::nullopt);
    firstRow->getVolumePanel().showSounding (hearing && heard.slot->audible ? std::optional<tandrel::SubdivisionSound> (heard.slot->sound)
                                                                            : std::nullopt);

    if (logBeatDisplay)
    {
        const auto line = "Tandrel beat display: " + beatDisplay.describe();

        if (line != lastLoggedBeat)
        {
            lastLoggedBeat = line;
            tandrel::ui::writeDiagnosticLine (line);
        }
    }
}

void ClickTrackEditor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    // Any thread, the audio thread too: only a flag, taken up at the next frame.
    processorChanged.store (true);
}

void ClickTrackEditor::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    processorChanged.store (true);
}

void ClickTrackEditor::setLargeCountVisible (bool visible)
{
    if (largeCount == nullptr || largeCount->isVisible() == visible)
        return;

    largeCount->setVisible (visible);
    standalonePreferences.setLargeCountShown (visible);

    if (! feedbackPanel->isVisible())
    {
        setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
        resized();
    }
}

void ClickTrackEditor::refreshHostStateDisplay()
{
    statusFooter->refreshUpdateStatus();

    // A host time-signature change moves the beat count; the expanded window follows it.
    const auto beats = countBeats();

    if (beats != lastBeatCount)
    {
        lastBeatCount = beats;

        if (patternEditorVisible)
        {
            setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
            resized();
        }
    }

    firstRow->refreshFromProcessor();

    auto& bottomControls = secondRow->getBottomControls();
    secondRow->getToggle().repaint();
    bottomControls.getDoubleTimeButton().refreshFromProcessor();
    bottomControls.getHiCutKnob().repaint();
    bottomControls.getMasterVolumeKnob().repaint();
    patternEditor->repaint();
}

//==============================================================================
void ClickTrackEditor::useStandaloneSettings (juce::PropertySet* settings)
{
    if (transportStrip == nullptr)
        return;

    standalonePreferences = tandrel::ui::StandalonePreferences (settings);
    transportStrip->useSettings (standalonePreferences);

    userScalePercent = standalonePreferences.getScalePercent();
    statusFooter->showScalePercent (userScalePercent);
    largeCount->setVisible (standalonePreferences.isLargeCountShown());
    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
    applyScale();
}

bool ClickTrackEditor::keyPressed (const juce::KeyPress& key)
{
    if (transportStrip == nullptr || feedbackPanel->isVisible())
        return false;

    if (key == juce::KeyPress::spaceKey)
    {
        transportStrip->toggleRunning();
        return true;
    }

    return false;
}

//==============================================================================
void ClickTrackEditor::setPatternEditorVisible (bool visible)
{
    patternEditorVisible = visible;
    // The switch has already flipped itself when it is the caller; anyone else must not leave
    // its chevron pointing the wrong way.
    secondRow->getToggle().setExpanded (visible);
    patternEditor->setVisible (visible);
    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
    resized();
    repaint();
}

void ClickTrackEditor::openFeedbackForm()
{
    for (auto* child : std::initializer_list<juce::Component*> { firstRow.get(), secondRow.get(), patternEditor.get(), statusFooter.get() })
        child->setEnabled (false);

    if (transportStrip != nullptr)
    {
        transportStrip->setVisible (false);
        largeCount->setVisible (false);
    }

    feedbackPanel->open();
    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
    resized();
}

void ClickTrackEditor::closeFeedbackForm()
{
    feedbackPanel->setVisible (false);

    for (auto* child : std::initializer_list<juce::Component*> { firstRow.get(), secondRow.get(), patternEditor.get(), statusFooter.get() })
        child->setEnabled (true);

    if (transportStrip != nullptr)
    {
        transportStrip->setVisible (true);
        largeCount->setVisible (standalonePreferences.isLargeCountShown());
    }

    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
    resized();
}
