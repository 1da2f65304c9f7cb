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
    /** Without a height limit the window is as high as what it shows needs. */
    constexpr int noHeightLimit = 1 << 20;
    constexpr int patternScrollBarThickness = 10;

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

    logBeatDisplay = juce::SystemStats::getEnvironmentVariable ("TANDREL_LOG_BEAT_DISPLAY", {}).isNotEmpty();

    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());

    // A window that keeps its size itself replaces this at once (useScaleSettings).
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

    // The header outlives this window in its own window's hands: it must not call back here.
    if (auto* headerStillThere = header.getComponent())
    {
        headerStillThere->onHeightChanged = nullptr;
        headerStillThere->onKeysReleased = nullptr;
    }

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

int ClickTrackEditor::getRequiredEditorHeight() const
{
    const auto formVisible = feedbackPanel != nullptr && feedbackPanel->isVisible();
    return tandrel::ui::targetEditorHeight (formVisible, patternEditorVisible,
                                            formVisible || ! patternEditorVisible ? 0 : countBeats())
         + getHeaderSpace();
}

int ClickTrackEditor::getNaturalEditorHeight() const
{
    const auto required = getRequiredEditorHeight();

    if (! patternEditorVisible || (feedbackPanel != nullptr && feedbackPanel->isVisible()) || required <= getHeightLimit())
        return required;

    // Too high for the limit with full-size cells: the grid takes compact ones, four beats to a row.
    return juce::jmin (required, tandrel::ui::compactExpandedEditorHeight (countBeats()) + getHeaderSpace());
}

int ClickTrackEditor::getTargetEditorHeight() const
{
    // Only the pattern grid gives up height (compact cells, then scrolling); the rest shows whole.
    const auto natural = getNaturalEditorHeight();

    if (! patternEditorVisible || (feedbackPanel != nullptr && feedbackPanel->isVisible()))
        return natural;

    const auto smallest = tandrel::ui::requiredEditorHeight (true, 0) + getHeaderSpace() + tandrel::ui::compactPatternRowHeight;
    return juce::jmin (natural, juce::jmax (smallest, getHeightLimit()));
}

int ClickTrackEditor::getHeaderSpace() const noexcept
{
    if (header == nullptr || (feedbackPanel != nullptr && feedbackPanel->isVisible()))
        return 0;

    return header->getHeaderHeight();
}

int ClickTrackEditor::getHeightLimit() const
{
    if (heightLimit == nullptr)
        return noHeightLimit;

    return heightLimit (hostScaleFactor * (float) userScalePercent / 100.0f);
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

    // A header takes a band at the top; the plug-in window's layout follows below it.
    const auto headerSpace = getHeaderSpace();

    if (header != nullptr)
        header->setBounds (0, 0, getWidth(), headerSpace);

    const auto bounds = tandrel::ui::computeEditorBounds (getWidth(), juce::jmax (0, getHeight() - headerSpace), patternEditorVisible);
    statusFooter->setBounds (bounds.statusFooter.translated (0, headerSpace));
    firstRow->setBounds (bounds.firstRow.translated (0, headerSpace));
    secondRow->setBounds (bounds.secondRow.translated (0, headerSpace));

    const auto unlimited = tandrel::ui::computeEditorBounds (getWidth(), juce::jmax (0, getNaturalEditorHeight() - headerSpace),
                                                             patternEditorVisible);
    placePatternEditor (bounds.patternEditor.translated (0, headerSpace), unlimited.patternEditor.getHeight());

    checkForOverflow();
    writeMetricsLine();
}

void ClickTrackEditor::placePatternEditor (juce::Rectangle<int> area, int heightWithoutLimit)
{
    if (patternViewport == nullptr)
    {
        patternEditor->setBounds (area);
        return;
    }

    // The grid keeps the height its rows need; when the window is lower it scrolls, narrowed by
    // the scroll bar so that no cell hides under it.
    patternViewport->setBounds (area);
    patternViewport->setVisible (patternEditorVisible);
    const auto scrolls = heightWithoutLimit > area.getHeight();
    patternEditor->setSize (juce::jmax (0, area.getWidth() - (scrolls ? patternScrollBarThickness : 0)),
                            scrolls ? heightWithoutLimit : area.getHeight());
}

void ClickTrackEditor::checkForOverflow()
{
    const auto required = patternViewport != nullptr && patternEditorVisible
                              ? tandrel::ui::requiredEditorHeight (true, 0) + getHeaderSpace()
                              : getRequiredEditorHeight();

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

    if (rememberScalePercent != nullptr)
        rememberScalePercent (userScalePercent);
    else
        userSettings.setScalePercent (userScalePercent);

    statusFooter->showScalePercent (userScalePercent);
    applyScale();
}

void ClickTrackEditor::useScaleSettings (int percent, std::function<void (int)> remember)
{
    rememberScalePercent = std::move (remember);
    userScalePercent = tandrel::ui::nearestEditorScalePercent ((double) percent);
    statusFooter->showScalePercent (userScalePercent);
    applyScale();
}

