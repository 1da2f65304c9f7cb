/*
 * Draws the pattern grid and turns clicks and button presses on it into pattern edits. Each paint,
 * click and button refresh reads the pattern afresh through readPattern and recomputes the targets
 * with the layout functions, so what is drawn, what is hit and what the buttons stand for share
 * one geometry. A release or press goes through performTarget, which runs the matching processor
 * command, tells the host only when the pattern changed, calls onChange and then moves the buttons
 * onto the new targets. Icons are stroked paths built on a small unit grid. Each slot circle is
 * sized and coloured from its role's volume, its mute and the master gain.
 */
#include "ui/pattern/PatternEditor.h"

#include "ui/style/AppStyle.h"
#include "ui/controls/ControlMappings.h"
#include "ui/controls/ParameterEdits.h"

#include <algorithm>

namespace
{
    namespace Palette = AppStyle::Palette;
    using tandrel::SubdivisionSound;

    // Extra scale for the slot being heard, applied on top of its volume scale.
    constexpr float playingGrowth = 1.05f;

    /** The icons are drawn on a 50-unit grid that maps onto an 11-pixel box. */
    struct IconGrid
    {
        // Side of the square each icon is drawn into; paintActionButton centres this box in the
        // button.
        static constexpr float boxSize = 11.0f;

        // Top-left corner of the icon box in the component's coordinates; every point is an offset
        // from it.
        juce::Point<float> origin;
        // Pixels per grid unit: 50 units × 0.22 = 11 pixels, the box size, so grid point (25, 25)
        // lands at the box centre, 5.5 pixels in on each axis.
        static constexpr float unit = 0.22f;

        // Maps a grid point to pixels; for example, (40, 25) becomes origin + (8.8, 5.5).
        juce::Point<float> at (float x, float y) const noexcept { return origin + juce::Point<float> (x * unit, y * unit); }
        // Scales a length without adding the origin, for radii and rectangle sides.
        float length (float units) const noexcept { return units * unit; }
    };

    // An open arc round a point just right of and below the box centre, plus two strokes meeting
    // at a corner at the upper left.
    juce::Path resetIcon (const IconGrid& grid)
    {
        juce::Path path;
        const auto centre = grid.at (28.0f, 27.0f);
        const auto radius = grid.length (17.0f);
        // JUCE measures these angles in radians clockwise from twelve o'clock; the last argument
        // starts the arc as its own sub-path.
        path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f,
                            0.92f * juce::MathConstants<float>::pi, 3.64f * juce::MathConstants<float>::pi, true);

