// The look-and-feel drawn into images: where each look puts its pixels, and
// that the style property picks the right look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PixelTestSupport.h"
#include "SorvelLookAndFeel.h"

namespace
{
using pixels::at;

// Reference colour for the pixel checks in the tab and fader tests. It is also handed to the
// horizontal bar as its track colour, so that the blue tests can find the fill.
const juce::Colour accent (SorvelPalette::accent);

// Most tests call lf's draw methods directly, with states and positions passed as arguments. Where
// a component paints itself instead, lf is attached first and detached again before the component
// goes, so no component is left referring to it. GoogleTest builds a new fixture for each test, so
// nothing carries over between them.
class LookAndFeelTest : public ::testing::Test
{
protected:
    SorvelLookAndFeel lf;

    // Hover and down come from the arguments, not from the button's own state, while the toggle
    // state is read from the button. The image takes the button's size, so setBounds has to come
    // before this call. Red is passed as the background colour because none of the expected
    // colours is red: a look that painted with it would fail the colour checks.
    juce::Image buttonBackground (juce::Button& b, bool highlighted, bool down)
    {
        return pixels::render (b.getWidth(), b.getHeight(), [&] (juce::Graphics& g)
        {
            lf.drawButtonBackground (g, b, juce::Colours::red, highlighted, down);
        });
    }
};

//==============================================================================
TEST_F (LookAndFeelTest, StylePropertyIsStoredAndDefaultsToZero)
{
    juce::TextButton b;
    EXPECT_EQ (SorvelLookAndFeel::getStyle (b), 0);
    SorvelLookAndFeel::setStyle (b, 1);
    EXPECT_EQ (SorvelLookAndFeel::getStyle (b), 1);
    // Pins the raw property name, because SegmentLooksTheSameWithoutThePropertyWithZeroAndWithTwo
    // sets it by that name without going through setStyle.
    EXPECT_EQ ((int) b.getProperties()["sorvelStyle"], 1);
}

TEST_F (LookAndFeelTest, TabDrawsNothingWhenOffAndNotHovered)
{
    juce::TextButton tab ("Volume");
    SorvelLookAndFeel::setStyle (tab, 1);
    tab.setBounds (0, 0, 124, 32);

    EXPECT_TRUE (pixels::isTransparent (buttonBackground (tab, false, false)));
    // Down without hover is covered too: a tab that is off shows no pressed look of its own.
    EXPECT_TRUE (pixels::isTransparent (buttonBackground (tab, false, true)));
}

TEST_F (LookAndFeelTest, TabHoveredAndOffGetsAWhiteWashOverTheWholeButton)
{
    juce::TextButton tab ("Volume");
    SorvelLookAndFeel::setStyle (tab, 1);
    tab.setBounds (0, 0, 124, 32);

    const auto image = buttonBackground (tab, true, false);
    // Two opposite corners, the centre and a point near the bottom left. The corners matter most:
    // a rounded or inset wash would leave them transparent.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (123, 31), juce::Point<int> (62, 16), juce::Point<int> (5, 30) })
    {
        const auto c = at (image, p.x, p.y);
        // Alpha 10 of 255 is a wash of about 4 %. The next check makes the colour opaque first, so
        // it compares the hue alone.
        EXPECT_NEAR (c.getAlpha(), 10, 1) << p.toString();
        EXPECT_EQ (c.withAlpha (1.0f), juce::Colours::white) << p.toString();
    }
}

TEST_F (LookAndFeelTest, TabOnHasTheUnderlineAndGlowOnlyAtTheBottomWithOrWithoutHover)
{
    juce::TextButton tab ("Volume");
    SorvelLookAndFeel::setStyle (tab, 1);
    tab.setBounds (0, 0, 124, 32);
    tab.setToggleState (true, juce::dontSendNotification);

    const auto image = buttonBackground (tab, false, false);
    // Both edge columns and one near the middle, so the bars have to run the full width. With a
    // height of 32 the underline is rows 30 and 31, the glow is rows 28 and 29 at a quarter of the
    // accent's alpha, and row 27 is already empty.
    for (int x : { 0, 60, 123 })
    {
        EXPECT_TRUE (pixels::near (at (image, x, 31), accent.brighter (0.2f))) << x;
        EXPECT_TRUE (pixels::near (at (image, x, 30), accent.brighter (0.2f))) << x;
        EXPECT_TRUE (pixels::near (at (image, x, 29), accent.withAlpha (0.25f), 3)) << x;
        EXPECT_TRUE (pixels::near (at (image, x, 28), accent.withAlpha (0.25f), 3)) << x;
        EXPECT_EQ (at (image, x, 27).getAlpha(), 0) << x;
    }

    // Nothing above the glow: no wash, no cell.
    for (int y = 0; y < 28; ++y)
        EXPECT_EQ (at (image, 62, y).getAlpha(), 0) << y;

    // Hovering an active tab changes nothing.
    EXPECT_EQ (pixels::differingPixels (image, buttonBackground (tab, true, false)), 0);
}

TEST_F (LookAndFeelTest, TabTextKeepsTheLeftThirtyPixelsFreeForThePowerSwitch)
{
    juce::TextButton tab ("Volume");
    SorvelLookAndFeel::setStyle (tab, 1);
    tab.setBounds (0, 0, 124, 32);

    for (bool on : { false, true })
    {
        tab.setToggleState (on, juce::dontSendNotification);
        const auto image = pixels::render (124, 32, [&] (juce::Graphics& g) { lf.drawButtonText (g, tab, false, false); });

        // Leftmost column holding a drawn pixel. The break leaves just the inner loop; the
        // firstInk test in the outer condition ends the search. If no text is drawn the value
        // stays -1 and the lower bound below fails.
        int firstInk = -1;
        for (int x = 0; x < 124 && firstInk < 0; ++x)
            for (int y = 0; y < 32; ++y)
                if (at (image, x, y).getAlpha() > 0) { firstInk = x; break; }

        EXPECT_GE (firstInk, 30) << on;
        // The upper bound keeps the text left-aligned: it leaves three pixels for the blank edge
        // of the first letter, which text centred in the remaining width would overshoot.
        EXPECT_LE (firstInk, 33) << on;
    }
}

TEST_F (LookAndFeelTest, SegmentLooksTheSameWithoutThePropertyWithZeroAndWithTwo)
{
    // Paints the whole button through its own paint path, so this covers the choice of look from
    // the property as well as the drawing. A null style leaves the property absent, which is a
    // different case from storing zero.
    const auto draw = [this] (const juce::var* style, bool on, juce::Button::ButtonState state)
    {
        juce::TextButton b ("1/4");
        if (style != nullptr)
            b.getProperties().set ("sorvelStyle", *style);
        b.setLookAndFeel (&lf);
        b.setBounds (0, 0, 60, 28);
        b.setToggleState (on, juce::dontSendNotification);
        // Sets hover or down directly, so no mouse events are needed.
        b.setState (state);
        auto image = pixels::render (b);
        b.setLookAndFeel (nullptr);
        return image;
    };

    const juce::var zero (0), two (2), tab (1);
    for (bool on : { false, true })
        for (auto state : { juce::Button::buttonNormal, juce::Button::buttonOver, juce::Button::buttonDown })
        {
            // The button without the property is the reference for its toggle and mouse state. Two
            // toggle states times three mouse states give six references, and three styles are
            // compared with each.
            const auto none = draw (nullptr, on, state);
            EXPECT_EQ (pixels::differingPixels (none, draw (&zero, on, state)), 0) << on << state;
            EXPECT_EQ (pixels::differingPixels (none, draw (&two, on, state)), 0) << on << state;
            // The comparison can tell the looks apart.
            EXPECT_GT (pixels::differingPixels (none, draw (&tab, on, state)), 0) << on << state;
        }
}

// In a 60 x 28 button a 2-pixel inset leaves the cell columns 2 to 57 and rows 2 to 25. The
// transparent probes at x = 1 and 58 and y = 1 and 26 are therefore the first pixels outside it on
// each side.
TEST_F (LookAndFeelTest, SegmentCellIsInsetAndLitWithAccentWhenOn)
{
    juce::TextButton b;
    b.setBounds (0, 0, 60, 28);

    EXPECT_TRUE (pixels::isTransparent (buttonBackground (b, false, false)));

    b.setToggleState (true, juce::dontSendNotification);
    const auto on = buttonBackground (b, false, false);
    EXPECT_TRUE (pixels::isBlue (at (on, 30, 14)));
    EXPECT_EQ (at (on, 1, 14).getAlpha(), 0);  // 2-pixel inset
    EXPECT_EQ (at (on, 58, 14).getAlpha(), 0);
    EXPECT_EQ (at (on, 30, 1).getAlpha(), 0);
    EXPECT_EQ (at (on, 30, 26).getAlpha(), 0);
    // Gloss: lighter at the top than at the bottom.
    EXPECT_GT (at (on, 30, 3).getBrightness(), at (on, 30, 24).getBrightness());
}

TEST_F (LookAndFeelTest, SegmentDownWinsOverHover)
{
    juce::TextButton b;
    b.setBounds (0, 0, 60, 28);

    // Hover is a wash of about 6 % (15 of 255) and down one of about 12 % (31). With both flags
    // set the result must still be 31; painting one wash over the other would give about 44.
    EXPECT_NEAR (at (buttonBackground (b, true, false), 30, 14).getAlpha(), 15, 1);
    EXPECT_NEAR (at (buttonBackground (b, true, true), 30, 14).getAlpha(), 31, 1);
    EXPECT_NEAR (at (buttonBackground (b, false, true), 30, 14).getAlpha(), 31, 1);
}

//==============================================================================
TEST_F (LookAndFeelTest, LedSitsTenToTwentyPixelsFromTheLeftWhateverTheWidth)
{
    // At width 30 a centred 10-pixel LED would also start at x = 10, since (30 - 10) / 2 = 10. The
    // widths 72 and 400 are what tell a fixed left position from a centred one.
    for (int width : { 30, 72, 400 })
        for (const char* text : { "", "Loop" })
        {
            juce::ToggleButton t (text);
            t.setBounds (0, 0, width, 22);
            t.setToggleState (true, juce::dontSendNotification);

            const auto image = pixels::render (width, 22, [&] (juce::Graphics& g)
            {
                // Rendered over opaque black, so the colour tests below judge the blended result
                // and not the raw colour of a faint, half-transparent pixel.
                lf.drawToggleButton (g, t, false, false);
            }, juce::Colours::black);

            // The lit LED: bright orange; its centre row is y = 11.
            const auto ledColumns = pixels::columnsWhere (image, 11, [] (juce::Colour c)
            {
                // Red must lead blue by more than 40, which keeps white or grey label text on the
                // same row from counting as LED.
                return c.getRed() > 150 && c.getRed() > c.getBlue() + 40;
            });
            EXPECT_EQ (ledColumns, juce::Range<int> (10, 20)) << width << " '" << text << "'";

            // Column 15 is the middle of the LED's columns 10 to 19. The range ends are exclusive,
            // so rows 6 to 15 make it 10 pixels high, centred on the button's height of 22.
            const auto ledRows = pixels::rowsWhere (image, 15, [] (juce::Colour c)
            {
                return c.getRed() > 150 && c.getRed() > c.getBlue() + 40;
            });
            EXPECT_EQ (ledRows, juce::Range<int> (6, 16)) << width;
        }
}

TEST_F (LookAndFeelTest, LedOffIsADimmedLedInItsSocket)
{
    juce::ToggleButton t;
    // The LED's centre is (15, 16) here: the same column as in the test above, and half of the
    // height 32.
    t.setBounds (0, 0, 30, 32);

    const auto image = pixels::render (30, 32, [&] (juce::Graphics& g) { lf.drawToggleButton (g, t, false, false); });
    EXPECT_TRUE (pixels::near (at (image, 15, 16), juce::Colour (SorvelPalette::led).withMultipliedBrightness (0.25f), 3));

    const auto hovered = pixels::render (30, 32, [&] (juce::Graphics& g) { lf.drawToggleButton (g, t, true, false); });
    // Hover doubles the brightness of an LED that is off, from a quarter to a half of the LED
    // colour.
    EXPECT_TRUE (pixels::near (at (hovered, 15, 16), juce::Colour (SorvelPalette::led).withMultipliedBrightness (0.5f), 3));
}

//==============================================================================
class FaderTest : public LookAndFeelTest
{
protected:
    // The fader drawn straight through the look-and-feel over (0, 0, w, h),
    // with the slider position a vertical bar gets for the value.
    juce::Image fader (double value, int width = 26, int height = 200)
    {
        // This slider is given neither bounds nor a value. The geometry and the position reach the
        // drawing code through the arguments below.
        juce::Slider s (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
        // Y runs downwards, so the value is flipped: at height 200 a value of 0.25 gives position
        // 150, and 1 gives 0, the top.
        const float pos = (float) height * (1.0f - (float) value);
        return pixels::render (width, height, [&] (juce::Graphics& g)
        {
            lf.drawLinearSlider (g, 0, 0, width, height, pos, 0.0f, 0.0f, juce::Slider::LinearBarVertical, s);
        });
    }

    // The grip is the bright accent bar across the cap's centre (t - 1 .. t + 1).
    static juce::Range<int> gripRows (const juce::Image& image)
    {
        // Scans the centre column, x = 13 at the default width. The blue lead over red rejects
        // white and grey parts of the cap, and the lower limit on red has to reject the plain
        // accent fill, which runs down this same column below the cap.
        return pixels::rowsWhere (image, image.getWidth() / 2, [] (juce::Colour c)
        {
            return c.getAlpha() == 255 && c.getRed() > 110 && c.getBlue() > 200 && c.getBlue() > c.getRed() + 30;
        });
    }

    // A tolerance of 1 accepts the flat, opaque accent but not the brighter grip or a shaded
    // pixel.
    static bool isFill (juce::Colour c) { return pixels::near (c, accent, 1); }
};

TEST_F (FaderTest, CapTravelsFromSevenPixelsAboveTheBottomToSevenBelowTheTop)
{
    // Cap centre t = (H - 7) - p (H - 14): 193 at 0, 100 at 0.5, 7 at 1.
    EXPECT_EQ (gripRows (fader (0.0)), juce::Range<int> (192, 194));
    // The travel is 200 - 14 = 186, so the centre is 193 - 0.5 * 186 = 100. The range's end is
    // exclusive: the grip is rows 99 and 100.
    EXPECT_EQ (gripRows (fader (0.5)), juce::Range<int> (99, 101));
    EXPECT_EQ (gripRows (fader (1.0)), juce::Range<int> (6, 8));

    // Another height: 120 → t = 113 at 0, 7 at 1.
    EXPECT_EQ (gripRows (fader (0.0, 26, 120)), juce::Range<int> (112, 114));
    EXPECT_EQ (gripRows (fader (1.0, 26, 120)), juce::Range<int> (6, 8));
}

TEST_F (FaderTest, CapIsAsWideAsTheSliderWhileTheTrackIsEightPixelsAndCentred)
{
    const auto image = fader (0.5);
    // Cap rows (t - 7 .. t + 7 = 93 .. 107): opaque from edge to edge.
    EXPECT_GE (at (image, 0, 100).getAlpha(), 250);
    EXPECT_GE (at (image, 25, 100).getAlpha(), 250);

    // Below the cap (and its shadow) only the track is drawn: x = 9 .. 16.
    const auto track = pixels::columnsWhere (image, 150, [] (juce::Colour c) { return c.getAlpha() > 0; });
    // (26 - 8) / 2 = 9 pixels stay free on either side of the track. Row 150 is far enough below
    // the cap at 100 for its shadow not to widen the result.
    EXPECT_EQ (track, juce::Range<int> (9, 17));
}

TEST_F (FaderTest, ARealSliderDrawsItInsideTheFrameworksOnePixelBarBorder)
{
    juce::Slider s (juce::Slider::LinearBarVertical, juce::Slider::NoTextBox);
    s.setLookAndFeel (&lf);
    // A JUCE slider's default range ends at 10, so without this a value of 1 would put the cap
    // near the bottom instead of at the top.
    s.setRange (0.0, 1.0);
    s.setBounds (0, 0, 26, 200);

    // The framework lays bar sliders out 1 pixel inside their bounds, so the
    // drawing area is (1, 1, 24, 198): cap centre 192 at 0, 8 at 1.
    s.setValue (0.0, juce::dontSendNotification);
    // Within the 198-pixel area the centre at value 0 is 198 - 7 = 191, and the area's top at y =
    // 1 moves it to 192. At value 1 it is 7 + 1 = 8.
    EXPECT_EQ (gripRows (pixels::render (s)), juce::Range<int> (191, 193));
    s.setValue (1.0, juce::dontSendNotification);
    EXPECT_EQ (gripRows (pixels::render (s)), juce::Range<int> (7, 9));
    s.setLookAndFeel (nullptr);
}

TEST_F (FaderTest, FillRunsFromTheCapCentreDownToTheTrackBottom)
{
    // A column inside the track, which spans x = 9 to 16.
    const int x = 13;

    // Value 1: filled from under the cap to 5 pixels above the bottom.
    const auto full = fader (1.0);
    // At value 1 the cap covers about y = 0 to 14. Starting at 30 stays clear of it and its
    // shadow, and steps of 4 land exactly on 194, the last filled row.
    for (int y = 30; y <= 194; y += 4)
        EXPECT_TRUE (isFill (at (full, x, y))) << y;
    EXPECT_TRUE (isFill (at (full, x, 194)));
    EXPECT_FALSE (isFill (at (full, x, 195)));

    // Value 0.5: filled below the cap only.
    const auto half = fader (0.5);
    // The cap covers 93 to 107 at this value, so 130 and 190 are below it and 60 is above.
    EXPECT_TRUE (isFill (at (half, x, 130)));
    EXPECT_TRUE (isFill (at (half, x, 190)));
    EXPECT_FALSE (isFill (at (half, x, 60)));

    // Value 0: the 2-pixel fill is hidden under the cap; the track is empty.
    const auto empty = fader (0.0);
    // The cap's centre is 193 and the fill ends at 195, while the cap reaches from 186 down to the
    // bottom edge. The whole column can therefore be checked for fill showing through.
    for (int y = 0; y < 200; ++y)
        EXPECT_FALSE (isFill (at (empty, x, y))) << y;
}

TEST_F (LookAndFeelTest, HorizontalBarFillsFromTheLeftToTheValue)
{
    juce::Slider s (juce::Slider::LinearBar, juce::Slider::NoTextBox);
    s.setColour (juce::Slider::trackColourId, accent);
    const auto image = pixels::render (102, 20, [&] (juce::Graphics& g)
    {
        lf.drawLinearSlider (g, 0, 0, 102, 20, 51.0f, 0.0f, 0.0f, juce::Slider::LinearBar, s);
    });

    const auto filled = pixels::columnsWhere (image, 10, pixels::isBlue);
    // The fill starts one pixel in and ends at the slider position itself: position 51 fills
    // columns 1 to 50.
    EXPECT_EQ (filled, juce::Range<int> (1, 51));

    // At the start nothing is filled.
    const auto empty = pixels::render (102, 20, [&] (juce::Graphics& g)
    {
        lf.drawLinearSlider (g, 0, 0, 102, 20, 0.0f, 0.0f, 0.0f, juce::Slider::LinearBar, s);
    });
    // Position 0 lies to the left of the fill's first column, so the width works out below zero
    // and has to draw nothing.
    EXPECT_TRUE (pixels::columnsWhere (empty, 10, pixels::isBlue).isEmpty());
}

//==============================================================================
class RotaryTest : public LookAndFeelTest
{
protected:
    // JUCE measures rotary angles clockwise from the top. 1.25 pi is 225 degrees, down-left, and
    // 2.75 pi is 135 degrees past a full turn, down-right. The sweep is 270 degrees, and its
    // middle, 2 pi, points straight up.
    static constexpr float start = juce::MathConstants<float>::pi * 1.25f;
    static constexpr float end = juce::MathConstants<float>::pi * 2.75f;

