/*
 * Checks the shared style helpers and EditorLookAndFeel by what they produce: the font every text
 * uses, the text of compact values, pointer angles, and where pointers, control shells, combo
 * boxes and text paint. Drawing tests paint into a fresh transparent image through render and then
 * probe single pixels. isPainted counts a pixel as drawn above alpha 128, so the probed points are
 * chosen well inside or well outside each shape.
 */
#include "ui/style/AppStyle.h"
#include "ui/style/EditorLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    // The character expected before negative compact values, given as UTF-8 bytes.
    const juce::String minus = juce::CharPointer_UTF8 ("\xe2\x88\x92");

    /** Paints into a fresh transparent image and returns it. */
    template <typename Paint>
    juce::Image render (int width, int height, Paint&& paint)
    {
        // The last argument clears the image, so every pixel starts at alpha zero and isPainted
        // sees only what paint draws.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    bool isPainted (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y).getAlpha() > 128;
    }
}

TEST (AppStyle, everyFontIsTheEmbeddedFaceAndOnlyUnderlineChangesIt)
{
    const auto typeface = AppStyle::typeface();
    ASSERT_NE (typeface, nullptr);
    // Two calls return the same typeface object, which is why the fonts below can be compared by
    // pointer.
    EXPECT_EQ (typeface.get(), AppStyle::typeface().get());
    EXPECT_EQ (typeface->getName(), "Quicksand Medium");

    const auto plain = AppStyle::font (12.0f, 0);
    const auto bold = AppStyle::font (12.0f, juce::Font::bold);
    const auto underlined = AppStyle::font (12.0f, juce::Font::underlined);

    EXPECT_EQ (plain.getTypefacePtr().get(), typeface.get());
    EXPECT_EQ (bold.getTypefacePtr().get(), typeface.get());
    EXPECT_FLOAT_EQ (plain.getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (bold.getHeight(), 12.0f);
    // Asking for bold keeps the same face and does not report bold; underline is the only style
    // flag that survives.
    EXPECT_FALSE (bold.isBold());
    EXPECT_FALSE (plain.isUnderlined());
    EXPECT_TRUE (underlined.isUnderlined());
    EXPECT_EQ (underlined.getTypefacePtr().get(), typeface.get());
}

TEST (AppStyle, compactValuesShowWholeNumbersOrOneDecimalWithATrueMinus)
{
    struct Case { float value; juce::String text; };
    // Values within 0.05 of zero show as a plain 0 with no sign, and 0.05 itself rounds to +0.1.
    // Otherwise one decimal is kept unless it rounds to a whole number: minus 12.97 shows as 13
    // with the minus, and 2.98 as +3. Minus 2.5 and minus 99.5 keep their decimal, and positive
    // values carry a plus.
    const Case table[] {
        { 0.0f, "0" },      { 0.04f, "0" },           { -0.04f, "0" },          { 0.05f, "+0.1" },
        { 12.0f, "+12" },   { -0.5f, minus + "0.5" }, { -12.97f, minus + "13" }, { 2.98f, "+3" },
        { -1.02f, minus + "1" }, { 0.3f, "+0.3" },    { -2.5f, minus + "2.5" },  { 5.96f, "+6" },
        { -32.04f, minus + "32" }, { -99.5f, minus + "99.5" },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (UiHelpers::formatCompactControlValue (c.value), c.text);
    }
}

TEST (AppStyle, pointerAnglesAreClampedToTheSweep)
{
    struct Case { float proportion; float angle; };
    // Proportions below 0 or above 1 are held at the start or end angle, and halfway gives 1.5 pi.
    const Case table[] {
        { -0.2f, UiHelpers::knobStartAngle }, { 0.0f, UiHelpers::knobStartAngle },
        { 0.5f, 1.5f * juce::MathConstants<float>::pi }, { 1.0f, UiHelpers::knobEndAngle },
        { 1.5f, UiHelpers::knobEndAngle },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.proportion);
        EXPECT_NEAR (UiHelpers::rotaryPointerAngle (c.proportion, UiHelpers::knobStartAngle, UiHelpers::knobEndAngle),
                     c.angle, 1.0e-5f);
    }
}