        // The two strokes meet at (9, 26): one comes down from (9, 12) and one goes across to (23,
        // 26).
        path.startNewSubPath (grid.at (9.0f, 12.0f));
        path.lineTo (grid.at (9.0f, 26.0f));
        path.lineTo (grid.at (23.0f, 26.0f));
        return path;
    }

    // A 21-unit rounded square at the lower right in front, and the outline of a second sheet that
    // shows above it and to its left.
    juce::Path copyIcon (const IconGrid& grid)
    {
        juce::Path path;
        const auto front = grid.at (21.0f, 21.0f);
        // The corner radius of 2 is in pixels, not grid units.
        path.addRoundedRectangle (front.x, front.y, grid.length (21.0f), grid.length (21.0f), 2.0f);

        // The part of the sheet behind that shows.
        path.startNewSubPath (grid.at (33.0f, 21.0f));
        path.lineTo (grid.at (33.0f, 15.0f));
        // Each quadraticTo rounds one corner with a 6-unit radius, its control point at the sharp
        // corner it replaces.
        path.quadraticTo (grid.at (33.0f, 9.0f), grid.at (27.0f, 9.0f));
        path.lineTo (grid.at (14.0f, 9.0f));
        path.quadraticTo (grid.at (8.0f, 9.0f), grid.at (8.0f, 15.0f));
        path.lineTo (grid.at (8.0f, 28.0f));
        path.quadraticTo (grid.at (8.0f, 34.0f), grid.at (14.0f, 34.0f));
        // The outline stops at x = 20, just left of the front sheet's edge at 21, so the back
        // sheet is drawn only where the front one does not cover it.
        path.lineTo (grid.at (20.0f, 34.0f));
        return path;
    }

    // A horizontal stroke across the middle row, 30 units long from 10 to 40.
    juce::Path minusIcon (const IconGrid& grid)
    {
        juce::Path path;
        path.startNewSubPath (grid.at (10.0f, 25.0f));
        path.lineTo (grid.at (40.0f, 25.0f));
        return path;
    }

    // The minus stroke plus a vertical one through the same point (25, 25), so the two cross at
    // the box centre.
    juce::Path plusIcon (const IconGrid& grid)
    {
        auto path = minusIcon (grid);
        path.startNewSubPath (grid.at (25.0f, 10.0f));
        path.lineTo (grid.at (25.0f, 40.0f));
        return path;
    }

    // A top stroke, a clip with rounded upper corners, a board and a check mark on the board.
    juce::Path pasteIcon (const IconGrid& grid)
    {
        juce::Path path;
        path.startNewSubPath (grid.at (14.0f, 9.0f));
        path.lineTo (grid.at (36.0f, 9.0f));

        // The clip.
        path.startNewSubPath (grid.at (17.0f, 3.0f));
        path.lineTo (grid.at (33.0f, 3.0f));
        path.quadraticTo (grid.at (37.0f, 3.0f), grid.at (37.0f, 7.0f));
        path.lineTo (grid.at (37.0f, 15.0f));
        path.lineTo (grid.at (13.0f, 15.0f));
        path.lineTo (grid.at (13.0f, 7.0f));
        path.quadraticTo (grid.at (13.0f, 3.0f), grid.at (17.0f, 3.0f));

        // The board and its check mark.
        const auto board = grid.at (8.0f, 11.0f);
        // The board spans units 8 to 42 across and 11 to 43 down; the clip's lower edge at 15 lies
        // inside the board's top.
        path.addRoundedRectangle (board.x, board.y, grid.length (34.0f), grid.length (32.0f), 2.0f);

        // Check mark: down-right from (17, 28) to (23, 34), then up to (35, 21).
        path.startNewSubPath (grid.at (17.0f, 28.0f));
        path.lineTo (grid.at (23.0f, 34.0f));
        path.lineTo (grid.at (35.0f, 21.0f));
        return path;
    }
} // namespace

namespace tandrel::ui
{

PatternEditor::PatternEditor (ClickTrackProcessor& p)
    : processor (p)
{
    // By default each call asks the processor for its current editable pattern, so nothing held
    // here goes stale when that pattern changes.
    readPattern = [this] { return processor.getEditablePattern(); };
}

PatternEditor::~PatternEditor() = default;

void PatternEditor::setPlayingSlot (std::optional<PlayingSlot> slot)
{
    // Two empty values count as the same, and two present ones match on beat and slot index only,
    // so a repeat of the slot already lit costs no repaint.
    const auto same = slot.has_value() == playingSlot.has_value()
                   && (! slot.has_value() || (slot->beatIndex == playingSlot->beatIndex && slot->slotIndex == playingSlot->slotIndex));

    if (! same)
    {
        playingSlot = slot;
        repaint();
    }
}

//==============================================================================
void PatternEditor::mouseUp (const juce::MouseEvent& event)
{
    // Targets come from the pattern and size at the moment of release, not from what was last
    // painted or from buttonTargets.
    const auto pattern = readPattern();
    const auto targets = tandrel::ui::computePatternHitTargets (getWidth(), getHeight(), pattern);

    // The first target in list order that contains the point wins; a release outside every target
    // does nothing.
    if (const auto hit = tandrel::ui::findPatternHitTarget (targets, event.position))
        performTarget (*hit);
}

void PatternEditor::performTarget (const HitTarget& target)
{
    // One click is one edit: the host hears of it when the pattern really changed.
    const auto before = processor.getEditablePattern();
    // copyBeat changes only the clipboard, so the pattern compares equal and the host is not told;
    // onChange still runs.
    performAction (target);

    if (processor.getEditablePattern() != before)
        tandrel::ui::tellHostSavedStateChanged (processor);

    if (onChange != nullptr)
        onChange();

    // An added or removed slot, or a reset, moves and adds targets, so the buttons are put on the
    // new list before the repaint.
    refreshTargetButtons();
    repaint();
}

void PatternEditor::resized()
{
    // Target bounds depend on width and height, so a resize moves every button.
    refreshTargetButtons();
}

namespace
{
    // Compares two target lists element by element on action, beat, slot and bounds; lists of
    // different lengths never match.
    bool sameTargets (const std::vector<PatternEditor::HitTarget>& a, const std::vector<PatternEditor::HitTarget>& b)
    {
        return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const auto& x, const auto& y)
        {
            return x.action == y.action && x.beatIndex == y.beatIndex && x.slotIndex == y.slotIndex && x.bounds == y.bounds;
        });
    }
}