void ClickTrackEditor::attachHeader (tandrel::ui::EditorHeader& newHeader)
{
    if (header != nullptr && header != &newHeader)
        removeChildComponent (header.getComponent());

    header = &newHeader;
    newHeader.onHeightChanged = [this] { refreshSize(); };
    newHeader.onKeysReleased = [this]
    {
        if (isShowing())
            grabKeyboardFocus();
    };
    newHeader.patternEditorShown (patternEditorVisible);
    newHeader.setVisible (! feedbackPanel->isVisible());
    addChildComponent (newHeader);

    // The window keeps the keys, for the header's space bar.
    setWantsKeyboardFocus (true);
    keysTaken = false;
    refreshSize();
}

void ClickTrackEditor::setHeightLimit (std::function<int (float)> maximumHeightAtScale)
{
    heightLimit = std::move (maximumHeightAtScale);

    if (patternViewport == nullptr)
    {
        // From now on the grid sits in a view of its own, which scrolls when the window is lower
        // than the grid needs; where the plug-in window had it among the rows.
        patternViewport = std::make_unique<juce::Viewport> ("Pattern");
        patternViewport->setScrollBarsShown (true, false, false, false);
        patternViewport->setScrollBarThickness (patternScrollBarThickness);
        auto& scrollBar = patternViewport->getVerticalScrollBar();
        scrollBar.setColour (juce::ScrollBar::thumbColourId, AppStyle::Palette::borderStrong.withAlpha (0.45f));
        scrollBar.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
        patternViewport->setViewedComponent (patternEditor.get(), false);
        patternEditor->setVisible (true);
        addChildComponent (*patternViewport);
        patternViewport->toBehind (statusFooter.get());
    }

    refreshSize();
}

void ClickTrackEditor::refreshSize()
{
    if (feedbackPanel->isVisible())
        return;

    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
    resized();
}

void ClickTrackEditor::applyScale()
{
    // The whole window is scaled as one transform, which every plug-in wrapper and the
    // Standalone size their window from; the drawing is all vector, so text and controls are
    // rasterised afresh at every size.
    AudioProcessorEditor::setScaleFactor (hostScaleFactor * (float) userScalePercent / 100.0f);

    // The height limit is the screen's, in pixels: at another scale it is another height here.
    if (heightLimit != nullptr)
        refreshSize();

    writeMetricsLine();
}

//==============================================================================
void ClickTrackEditor::showFrame()
{
    // A window with a header takes the keys once it shows, so that the space bar reaches it.
    if (header != nullptr && ! keysTaken && isShowing())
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
    const auto countInBars = header != nullptr ? header->getCountInBarsOfRun() : 0;

    secondRow->getBottomControls().getDoubleTimeButton().showEngineState (snapshot);

    if (header != nullptr)
        header->showCountingIn (snapshot.countingIn);

    // The bar and beat show once: in the header when it shows them, else beside the pattern switch.
    auto& beatDisplay = secondRow->getBeatDisplay();
    const auto heardBar = tandrel::ui::findHeardBar (snapshot.standaloneBars, heard);
    beatDisplay.show (heard, countInBars, heardBar);

    if (header != nullptr)
        header->showHeard (heard, heardBar);

    beatDisplay.setVisible (header == nullptr || ! header->isVisible() || ! header->showsBarAndBeat());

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

void ClickTrackEditor::refreshHostStateDisplay()
{
    statusFooter->refreshUpdateStatus();

    // A host time-signature change moves the beat count; the expanded window follows it.
    const auto beats = countBeats();

    if (beats != lastBeatCount)
    {
        lastBeatCount = beats;

        if (patternEditorVisible)
            refreshSize();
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
bool ClickTrackEditor::keyPressed (const juce::KeyPress& key)
{
    if (header == nullptr || ! header->isVisible() || feedbackPanel->isVisible())
        return false;

    return header->keyPressed (key);
}

//==============================================================================
void ClickTrackEditor::setPatternEditorVisible (bool visible)
{
    patternEditorVisible = visible;
    // The switch has already flipped itself when it is the caller; anyone else must not leave
    // its chevron pointing the wrong way.
    secondRow->getToggle().setExpanded (visible);

    if (patternViewport != nullptr)
        patternViewport->setVisible (visible);
    else
        patternEditor->setVisible (visible);

    if (header != nullptr)
        header->patternEditorShown (visible);

    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
    resized();
    repaint();
}

void ClickTrackEditor::openFeedbackForm()
{
    for (auto* child : std::initializer_list<juce::Component*> { firstRow.get(), secondRow.get(), patternEditor.get(), statusFooter.get() })
        child->setEnabled (false);

    if (header != nullptr)
        header->setVisible (false);

    feedbackPanel->open();
    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
    resized();
}

void ClickTrackEditor::closeFeedbackForm()
{
    feedbackPanel->setVisible (false);

    for (auto* child : std::initializer_list<juce::Component*> { firstRow.get(), secondRow.get(), patternEditor.get(), statusFooter.get() })
        child->setEnabled (true);

    if (header != nullptr)
        header->setVisible (true);

    setSize (tandrel::ui::editorWidth, getTargetEditorHeight());
    resized();
}