TEST (AppStyle, pointersPointLowerLeftUpAndLowerRight)
{
    // On a 100-pixel face with length factor 0.4 the tip lies 40 pixels from the centre.
    struct Case { float proportion; int tipX; int tipY; int oppositeX; int oppositeY; };
    const Case table[] {
        { -0.2f, 30, 84, 70, 84 },   // 120° on screen: lower left
        { 0.5f, 50, 12, 50, 88 },    // straight up
        { 1.5f, 70, 84, 30, 84 },    // 60° on screen: lower right
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.proportion);
        const auto image = render (100, 100, [&] (juce::Graphics& g)
        {
            UiHelpers::drawRotaryPointerWithAngleRange (g, { 0.0f, 0.0f, 100.0f, 100.0f }, c.proportion, juce::Colours::black,
                                                        3.0f, 0.4f, UiHelpers::knobStartAngle, UiHelpers::knobEndAngle);
        });

        // Each case checks three points: the tip, about 40 pixels from the centre; the centre
        // itself; and the mirror point that the pointer must not reach.
        EXPECT_TRUE (isPainted (image, c.tipX, c.tipY));
        EXPECT_TRUE (isPainted (image, 50, 50));
        EXPECT_FALSE (isPainted (image, c.oppositeX, c.oppositeY));
    }
}

TEST (AppStyle, aShellWithTransparentBordersPaintsOnlyTheGradientFace)
{
    UiHelpers::CircularControlStyle style;
    style.fillTop = juce::Colours::red;
    style.fillBottom = juce::Colours::blue;
    style.outerBorder = juce::Colours::black.withAlpha ((juce::uint8) 0);
    style.innerBorder = juce::Colours::black.withAlpha ((juce::uint8) 0);
    style.outerBorderThickness = 4.0f;
    style.innerBorderInset = 10.0f;
    style.innerBorderThickness = 4.0f;

    const auto faceOnly = render (100, 100, [&] (juce::Graphics& g)
    {
        UiHelpers::drawCircularControlShell (g, { 0.0f, 0.0f, 100.0f, 100.0f }, style);
    });

    // With both borders transparent, row 3 is red from fillTop and row 96 is blue from fillBottom,
    // so the face reaches nearly to the edge of the 100-pixel square.
    const auto top = faceOnly.getPixelAt (50, 3);
    const auto bottom = faceOnly.getPixelAt (50, 96);
    EXPECT_GT (top.getRed(), 200);
    EXPECT_LT (top.getBlue(), 60);
    EXPECT_GT (bottom.getBlue(), 200);
    EXPECT_LT (bottom.getRed(), 60);
    // Row 11, just inside where an inner ring would sit, is still the red end of the gradient.
    EXPECT_GT (faceOnly.getPixelAt (50, 11).getRed(), faceOnly.getPixelAt (50, 11).getGreen());

    // Only the inner border is made opaque, so a dark pixel at row 10 can come from nothing but
    // the inner ring.
    style.innerBorder = juce::Colours::black;
    const auto withRing = render (100, 100, [&] (juce::Graphics& g)
    {
        UiHelpers::drawCircularControlShell (g, { 0.0f, 0.0f, 100.0f, 100.0f }, style);
    });

    // The inner ring sits 10 pixels inside the edge.
    EXPECT_LT (withRing.getPixelAt (50, 10).getRed(), 40);
    EXPECT_GT (faceOnly.getPixelAt (50, 10).getRed(), 200);
}

