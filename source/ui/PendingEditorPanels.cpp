/*
 * Provides three editor pieces drawn in simple form. The first is a selector panel that switches
 * between a feel panel and three sample menus with pitch knobs. The second is a row with a
 * pattern-editor switch beside the bottom controls. The third is a pattern view that repaints
 * about 30 times a second from a pattern-reading callback. Each component forwards its children's
 * change callbacks into its own onChange. In the selector panel, paint, resized and mouseUp all
 * take the switch rectangle from toggleBounds, so the drawn halves and the clickable halves agree.
 */
#include "ui/PendingEditorPanels.h"

#include "engine/BundledSampleLibrary.h"
#include "ui/AppStyle.h"
#include "ui/EditorLayout.h"

namespace
{
    namespace Palette = AppStyle::Palette;

    void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float height,
                    juce::Colour colour, juce::Justification justification = juce::Justification::centred)
    {
        UiHelpers::drawText (g, text, area.toFloat(), { height, colour, justification, 1 }, 1);
    }

    // Maps a slot's sound to its fill colour; off falls through to the plain control background.
    juce::Colour soundColour (tandrel::SubdivisionSound sound)
    {
        switch (sound)
        {
            case tandrel::SubdivisionSound::green:  return Palette::soundAccentGreen;
            case tandrel::SubdivisionSound::orange: return Palette::soundAccentOrange;
            case tandrel::SubdivisionSound::blue:   return Palette::soundAccentBlue;
            case tandrel::SubdivisionSound::off:    break;
        }

        return Palette::controlBackground;
    }
}

//==============================================================================
PendingSelectorPanel::PendingSelectorPanel (TandrelTestAudioProcessor& p, juce::LookAndFeel&)
    : processor (p),
      feelPanel (p),
      accentPitch (p, 0, Palette::soundAccentOrange),
      normalPitch (p, 1, Palette::soundAccentGreen),
      ghostPitch (p, 2, Palette::soundAccentBlue)
{
    // Added hidden; setMode below decides which of them are shown.
    for (auto* child : std::initializer_list<juce::Component*> { &feelPanel, &accentPitch, &normalPitch, &ghostPitch })
        addChildComponent (child);

    const auto notify = [this]
    {
        if (onChange != nullptr)
            onChange();
    };

    feelPanel.onChange = notify;
    accentPitch.onChange = notify;
    normalPitch.onChange = notify;
    ghostPitch.onChange = notify;

    // Reads the sample names before the first paint; setMode then shows the pitch knobs and lays
    // them out.
    refreshSampleSelectors();
    setMode (Mode::sounds);
}

TandrelPitchKnob& PendingSelectorPanel::getPitchKnob (int role) noexcept
{
    // 0 is accent, 1 normal, and any other value, including out-of-range ones, gives the ghost
    // knob.
    return role == 0 ? accentPitch : (role == 1 ? normalPitch : ghostPitch);
}

void PendingSelectorPanel::setMode (Mode newMode)
{
    mode = newMode;
    const auto sounds = mode == Mode::sounds;

    for (int role = 0; role < TandrelTestAudioProcessor::numRoles; ++role)
        getPitchKnob (role).setVisible (sounds);

    feelPanel.setVisible (! sounds);
    // Called directly because switching mode changes which children get bounds, while the panel's
    // size, and so JUCE's own resized trigger, stays the same.
    resized();
    repaint();
}

void PendingSelectorPanel::refreshSampleSelectors()
{
    const auto labels = tandrel::getBundledSampleChoiceLabels();

    for (int role = 0; role < TandrelTestAudioProcessor::numRoles; ++role)
    {
        // A custom sample's display name takes precedence over the bundled label; the stored
        // choice goes through clampBundledChoice before it indexes labels.
        const auto custom = processor.isUsingCustomSample (static_cast<TandrelTestAudioProcessor::SoundRole> (role));
        const auto choice = tandrel::clampBundledChoice (processor.sampleChoices[(size_t) role].load());
        const auto name = custom ? processor.getCustomSample (static_cast<TandrelTestAudioProcessor::SoundRole> (role))->displayName
                                 : labels[choice];

        // Repaints only when a name actually changed, so a refresh with steady choices causes no
        // redraw.
        if (name != sampleNames[(size_t) role])
        {
            sampleNames[(size_t) role] = name;
            repaint();
        }
    }
}