void PatternEditor::refreshTargetButtons()
{
    const auto pattern = readPattern();
    auto targets = tandrel::ui::computePatternHitTargets (getWidth(), getHeight(), pattern);

    // Buttons not yet given a target in this pass; whatever is left at the end is hidden.
    std::vector<PatternTargetButton*> unused;

    for (auto& button : targetButtons)
        unused.push_back (button.get());

    for (const auto& target : targets)
    {
        // The button that stood for this target keeps standing for it, focus and all.
        auto found = std::find_if (unused.begin(), unused.end(), [&target] (auto* b) { return b->standsFor (target); });

        // When no button stands for this target, a hidden one is reused, so the list only grows
        // when every existing button is in use.
        if (found == unused.end())
            found = std::find_if (unused.begin(), unused.end(), [] (auto* b) { return ! b->isVisible(); });

        PatternTargetButton* button = nullptr;

        if (found != unused.end())
        {
            button = *found;
            unused.erase (found);
        }
        else
        {
            // The new button calls performTarget and reads through readPattern, so a press acts
            // like a release on the editor; targetButtons owns it.
            targetButtons.push_back (std::make_unique<PatternTargetButton> ([this] (const HitTarget& t) { performTarget (t); },
                                                                             [this] { return readPattern(); }));
            button = targetButtons.back().get();
            // Added as a child but not shown; setVisible below shows it once it has a target.
            addChildComponent (*button);
        }

        button->setTarget (target);
        button->setVisible (true);
    }

    // For example, removing a slot leaves one fewer cycleSlot target, so one button ends up hidden
    // until a later target takes it.
    for (auto* button : unused)
        button->setVisible (false);

    // Kept so that paint can notice a pattern whose targets no longer match the buttons.
    buttonTargets = std::move (targets);
}

// Walks buttonTargets in order and collects, for each target, every visible button standing for
// it, so the result follows target order rather than creation order.
std::vector<PatternTargetButton*> PatternEditor::getTargetButtons() const
{
    std::vector<PatternTargetButton*> visible;

    for (const auto& target : buttonTargets)
        for (const auto& button : targetButtons)
            if (button->isVisible() && button->standsFor (target))
                visible.push_back (button.get());

    return visible;
}

void PatternEditor::performAction (const HitTarget& target)
{
    // The target stores its action as an int; it is cast back to the enum here.
    switch (static_cast<PatternAction> (target.action))
    {
        case PatternAction::cycleSlot:
            processor.cyclePatternSlotSound (target.beatIndex, target.slotIndex);
            break;

        case PatternAction::addSlot:
            processor.addPatternSlotToBeat (target.beatIndex);
            break;

        case PatternAction::removeSlot:
            processor.removePatternSlotFromBeat (target.beatIndex);
            break;

        case PatternAction::resetBeat:
            processor.resetPatternBeat (target.beatIndex);
            break;

        case PatternAction::copyBeat:
        {
            // Read afresh: the beat as it is at the moment of copying, not as it was painted.
            const auto pattern = readPattern();

            // A beat index outside the pattern leaves clipboard and copiedBeatIndex as they were.
            if (target.beatIndex >= 0 && target.beatIndex < (int) pattern.size())
            {
                // The beat's whole slot list is copied out of a local pattern, so later edits to
                // that beat do not reach the clipboard.
                clipboard = pattern[(size_t) target.beatIndex];
                copiedBeatIndex = target.beatIndex;
            }
            break;
        }

        case PatternAction::pasteBeat:
            // Without a clipboard a paste does nothing, the pattern compares equal and
            // performTarget does not tell the host.
            if (clipboard.has_value())
                processor.replacePatternBeat (target.beatIndex, *clipboard);
            break;
    }
}

