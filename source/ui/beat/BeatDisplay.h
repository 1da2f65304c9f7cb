#pragma once

#include "ui/beat/HeardBeat.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tandrel::ui
{

//==============================================================================
/**
    Where the music is: the bar and the beat being heard ("12 · 3"), lit while the clicks play and
    dim while the transport stands or the host gives no position, with a flash as an accent comes
    out. Count-in bars count up to the music's first bar 1 as a DAW's ruler does: 0 the last, -1 before it.

    In the Standalone it also shows a silent bar as such (the count dimmed, "SILENT" above it) and,
    while the tempo trainer plays, the large count shows the tempo being heard beside the count.

    Two sizes of one display: a compact one beside the pattern editor switch, and the large count
    the Standalone shows above its rows, to be read from a drum stool.

    It keeps only what it shows and repaints when that changes; the window hands it what is heard
    at each frame of the display.
*/
class BeatDisplay : public juce::Component
{
public:
    enum class Size
    {
        compact,
        large
    };

    explicit BeatDisplay (Size);
    ~BeatDisplay() override;

    /** Shows what is heard, the first countInBars bars of a run counted as the count-in. Repaints
        only when the text, the lighting or the flash changed; returns whether it did. */
    bool show (const HeardBeat&, int countInBars, const HeardBar& bar = {}, bool showTempo = false);

    /** The bar and the beat as shown: "12" and "3", "0" or "-1" in the count-in, "-" with no position. */
    juce::String getBarText() const     { return shown.bar; }
    juce::String getBeatText() const    { return shown.beat; }
    bool isLit() const noexcept         { return shown.lit; }
    /** Whether the bar shown is a silent one, and the tempo shown ("" for none). */
    bool isSilentBar() const noexcept   { return shown.silent; }
    juce::String getTempoText() const   { return shown.tempo; }
    float getFlashLevel() const noexcept { return shown.flash; }
    /** "bar 12 beat 3 playing" (with " silent" and " tempo 96" when so), for the diagnostics and the tests. */
    juce::String describe() const;

    void paint (juce::Graphics&) override;

    /** The compact display's width beside the switch, and the large count's height, at 1x. */
    static constexpr int compactWidth = 92;
    static constexpr int largeHeight = 112;

private:
    struct Shown
    {
        juce::String bar { "-" };
        juce::String beat { "-" };
        bool lit = false;
        bool countIn = false;
        bool silent = false;
        juce::String tempo;
        float flash = 0.0f;

        bool operator== (const Shown& other) const noexcept
        {
            return bar == other.bar && beat == other.beat && lit == other.lit && countIn == other.countIn && silent == other.silent
                && tempo == other.tempo && flash == other.flash;
        }
    };

    Size size;
    Shown shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatDisplay)
};

} // namespace tandrel::ui