TEST (AppStyle, comboBoxTextLeavesRoomForTheArrow)
{
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    juce::ComboBox box;
    juce::Label label;

    struct Case { int width; int height; juce::Rectangle<int> expected; };
    // The label starts 14 pixels from the left and 1 from the top. Its width is the box's width
    // less 46 and its height the box's height less 2, both floored at zero: a box 200 wide gives
    // 154, and boxes 40 or 46 wide give 0.
    const Case table[] {
        { 40, 24, { 14, 1, 0, 22 } },
        { 200, 28, { 14, 1, 154, 26 } },
        { 46, 1, { 14, 1, 0, 0 } },
    };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.width);
        box.setSize (c.width, c.height);
        lookAndFeel.positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.expected);
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centredLeft);
        EXPECT_EQ (label.getFont().getTypefacePtr().get(), AppStyle::typeface().get());
        // The text is 13 high in the embedded face at every box size.
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), 13.0f);
    }

    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 13.0f);
    EXPECT_EQ (lookAndFeel.getComboBoxFont (box).getTypefacePtr().get(), AppStyle::typeface().get());
}

TEST (AppStyle, comboBoxesArePillsInTheBoxsOwnColours)
{
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setSize (120, 30);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::white);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::black);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::red);

    const auto paintBox = [&] (bool down)
    {
        return render (120, 30, [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 120, 30, down, 0, 0, 0, 0, box); });
    };

    const auto up = paintBox (false);
    EXPECT_FALSE (isPainted (up, 0, 0));                          // rounded corner
    EXPECT_EQ (up.getPixelAt (60, 15), juce::Colours::white);      // face
    EXPECT_LT (up.getPixelAt (60, 1).getBrightness(), 0.2f);       // outline
    EXPECT_GT (up.getPixelAt (100, 14).getRed(), 200);             // arrow's left leg, from 21 pixels off the right
    EXPECT_LT (up.getPixelAt (100, 14).getGreen(), 120);
    EXPECT_EQ (up.getPixelAt (103, 12), juce::Colours::white);     // inside the chevron

    const auto down = paintBox (true);
    // When pressed, the face is white mixed one tenth of the way towards black.
    EXPECT_EQ (down.getPixelAt (60, 15), juce::Colours::white.interpolatedWith (juce::Colours::black, 0.1f));
}

TEST (AppStyle, drawTextRoundsTheAreaAndUsesTheStyle)
{
    const auto image = render (100, 40, [] (juce::Graphics& g)
    {
        // The area starts at 0.4 and is 49.6 wide, so its right edge falls at exactly 50; no glyph
        // pixel may land at x of 50 or beyond.
        UiHelpers::drawText (g, "MMMM", { 0.4f, 0.4f, 49.6f, 20.0f },
                             { 16.0f, juce::Colours::black, juce::Justification::centredLeft, 0 }, 1);
    });

    int paintedRight = 0, paintedLeft = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (isPainted (image, x, y))
                (x < 50 ? paintedLeft : paintedRight)++;

    // More than 40 drawn pixels on the left shows that the text was drawn at all.
    EXPECT_GT (paintedLeft, 40);
    EXPECT_EQ (paintedRight, 0);
}

TEST (AppStyle, buttonTextIsInTheEmbeddedFaceAtTheFrameworksSize)
{
    tandrel::ui::EditorLookAndFeel lookAndFeel;
    juce::TextButton button ("Feedback?");

    struct Case { int buttonHeight; float textHeight; };
    // These follow the framework's rule of 0.6 of the button height, capped at 16: a 24-pixel
    // button gives 14.4, and a 40-pixel one reaches the cap.
    const Case table[] { { 24, 14.4f }, { 40, 16.0f } };

    for (const auto& c : table)
    {
        SCOPED_TRACE (c.buttonHeight);
        const auto font = lookAndFeel.getTextButtonFont (button, c.buttonHeight);
        EXPECT_EQ (font.getTypefacePtr().get(), AppStyle::typeface().get());
        EXPECT_FLOAT_EQ (font.getHeight(), c.textHeight);
    }
}