//==============================================================================
void PatternEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::canvasBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 16.0f);
    g.setColour (Palette::borderSubtle);
    // Inset by half a pixel so the 1-pixel border falls on whole pixels; jmax keeps the size from
    // going negative in a component under one pixel across.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 16.0f, 1.0f);

    // One read serves the whole paint, so the target check, the grid and every cell below see the
    // same pattern.
    const auto pattern = readPattern();

    // A pattern that changed shape without a click here (the host, a preset) gets its buttons
    // once this paint is over.
    if (! sameTargets (tandrel::ui::computePatternHitTargets (getWidth(), getHeight(), pattern), buttonTargets))
        triggerAsyncUpdate();

    // With no beats there is no grid, only the background and border.
    if (pattern.empty())
        return;

    const auto& playing = playingSlot;
    const auto grid = tandrel::ui::computePatternGrid (getWidth(), getHeight(), (int) pattern.size());

    g.setColour (Palette::borderSubtle);

    // Column separators sit at 24 + k × columnWidth, the left margin plus k columns, and run from
    // y = 20 to 8 pixels above the content's bottom (top 12, so height contentHeight − 16 ends at
    // contentHeight + 4); they are skipped when the content is 16 pixels high or less.
    if (grid.contentHeight > 16)
        for (int k = 1; k < grid.columns; ++k)
            g.fillRect ((float) (k * grid.columnWidth + 24), 20.0f, 1.0f, (float) (grid.contentHeight - 16));

    // Row separators sit at 12 + k × rowHeight, from x = 32 to 8 pixels short of the content's
    // right edge.
    if (grid.contentWidth > 16)
        for (int k = 1; k < grid.rows; ++k)
            g.fillRect (32.0f, (float) (12 + k * grid.rowHeight), (float) (grid.contentWidth - 16), 1.0f);

    const AppStyle::TextStyle titleStyle { 13.0f, Palette::textSecondary, juce::Justification::centredLeft, 1 };
    const AppStyle::TextStyle stepStyle { 21.0f, Palette::textPrimary, juce::Justification::centred, 1 };
    const AppStyle::TextStyle labelStyle { AppStyle::smallTextHeight, Palette::textMuted, juce::Justification::centred, 1 };

    for (int beat = 0; beat < (int) pattern.size(); ++beat)
    {
        const auto& slots = pattern[(size_t) beat];
        const auto cell = tandrel::ui::computeBeatCellGeometry (grid, beat, (int) slots.size());

        // A compact cell has room for the beat's number alone; its place in the grid says the rest.
        UiHelpers::drawText (g, (grid.compact ? juce::String() : juce::String ("BEAT ")) + juce::String (beat + 1),
                             cell.title, titleStyle, 1);

        const auto copiedHere = copiedBeatIndex.has_value() && *copiedBeatIndex == beat;
        // Reset is drawn disabled when the beat already matches its reset pattern;
        // computePatternHitTargets gives it no target then, so a click there does nothing.
        paintActionButton (g, cell.buttons[0], ActionIcon::reset, tandrel::ui::beatDiffersFromReset (pattern, beat), false);
        // Copy is always enabled and is drawn as active on the beat whose slots are in the
        // clipboard.
        paintActionButton (g, cell.buttons[1], ActionIcon::copy, true, copiedHere);
        // Paste looks enabled only when there is a clipboard and on a beat other than the one
        // copied.
        paintActionButton (g, cell.buttons[2], ActionIcon::paste, clipboard.has_value() && ! copiedHere, false);

        if (grid.compact)
        {
            // Up in the header among the other buttons, "-" and "+" wear the same face.
            paintActionButton (g, cell.minus, ActionIcon::removeSlot, true, false);
            paintActionButton (g, cell.plus, ActionIcon::addSlot, true, false);
        }
        else
        {
            UiHelpers::drawText (g, "-", cell.minus, stepStyle, 1);
            UiHelpers::drawText (g, "+", cell.plus, stepStyle, 1);
        }

        for (int slot = 0; slot < (int) slots.size(); ++slot)
        {
            const auto isPlaying = playing.has_value() && playing->beatIndex == beat && playing->slotIndex == slot;
            paintSlot (g, cell.slots[(size_t) slot], slots[(size_t) slot], isPlaying);

            const auto label = juce::String (tandrel::getSubdivisionLabel ((int) slots.size(), slot)).toUpperCase();
            UiHelpers::drawText (g, label, cell.labels[(size_t) slot], labelStyle, 1);
        }
    }
}

float PatternEditor::roleVolumeFraction (SubdivisionSound sound) const
{
    const auto role = tandrel::roleIndexForSound (sound);

    // A sound with no role index is drawn at full size.
    if (role < 0)
        return 1.0f;

    const auto* volume = processor.getSettings().getVolumeParameter ((size_t) role);
    // The parameter is divided by 100 and clamped: 75 gives 0.75, 130 gives 1. A missing parameter
    // gives 0, which isRoleSilent then counts as silent.
    return volume != nullptr ? juce::jlimit (0.0f, 1.0f, volume->get() / 100.0f) : 0.0f;
}