    juce::Image knob (float proportion)
    {
        juce::Slider s (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        s.setBounds (0, 0, 66, 66);
        return pixels::render (66, 66, [&] (juce::Graphics& g)
        {
            lf.drawRotarySlider (g, 0, 0, 66, 66, proportion, start, end, s);
        });
    }

    // Accent pixels on the arc's ring (radius R = 31 around (33, 33)).
    static int arcPixels (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < 66; ++y)
            for (int x = 0; x < 66; ++x)
            {
                // Adding 0.5 measures from the pixel's centre. The band of 1.5 pixels on either
                // side of the radius takes in the arc's stroke but leaves out the pointer, which
                // is the same blue nearer the middle.
                const float d = std::hypot ((float) x + 0.5f - 33.0f, (float) y + 0.5f - 33.0f);
                if (d > 29.5f && d < 32.5f && pixels::isBlue (at (image, x, y)))
                    ++n;
            }
        return n;
    }
};

TEST_F (RotaryTest, NoValueArcAtTheStartAngleButKnobAndPointerAreDrawn)
{
    const auto image = knob (0.0f);
    EXPECT_EQ (arcPixels (image), 0);

    // The track is there, in its own grey.
    EXPECT_GT (at (image, 33, 2).getAlpha(), 100);
    EXPECT_FALSE (pixels::isBlue (at (image, 33, 2)));

    // Body and pointer: the pointer at the start angle points down-left.
    EXPECT_EQ (at (image, 33, 33).getAlpha(), 255);
    // Here r = 27.5 and q = 15.125. The sine and cosine of 225 degrees are both about -0.707,
    // which puts the point some 10.7 pixels left of and below the centre. Taking off 0.5 turns
    // that position into a pixel index, giving (22, 43).
    const float r = 64.0f * 0.5f - 4.5f;
    const float q = 0.55f * r;
    const int px = juce::roundToInt (33.0f + q * std::sin (start) - 0.5f);
    const int py = juce::roundToInt (33.0f - q * std::cos (start) - 0.5f);
    EXPECT_TRUE (pixels::isBlue (at (image, px, py))) << px << "," << py;
}

TEST_F (RotaryTest, ValueArcGrowsWithTheValue)
{
    const int half = arcPixels (knob (0.5f));
    const int full = arcPixels (knob (1.0f));
    // Half the sweep is 135 degrees, about 73 pixels of arc at radius 31. The limits of 30 sit
    // well under that, so stroke width and smoothing at the edges do not matter.
    EXPECT_GT (half, 30);
    EXPECT_GT (full, half + 30);

    // At 0.5 the arc ends at the top: the top of the ring is lit, the
    // right-hand side is not.
    const auto image = knob (0.5f);
    // x = 30 is just before the arc's end at x = 33, which avoids its edge. Pixel (63, 33) is a
    // quarter turn past the top and would be reached at about 0.83.
    EXPECT_TRUE (pixels::isBlue (at (image, 30, 2)));
    EXPECT_FALSE (pixels::isBlue (at (image, 63, 33)));
}

//==============================================================================
TEST_F (LookAndFeelTest, SliderTextBoxesOfRotariesAreSmallDimAndLeftAligned)
{
    juce::Slider rotary (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxRight);
    // The returned label belongs to the caller, so a unique_ptr takes it.
    std::unique_ptr<juce::Label> box (lf.createSliderTextBox (rotary));
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 11.0f);
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colour (SorvelPalette::textDim));