juce::Rectangle<int> PendingSelectorPanel::toggleBounds() const noexcept
{
    const auto height = juce::jmin (getHeight(), 30);
    const auto width = juce::jmin (getWidth(), 258);
    // The switch is at most 258 px wide, centred horizontally, and always 30 px tall. When the
    // panel is shorter, y goes negative to keep it centred on the short strip: height 20 gives y =
    // (20 - 30) / 2 = -5. At 30 px or more, y is 0.
    return { (getWidth() - width) / 2, (height - 30) / 2, width, 30 };
}

void PendingSelectorPanel::resized()
{
    const auto toggle = toggleBounds();
    // The body starts below the switch strip and a further 12 px gap.
    auto body = getLocalBounds().withTrimmedTop (juce::jmin (getHeight(), 30));
    body.removeFromTop (12);

    // Cleared on every pass so paint skips the menus entirely in feel mode, where they stay empty.
    menuBounds = {};

    if (mode == Mode::feel)
    {
        for (int role = 0; role < TandrelTestAudioProcessor::numRoles; ++role)
            getPitchKnob (role).setBounds ({});

        // Inset 8 px on every side, with width and height floored at 0 for tiny panels.
        feelPanel.setBounds (8, body.getY() + 8, juce::jmax (getWidth() - 16, 0), juce::jmax (body.getHeight() - 16, 0));
        return;
    }

    feelPanel.setBounds ({});
    const auto blockHeight = juce::jmin (body.getHeight(), 138);
    // The sounds block is at most 138 px tall, centred vertically in the body, and aligned with
    // the switch's x and width. Three 34 px rows with two 18 px gaps fill exactly 138 px, so the
    // third gap comes out empty.
    auto block = juce::Rectangle<int> (toggle.getX(), body.getY() + (body.getHeight() - blockHeight) / 2, toggle.getWidth(), blockHeight);

    for (int role = 0; role < TandrelTestAudioProcessor::numRoles; ++role)
    {
        auto row = block.removeFromTop (34);
        block.removeFromTop (18);
        // Each row puts the knob on the right, at most 30 px wide, then a 14 px gap; what remains
        // becomes that role's menu area.
        getPitchKnob (role).setBounds (row.removeFromRight (juce::jmin (row.getWidth(), 30)));
        row.removeFromRight (14);
        menuBounds[(size_t) role] = row;
    }
}

void PendingSelectorPanel::paint (juce::Graphics& g)
{
    const auto toggle = toggleBounds();
    g.setColour (Palette::borderStrong);
    g.fillRect (toggle);

    const auto inner = toggle.reduced (2);
    // The left half is FEEL and the right half SOUNDS, the same split mouseUp tests. The selected
    // half gets the selected fill and the primary text colour.
    const auto leftWidth = inner.getWidth() / 2;
    const auto feelSegment = inner.withWidth (leftWidth);
    const auto soundsSegment = inner.withTrimmedLeft (leftWidth);
    const auto feelSelected = mode == Mode::feel;

    g.setColour (feelSelected ? Palette::selectedFill : Palette::controlBackground);
    g.fillRect (feelSegment);
    g.setColour (feelSelected ? Palette::controlBackground : Palette::selectedFill);
    g.fillRect (soundsSegment);
    drawLabel (g, "FEEL", feelSegment, 11.5f, feelSelected ? Palette::textPrimary : Palette::textSecondary);
    drawLabel (g, "SOUNDS", soundsSegment, 11.5f, feelSelected ? Palette::textSecondary : Palette::textPrimary);
    g.setColour (Palette::borderStrong);
    // A 2 px divider at the split, full switch height.
    g.fillRect (inner.getX() + leftWidth, toggle.getY(), 2, toggle.getHeight());

    const juce::Colour roleColours[] { Palette::soundAccentOrange, Palette::soundAccentGreen, Palette::soundAccentBlue };

    for (size_t role = 0; role < menuBounds.size(); ++role)
    {
        const auto area = menuBounds[role].toFloat();

        if (area.isEmpty())
            continue;

        g.setColour (Palette::controlBackground);
        g.fillRoundedRectangle (area, area.getHeight() * 0.5f);
        g.setColour (roleColours[role]);
        g.drawRoundedRectangle (area.reduced (1.25f), area.getHeight() * 0.5f - 1.25f, 2.5f);
        // The name is upper-cased and drawn left-justified, inset 14 px from the left end and 32
        // px from the right.
        drawLabel (g, sampleNames[role].toUpperCase(), menuBounds[role].withTrimmedLeft (14).withTrimmedRight (32),
                   12.0f, Palette::textPrimary, juce::Justification::centredLeft);
    }
}

