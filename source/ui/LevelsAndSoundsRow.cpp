/*
 * Lays out the editor's first row as a volume panel on the left and a selector panel on the right,
 * using the column split from splitEditorRow. Both panels' change callbacks feed the row's single
 * onChange. refreshFromProcessor passes the editor's periodic refresh down to the panels, the
 * three pitch knobs and the feel panel.
 */
#include "ui/LevelsAndSoundsRow.h"

#include "ui/DiagnosticLines.h"
#include "ui/EditorLayout.h"
#include "ui/style/EditorRowLayout.h"

namespace tandrel::ui
{

LevelsAndSoundsRow::LevelsAndSoundsRow (ClickTrackProcessor& processor, juce::LookAndFeel& editorLookAndFeel)
    : volumePanel (processor), selectorPanel (processor, editorLookAndFeel)
{
    // Checks onChange when a panel fires, not when the lambda is made, so a callback assigned
    // after construction is still reached.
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

LevelsAndSoundsRow::~LevelsAndSoundsRow() = default;

void LevelsAndSoundsRow::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto split = tandrel::ui::splitEditorRow (w);

    // Written once per stretch of too-narrow widths, not on every layout pass.
    if (! split.overflow)
    {
        overflowLogged = false;
    }
    else if (! overflowLogged)
    {
        overflowLogged = true;
        tandrel::ui::writeDiagnosticLine (tandrel::ui::firstRowOverflowLine (getWidth()));
    }

    volumePanel.setBounds (0, 0, split.left, h);
    // The right panel takes whatever width is left after the left column and the gap.
    selectorPanel.setBounds (split.left + split.gap, 0, w - split.left - split.gap, h);
}

void LevelsAndSoundsRow::refreshFromProcessor()
{
    using Role = ClickTrackProcessor::SoundRole;

    volumePanel.repaint();
    selectorPanel.refreshAllSampleSelectors();

    for (const auto role : { Role::accent, Role::normal, Role::ghost })
        selectorPanel.getPitchKnob (role).repaint();

    selectorPanel.getFeelPanel().repaint();
}

} // namespace tandrel::ui