    juce::Slider bar (juce::Slider::LinearBarVertical, juce::Slider::TextBoxBelow);
    // A component's colour lookup falls back to its own look-and-feel. Attaching lf lets a lookup
    // on the bar find this look's colours instead of the default look's.
    bar.setLookAndFeel (&lf);
    std::unique_ptr<juce::Label> other (lf.createSliderTextBox (bar));
    EXPECT_FLOAT_EQ (other->getFont().getHeight(), 12.0f);
    EXPECT_EQ (other->findColour (juce::Label::textColourId), juce::Colour (SorvelPalette::textBright));
    bar.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, PanelHasADarkTopRimALightBottomRimAndADarkWell)
{
    const auto image = pixels::render (40, 30, [] (juce::Graphics& g) { drawPanel (g, { 0.0f, 0.0f, 40.0f, 30.0f }, 0.0f); });
    // The rims are the outermost rows, 0 and 29, and the well begins and ends right inside them,
    // at rows 1 and 28. The tolerances allow for a row's colour lying slightly off the end colours
    // of the shading.
    EXPECT_TRUE (pixels::near (at (image, 20, 0), juce::Colour (SorvelPalette::rimTop), 3));
    EXPECT_TRUE (pixels::near (at (image, 20, 29), juce::Colour (SorvelPalette::rimBottom), 4));
    EXPECT_TRUE (pixels::near (at (image, 20, 1), juce::Colour (SorvelPalette::wellTop), 3));
    EXPECT_TRUE (pixels::near (at (image, 20, 28), juce::Colour (SorvelPalette::wellBottom), 3));
}