void PendingSelectorPanel::mouseUp (const juce::MouseEvent& event)
{
    const auto toggle = toggleBounds();

    if (! toggle.contains (event.getPosition()))
        return;

    // Clicks at or right of the midpoint select SOUNDS: with a 258 px switch at x 0, x 129 gives
    // SOUNDS and x 128 gives FEEL.
    const auto newMode = event.x - toggle.getX() >= toggle.getWidth() / 2 ? Mode::sounds : Mode::feel;

    // Clicking the half already selected changes nothing and fires no onChange.
    if (newMode != mode)
    {
        setMode (newMode);

        if (onChange != nullptr)
            onChange();
    }
}

//==============================================================================
void PendingPatternEditorToggle::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (Palette::warmAccentSurface);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (Palette::borderSubtle.withAlpha ((juce::uint8) 0xA6));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    drawLabel (g, "PATTERN EDITOR", getLocalBounds().reduced (30, 0), 11.5f, Palette::textSecondary,
               juce::Justification::centredLeft);

    const auto cx = bounds.getRight() - 16.0f;
    const auto cy = bounds.getCentreY();
    // d flips the chevron: when expanded, the middle point sits 2 px below centre and the ends 2
    // px above, so it points down; otherwise it points up.
    const auto d = expanded ? 2.0f : -2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (cx - 4.0f, cy - d);
    chevron.lineTo (cx, cy + d);
    chevron.lineTo (cx + 4.0f, cy - d);
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void PendingPatternEditorToggle::mouseUp (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}

PendingSecondRow::PendingSecondRow (TandrelTestAudioProcessor& p, bool initiallyExpanded)
    : bottomControls (p)
{
    // The switch paints from its own expanded flag, so the row flips the flag and repaints before
    // reporting the new state.
    toggle.expanded = initiallyExpanded;
    toggle.onClick = [this]
    {
        toggle.expanded = ! toggle.expanded;
        toggle.repaint();

        if (onPatternEditorToggled != nullptr)
            onPatternEditorToggled (toggle.expanded);
    };

    bottomControls.onChange = [this]
    {
        if (onChange != nullptr)
            onChange();
    };

    addAndMakeVisible (toggle);
    addAndMakeVisible (bottomControls);
}

void PendingSecondRow::resized()
{
    const auto split = tandrel::ui::splitRow (getWidth(), getHeight());
    const auto toggleHeight = juce::jmin (getHeight(), 30);
    // The switch is bottom-aligned, at most 30 px tall and 194 px wide, inside the left part from
    // splitRow.
    toggle.setBounds (0, getHeight() - toggleHeight, juce::jmin (split.left.getWidth(), 194), toggleHeight);
    bottomControls.setBounds (split.right);
}

//==============================================================================
PendingPatternEditor::PendingPatternEditor (TandrelTestAudioProcessor&, std::function<tandrel::BeatPattern()> reader)
    : readPattern (std::move (reader))
{
    // Repaints about 30 times a second, so changes read through readPattern show without any
    // notification.
    startTimer (33);
}