bool PatternEditor::isRoleSilent (SubdivisionSound sound) const
{
    const auto role = tandrel::roleIndexForSound (sound);

    if (role < 0)
        return false;

    const auto* master = processor.getSettings().getMasterGainParameter();
    const auto masterSilent = master != nullptr && tandrel::ui::isMasterSilent (master->get());
    const auto muted = tandrel::ui::isMuted (processor.getSettings().getMuteParameter ((size_t) role));
    // Any one of three silences the role: the master gain is silent, the role is muted, or its
    // volume is zero.
    return masterSilent || muted || roleVolumeFraction (sound) <= 0.0f;
}

void PatternEditor::paintSlot (juce::Graphics& g, juce::Rectangle<float> square, SubdivisionSound sound,
                                      bool playing) const
{
    const auto isOff = sound == SubdivisionSound::off;
    const auto silent = isRoleSilent (sound);
    // An off slot keeps its full square; the others shrink with volume, from half the square at 0%
    // to all of it at 100%.
    const auto scale = isOff ? 1.0f : tandrel::ui::slotScaleForVolume (roleVolumeFraction (sound));
    const auto size = square.getWidth();
    // Example: a 40-pixel square at 50% volume gives scale 0.75, a 30-pixel circle and a 5-pixel
    // offset; while playing it is 31.5 pixels with an offset of 4.25. At full volume while playing
    // it is 42 pixels with an offset of −1, past the square's edge.
    const auto diameter = size * scale * (playing ? playingGrowth : 1.0f);
    const auto offset = (size - diameter) / 2.0f;
    const juce::Rectangle<float> circle { square.getX() + offset, square.getY() + offset, diameter, diameter };

    // The halo is drawn first, 2 pixels wider than the square on each side, so the circle covers
    // its middle.
    if (playing)
    {
        g.setColour (AppStyle::colourForSound (sound).withAlpha ((juce::uint8) 0x2E));
        g.fillEllipse (square.expanded (2.0f));
    }

    // Off slots take the control background, silent roles the muted colour, and the others their
    // sound's colour.
    g.setColour (isOff ? Palette::controlBackground : (silent ? Palette::mutedControl : AppStyle::colourForSound (sound)));
    g.fillEllipse (circle);

    // Off slots get a thin border and sounding slots a thicker white ring.
    if (isOff)
    {
        g.setColour (Palette::borderSubtle);
        g.drawEllipse (circle, 1.5f);
    }
    else
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xEB));
        g.drawEllipse (circle, 2.5f);
    }

    // The playing ring is drawn last, over everything, just outside the square.
    if (playing)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x9E));
        g.drawEllipse (square.expanded (1.25f), 3.0f);
    }
}

void PatternEditor::paintActionButton (juce::Graphics& g, juce::Rectangle<float> area, ActionIcon icon,
                                              bool enabled, bool active) const
{
    // The full-size button's corner of 12 and its centred icon, kept in proportion when smaller.
    const auto corner = 12.0f * area.getWidth() / tandrel::ui::patternActionButtonSize;

    if (active)
        g.setColour (Palette::selectedFill);
    else
        g.setColour (Palette::controlBackground.withAlpha (enabled ? 1.0f : 0.62f));

    g.fillRoundedRectangle (area, corner);

    const auto ink = enabled ? Palette::textSecondary : Palette::borderSubtle;
    g.setColour (ink);
    g.drawRoundedRectangle (area, corner, enabled ? 1.8f : 1.2f);

    // Centres the 11-pixel icon box; a 21-pixel area gives an inset of 5. The width sets both
    // insets, so the icon is centred vertically only in a square area.
    const auto inset = (area.getWidth() - IconGrid::boxSize) / 2.0f;
    const IconGrid grid { area.getPosition() + juce::Point<float> (inset, inset) };
    // The plus icon is the fallback after the switch, so addSlot and any other value draw a plus.
    const auto path = [icon, &grid]
    {
        switch (icon)
        {
            case ActionIcon::reset:      return resetIcon (grid);
            case ActionIcon::copy:       return copyIcon (grid);
            case ActionIcon::paste:      return pasteIcon (grid);
            case ActionIcon::removeSlot: return minusIcon (grid);
            case ActionIcon::addSlot:    break;
        }

        return plusIcon (grid);
    }();

    g.strokePath (path, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace tandrel::ui