// The resize corner sits quietly on the window colour: grip lines no brighter
// than the dim text colour, kept to the bottom-right triangle, and lit up
// while the mouse is over it or dragging it.
TEST (CornerResizer, DimGripLinesInTheBottomRightTriangleLitWhileInUse)
{
    SorvelLookAndFeel lf;
    const juce::Colour window (SorvelPalette::window);
    const float dimBrightness = juce::Colour (SorvelPalette::textDim).getPerceivedBrightness();

    // Returns the highest brightness in the image and, on each call, also checks that the area
    // outside the grip is untouched. That check therefore runs for rest, hover and drag alike. It
    // has to be an EXPECT, since a GoogleTest ASSERT returns no value and would not compile in a
    // lambda that returns a float.
    auto brightest = [&] (bool over, bool dragging) {
        const auto image = pixels::render (16, 16, [&] (juce::Graphics& g) {
            lf.drawCornerResizer (g, 16, 16, over, dragging);
        }, window);

        float most = 0.0f;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                const auto c = at (image, x, y);
                // Splits the square along a diagonal: (6, 6) adds up to 12 and must be exactly the
                // window colour, while (7, 6) adds up to 13 and may hold a line.
                if (x + y < 13)
                {
                    EXPECT_EQ (c, window) << "outside the grip at " << x << ", " << y;
                }
                most = std::max (most, c.getPerceivedBrightness());
            }
        return most;
    };

    const float rest = brightest (false, false);
    const float over = brightest (true, false);
    // A grip that draws nothing would return the window's own brightness, so a margin above it
    // proves that the lines are visible at rest.
    EXPECT_GT (rest, window.getPerceivedBrightness() + 0.05f);
    EXPECT_GT (over, rest + 0.1f);
    EXPECT_LE (over, dimBrightness + 0.01f);
    // Dragging without hover must look like hover, because the mouse can leave the corner during a
    // drag.
    EXPECT_FLOAT_EQ (brightest (false, true), over);
}
} // namespace
