/*
 * Places the volume panel and the selector panel side by side, with the split decided by splitRow,
 * and funnels both panels' onChange into this row's single onChange. When the split reports that
 * the width is too small, it writes a diagnostic line. refreshFromProcessor repaints the children
 * and reloads the sample selectors after the processor has changed from elsewhere.
 */
#include "ui/TandrelFirstRow.h"

#include "ui/DiagnosticLines.h"
#include "ui/EditorLayout.h"

TandrelFirstRow::TandrelFirstRow (TandrelTestAudioProcessor& processor, juce::LookAndFeel& editorLookAndFeel)
    : volumePanel (processor), selectorPanel (processor, editorLookAndFeel)
{
    // onChange is looked up when a panel fires, not when the lambda is made, so it may be assigned
    // after construction.
    const auto notify = [this]
    {
        if (onChange != nullptr)
            onChange();
    };

    volumePanel.onChange = notify;
    selectorPanel.onChange = notify;

    addAndMakeVisible (volumePanel);
    addAndMakeVisible (selectorPanel);
}

TandrelFirstRow::~TandrelFirstRow() = default;

void TandrelFirstRow::resized()
{
    const auto split = tandrel::ui::splitRow (getWidth(), getHeight());

    // Written once per stretch of too-narrow widths, not on every layout pass.
    if (! split.overflows)
    {
        // Clearing the flag lets the next drop below the usable width be logged again.
        overflowLogged = false;
    }
    else if (! overflowLogged)
    {
        overflowLogged = true;
        tandrel::ui::writeDiagnosticLine (tandrel::ui::firstRowOverflowLine (getWidth()));
    }

    volumePanel.setBounds (split.left);
    selectorPanel.setBounds (split.right);
}

void TandrelFirstRow::refreshFromProcessor()
{
    volumePanel.repaint();
    selectorPanel.refreshSampleSelectors();

    // Each role has its own pitch knob, and every one is repainted.
    for (int role = 0; role < TandrelTestAudioProcessor::numRoles; ++role)
        selectorPanel.getPitchKnob (role).repaint();

    selectorPanel.getFeelPanel().repaint();
}