PendingPatternEditor::~PendingPatternEditor()
{
    stopTimer();
}

void PendingPatternEditor::timerCallback()
{
    repaint();
}

void PendingPatternEditor::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.setColour (Palette::canvasBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 16.0f);
    g.setColour (Palette::borderSubtle);
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 16.0f, 1.0f);

    const auto pattern = readPattern();
    const auto beats = (int) pattern.size();

    // An empty pattern leaves only the rounded background and border.
    if (beats == 0)
        return;

    const auto contentWidth = juce::jmax (w - 48, 0);
    const auto contentHeight = juce::jmax (h - 24, 0);
    // Two columns from two beats up, rows from patternGridRows; rows is floored at 1 only for the
    // division.
    const auto columns = beats >= 2 ? 2 : 1;
    const auto rows = tandrel::ui::patternGridRows (beats);
    const auto columnWidth = contentWidth / columns;
    const auto rowHeight = contentHeight / juce::jmax (rows, 1);

    g.setColour (Palette::borderSubtle);

    // A vertical divider between the two columns, drawn only when there is room for it.
    if (columns == 2 && contentHeight > 16)
        g.fillRect (columnWidth + 24, 20, 1, contentHeight - 16);

    for (int k = 1; k < rows; ++k)
        if (contentWidth > 16)
            g.fillRect (32, 12 + k * rowHeight, contentWidth - 16, 1);

    for (int beat = 0; beat < beats; ++beat)
    {
        const auto column = columns == 2 ? beat % 2 : 0;
        const auto row = columns == 2 ? beat / 2 : beat;
        // Beats run left to right, then down. With 5 beats, beat index 4 sits in column 0, row 2.
        const auto innerX = 24 + column * columnWidth + 28;
        const auto innerY = 12 + row * rowHeight + 5;
        const auto innerWidth = juce::jmax (columnWidth - 56, 0);

        drawLabel (g, "BEAT " + juce::String (beat + 1), { innerX, innerY, juce::jmin (innerWidth, 120), 29 }, 13.0f,
                   Palette::textSecondary, juce::Justification::centredLeft);

        const auto& slots = pattern[(size_t) beat];
        const auto count = (int) slots.size();
        // Width used to centre the row: 40 px per slot, 10 px between slots, plus 76. With 4 slots
        // that is 160 + 30 + 76 = 266, so rowX is the cell centre minus 133.
        const auto totalWidth = 40 * count + 10 * (juce::jmax (count, 1) - 1) + 76;
        const auto rowX = innerX + innerWidth / 2 - totalWidth / 2;
        const auto slotsY = innerY + 29 + 24;

        drawLabel (g, "-", { rowX, slotsY + 8, 24, 24 }, 21.0f, Palette::textPrimary);
        // The plus sits 14 px after the last slot's 50 px step.
        drawLabel (g, "+", { rowX + 38 + 50 * count + 14, slotsY + 8, 24, 24 }, 21.0f, Palette::textPrimary);

        for (int slot = 0; slot < count; ++slot)
        {
            const auto circle = juce::Rectangle<float> ((float) (rowX + 38 + 50 * slot), (float) slotsY, 40.0f, 40.0f);
            const auto sound = slots[(size_t) slot];
            g.setColour (soundColour (sound));
            g.fillEllipse (circle);
            // Off slots get a thin, subtle ring; sounding slots get a thicker, near-white ring.
            g.setColour (sound == tandrel::SubdivisionSound::off ? Palette::borderSubtle : juce::Colours::white.withAlpha ((juce::uint8) 0xEB));
            g.drawEllipse (circle.reduced (1.0f), sound == tandrel::SubdivisionSound::off ? 1.5f : 2.5f);
            // Labels are 46 px wide and start 3 px left of the 40 px circle, so each centres under
            // its slot.
            drawLabel (g, juce::String (tandrel::getSubdivisionLabel (count, slot)).toUpperCase(),
                       { (int) circle.getX() - 3, slotsY + 48, 46, 16 }, 9.0f, Palette::textMuted);
        }
    }
}
