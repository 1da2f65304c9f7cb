/*
 * Shows the current bar and beat as a large or small badge, with a caption, an accent flash, and
 * in the large size optional tempo and SILENT columns. show() builds a Shown value from the heard
 * beat, the count-in length and the bar info, and compares it with what is on screen. Only when
 * the two differ does it store the new value, update the accessibility description and repaint,
 * and it returns whether that happened. paint draws solely from the stored value, so it never
 * reads the inputs directly.
 */
#include "ui/beat/BeatDisplay.h"

#include "model/BarNumbering.h"
#include "ui/style/AppStyle.h"

namespace
{
    namespace Palette = AppStyle::Palette;

    /** A middle dot between bar and beat. */
    juce::String middleDot() { return juce::String::charToString ((juce::juce_wchar) 0x00B7); }
}

namespace tandrel::ui
{

BeatDisplay::BeatDisplay (Size sizeToUse)
    : size (sizeToUse)
{
    // The display takes no clicks, so presses reach the components beneath it.
    setInterceptsMouseClicks (false, false);
    setTitle (size == Size::large ? "Bar and beat (large count)" : "Bar and beat");
}

BeatDisplay::~BeatDisplay() = default;

bool BeatDisplay::show (const HeardBeat& heard, int countInBars, const HeardBar& bar, bool showTempo)
{
    // Without a position, next keeps Shown's default bar and beat.
    Shown next;

    if (heard.hasPosition)
    {
        // Bar indices below countInBars belong to the count-in. barNumberAfterCountIn turns the
        // index into the number shown.
        const auto inCountIn = heard.barIndex < countInBars;
        next.countIn = inCountIn;
        next.bar = juce::String (barNumberAfterCountIn (heard.barIndex, countInBars));
        // beatIndex counts from zero, so index 0 is shown as beat 1.
        next.beat = juce::String (heard.beatIndex + 1);
    }

    next.lit = heard.playing;
    // A bar is marked silent only when the bar info is known, says silent, and a position exists.
    next.silent = bar.known && bar.silent && heard.hasPosition;

    // Tempo appears only on the large display, when requested and when the bar is known, with one
    // decimal place, so 92.5 reads "92.5".
    if (showTempo && bar.known && size == Size::large)
        next.tempo = juce::String (bar.bpm, 1);
    next.flash = accentFlashLevel (heard);

    // An unchanged state returns false with no description update and no repaint, so frequent
    // calls cost only the comparison.
    if (next == shown)
        return false;

    shown = next;
    setDescription (describe());
    repaint();
    return true;
}

juce::String BeatDisplay::describe() const
{
    // Example: a playing, silent bar 3, beat 2 with no tempo reads "bar 3 beat 2 playing silent".
    return "bar " + shown.bar + " beat " + shown.beat + (shown.lit ? " playing" : " stopped")
         + (shown.silent ? " silent" : "") + (shown.tempo.isNotEmpty() ? " tempo " + shown.tempo : "");
}

void BeatDisplay::paint (juce::Graphics& g)
{
    // Insetting by half a pixel keeps the outline stroke inside the bounds.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    const auto large = size == Size::large;
    const auto corner = large ? 16.0f : 10.0f;

    g.setColour (Palette::controlBackground);
    g.fillRoundedRectangle (area, corner);

    // The flash adds orange at up to 55% alpha: a flash level of 1 gives 0.55, and 0.5 gives
    // 0.275.
    if (shown.flash > 0.0f)
    {
        g.setColour (Palette::soundAccentOrange.withAlpha (0.55f * shown.flash));
        g.fillRoundedRectangle (area, corner);
    }

    // Playing: a firm outline and dark digits; standing: a faint outline and muted ones, still legible.
    g.setColour (shown.lit ? Palette::borderStrong : Palette::borderSubtle);
    g.drawRoundedRectangle (area, corner, shown.lit ? 1.5f : 1.0f);

    const auto captionHeight = large ? 15.0f : 11.0f;
    // The large size has more padding, and the caption takes the top strip of what remains.
    auto inner = area.reduced (large ? 12.0f : 6.0f, large ? 8.0f : 4.0f);
    const auto captionArea = inner.removeFromTop (captionHeight);
    const AppStyle::TextStyle captionStyle { large ? 13.0f : AppStyle::smallTextHeight, Palette::textMuted,
                                             juce::Justification::centred, 1 };
    // Count-in takes precedence over a silent bar; otherwise the caption is the plain "BAR · BEAT"
    // label.
    const auto caption = shown.countIn ? juce::String ("COUNT-IN") : shown.silent ? juce::String ("SILENT BAR") : "BAR " + middleDot() + " BEAT";
    UiHelpers::drawText (g, caption, captionArea, captionStyle, 1);

    // The trainer's tempo stands at the right of the large count and a silent bar says so at its left,
    // both clear of the bar and beat.
    if (large && (shown.tempo.isNotEmpty() || shown.silent))
    {
        // Both side columns are a quarter of the inner width, capped at 150 px, and are removed
        // even when only one is drawn, so the count stays centred. An inner width of 400 leaves
        // 200 px for the count.
        const auto sideWidth = juce::jmin (150.0f, inner.getWidth() / 4.0f);
        auto tempoArea = inner.removeFromRight (sideWidth);
        auto silentArea = inner.removeFromLeft (sideWidth);

        if (shown.tempo.isNotEmpty())
        {
            UiHelpers::drawText (g, "BPM", tempoArea.removeFromBottom (16.0f), { 13.0f, Palette::textMuted, juce::Justification::centred, 1 }, 1);
            // The tempo digits are as tall as the area allows, capped at 40 px, and dimmed while
            // stopped.
            UiHelpers::drawText (g, shown.tempo, tempoArea, { juce::jmin (tempoArea.getHeight(), 40.0f), shown.lit ? Palette::textPrimary : Palette::textMuted,
                                                               juce::Justification::centred, 1 }, 1);
        }

        if (shown.silent)
            UiHelpers::drawText (g, "SILENT", silentArea, { 26.0f, Palette::textSecondary, juce::Justification::centred, 1 }, 1);
    }

    // A silent bar keeps its count, dimmed, so that the player counts on with it.
    const auto ink = shown.lit && ! shown.silent ? Palette::textPrimary : Palette::textMuted;
    // The count fills the remaining height, capped at 84 px large or 26 px small.
    const AppStyle::TextStyle countStyle { juce::jmin (inner.getHeight(), large ? 84.0f : 26.0f), ink,
                                           juce::Justification::centred, 1 };
    UiHelpers::drawText (g, shown.bar + " " + middleDot() + " " + shown.beat, inner, countStyle, 1);
}

} // namespace tandrel::ui
