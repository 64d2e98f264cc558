// ChoiceButtons against a real processor's parameters: layout, the lit
// button following the parameter (also under host automation from another
// thread), clicks as single gestures. ShapeButton's curve in pixels.
#include <gtest/gtest.h>

#include <thread>

#include "ChoiceButtons.h"
#include "ParameterIds.h"
#include "PixelTestSupport.h"
#include "ShapeButton.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"
#include "SorvelLookAndFeel.h"

namespace
{
using pixels::at;

// Counts what a parameter tells its listeners. A test adds it only after the starting value is set
// and pumped, so every count comes from the click under test.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    int begins = 0, ends = 0, changes = 0;
    void parameterValueChanged (int, float) override { ++changes; }
    // The conditional yields one of the two counters itself, so a start raises begins and an end
    // raises ends.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
};

// Each test gets a fresh processor, and the components are locals of the test body, so they are
// destroyed before the parameters they listen to.
class ChoiceButtonsTest : public ::testing::Test
{
protected:
    SorvelAudioProcessor processor;

    // The id must be one the processor has: getParameter returns null for an unknown id, and the
    // result is dereferenced at once.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.valueTreeState.getParameter (id); }

    // Plays the host's part: the choice index is converted to the normalised 0 to 1 value and set
    // without a begin or end of a gesture. Listeners are called on the calling thread, so the
    // tests pump before they look at the buttons.
    void setFromHost (const char* id, int index)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 ((float) index));
    }

    // Gives the index only if exactly one button is lit. Otherwise the result is negative and
    // tells the count: none lit gives -2, two lit give -4. Neither can equal a valid index, so a
    // comparison with the expected button fails.
    static int litButton (const ChoiceButtons& c)
    {
        int lit = -1, count = 0;
        for (int i = 0; i < c.getNumButtons(); ++i)
            if (c.getButton (i)->getToggleState())
            {
                lit = i;
                ++count;
            }
        return count == 1 ? lit : -2 - count;
    }

    static std::vector<juce::Rectangle<int>> bounds (const ChoiceButtons& c)
    {
        std::vector<juce::Rectangle<int>> r;
        for (int i = 0; i < c.getNumButtons(); ++i)
            r.push_back (c.getButton (i)->getBounds());
        return r;
    }
};

TEST_F (ChoiceButtonsTest, DivisionShowsEightButtonsSixtyWideIn480Pixels)
{
    ChoiceButtons c (parameter (ParameterIds::division));
    c.setBounds (0, 0, 480, 28);

    ASSERT_EQ (c.getNumButtons(), 8);
    EXPECT_EQ (c.getButton (0)->getButtonText(), "1/32");
    EXPECT_EQ (c.getButton (7)->getButtonText(), "4 bars");
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (c.getButton (i)->getBounds(), juce::Rectangle<int> (60 * i, 0, 60, 28)) << i;
        EXPECT_EQ (SorvelLookAndFeel::getStyle (*c.getButton (i)), 0);
        EXPECT_TRUE (c.getButton (i)->isVisible());
        // A click must not flip the button by itself; which one is lit follows from the parameter.
        EXPECT_FALSE (c.getButton (i)->getClickingTogglesState());
    }
}

TEST_F (ChoiceButtonsTest, ModifierButtonsShareTheWidthWithinOnePixel)
{
    ChoiceButtons c (parameter (ParameterIds::modifier));
    ASSERT_EQ (c.getNumButtons(), 3);

    c.setBounds (0, 0, 252, 28);
    EXPECT_EQ (bounds (c), (std::vector<juce::Rectangle<int>> { { 0, 0, 84, 28 }, { 84, 0, 84, 28 }, { 168, 0, 84, 28 } }));

    // 100 does not divide by 3: the inner edges at 33.3 and 66.7 round to 33 and 67, so the widths
    // are 33, 34 and 33 with no gap or overlap. The component's own position (10, 5) does not
    // show, because child bounds are relative to it.
    c.setBounds (10, 5, 100, 20);
    EXPECT_EQ (bounds (c), (std::vector<juce::Rectangle<int>> { { 0, 0, 33, 20 }, { 33, 0, 34, 20 }, { 67, 0, 33, 20 } }));
}

TEST_F (ChoiceButtonsTest, TheLitButtonIsTheParametersCurrentChoice)
{
    // There is no pump here, so the right button has to be lit by construction alone.
    ChoiceButtons c (parameter (ParameterIds::division));
    const auto current = juce::roundToInt (parameter (ParameterIds::division).convertFrom0to1 (
        parameter (ParameterIds::division).getValue()));
    EXPECT_EQ (litButton (c), current);
}

TEST_F (ChoiceButtonsTest, HostAutomationLightsTheButtonWithoutAClick)
{
    ChoiceButtons slope (parameter (ParameterIds::lpSlope));
    // Going to 1 first makes the later step to 0 a real change, whatever the default is.
    setFromHost (ParameterIds::lpSlope, 1);
    pixels::pump();
    ASSERT_EQ (litButton (slope), 1);

    setFromHost (ParameterIds::lpSlope, 0); // "12 dB"
    pixels::pump();
    EXPECT_EQ (slope.getButton (0)->getButtonText(), "12 dB");
    EXPECT_EQ (litButton (slope), 0);
}

TEST_F (ChoiceButtonsTest, HostAutomationFromAnotherThreadArrivesOnTheMessageThread)
{
    ChoiceButtons division (parameter (ParameterIds::division));

    std::thread host ([this] { setFromHost (ParameterIds::division, 6); });
    // Joining first means the value is already set, so the pump has only its delivery left to do.
    host.join();
    pixels::pump();
    EXPECT_EQ (litButton (division), 6);
}

TEST_F (ChoiceButtonsTest, AClickSetsTheChoiceAsOneCompleteGesture)
{
    ChoiceButtons division (parameter (ParameterIds::division));
    // Starting from 3 makes the click on 5 a change. The pump comes before the counter is added,
    // so this step is not counted.
    setFromHost (ParameterIds::division, 3);
    pixels::pump();

    GestureCounter counter;
    parameter (ParameterIds::division).addListener (&counter);

    // triggerClick only posts the click; the pump below carries it out along with the update that
    // follows.
    division.getButton (5)->triggerClick();
    pixels::pump();

    EXPECT_EQ (counter.begins, 1);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (counter.ends, 1);
    EXPECT_EQ (juce::roundToInt (parameter (ParameterIds::division).convertFrom0to1 (parameter (ParameterIds::division).getValue())), 5);
    EXPECT_EQ (litButton (division), 5);

    // The parameter keeps a plain pointer to the listener, so the counter has to be removed before
    // it goes out of scope.
    parameter (ParameterIds::division).removeListener (&counter);
}

TEST_F (ChoiceButtonsTest, ClickingTheLitButtonSendsNothingToTheHost)
{
    ChoiceButtons modifier (parameter (ParameterIds::modifier));
    setFromHost (ParameterIds::modifier, 2);
    pixels::pump();

    GestureCounter counter;
    parameter (ParameterIds::modifier).addListener (&counter);
    modifier.getButton (2)->triggerClick();
    pixels::pump();
    parameter (ParameterIds::modifier).removeListener (&counter);

    // Counts cannot be negative, so a sum of 0 means that each of them is 0.
    EXPECT_EQ (counter.begins + counter.changes + counter.ends, 0);
    EXPECT_EQ (litButton (modifier), 2);
}

TEST_F (ChoiceButtonsTest, ParameterChangesAfterTheComponentIsGoneReachNothing)
{
    {
        ChoiceButtons slope (parameter (ParameterIds::hpSlope));
        pixels::pump (10);
    }
    // One change comes from another thread and one from this thread. The values 0 and 1 differ, so
    // at least one is a real change. The test passes by getting to the end without a crash.
    std::thread host ([this] { setFromHost (ParameterIds::hpSlope, 0); });
    host.join();
    pixels::pump();
    setFromHost (ParameterIds::hpSlope, 1);
    SUCCEED();
}

TEST_F (ChoiceButtonsTest, RendersAPanelWithTheLitButtonInAccent)
{
    SorvelLookAndFeel lf;
    ChoiceButtons modifier (parameter (ParameterIds::modifier));
    modifier.setLookAndFeel (&lf);
    modifier.setBounds (0, 0, 252, 28);
    setFromHost (ParameterIds::modifier, 1);
    pixels::pump();

    const auto image = pixels::render (modifier);
    // Detached before the end of the test, since a look and feel must not be destroyed while a
    // component still uses it.
    modifier.setLookAndFeel (nullptr);

    // Rim: dark at the top, lighter at the bottom, around a dark well.
    EXPECT_LT (at (image, 126, 0).getBrightness(), at (image, 126, 27).getBrightness());
    // Only the middle cell is lit (checked beside the text, near the cell's top).
    EXPECT_FALSE (pixels::isBlue (at (image, 10, 5)));
    // The cells are 84 pixels wide, so x = 10, 90 and 175 fall in the first, second and third.
    EXPECT_TRUE (pixels::isBlue (at (image, 90, 5)));
    EXPECT_FALSE (pixels::isBlue (at (image, 175, 5)));
}

//==============================================================================
class ShapeButtonTest : public ::testing::Test
{
protected:
    static juce::Image draw (ShapeButton& b) { return pixels::render (b); }
};

TEST_F (ShapeButtonTest, HoldsItsShapeAndIsNamedShape)
{
    const auto preset = makePresetShape (4);
    ShapeButton b (preset);
    EXPECT_EQ (b.getShape(), preset);
    EXPECT_EQ (b.getName(), "shape");
    EXPECT_EQ (b.getButtonText(), "shape");
}

TEST_F (ShapeButtonTest, FlatShapeIsALineSevenPixelsBelowTheTopNineInFromEachSide)
{
    ShapeButton b { EnvelopeShape() };
    b.setBounds (0, 0, 65, 34);
    const auto image = draw (b);

    // The 1.6-pixel stroke centred on y = 7 covers rows 6 and 7 only.
    const auto rows = pixels::rowsWhere (image, 32, [] (juce::Colour c) { return c.getAlpha() > 64; });
    // The end of a juce::Range is exclusive, so (6, 8) means rows 6 and 7.
    EXPECT_EQ (rows, juce::Range<int> (6, 8));
    // The stroke's edge rows are partly transparent; forcing full alpha compares the colour alone.
    EXPECT_TRUE (pixels::near (at (image, 32, 7).withAlpha (1.0f), juce::Colour (SorvelPalette::shapeIdle), 8));

    // From x = 9 to x = 56 (65 - 9), plus the round caps' 0.8 pixel.
    const auto columns = pixels::columnsWhere (image, 7, [] (juce::Colour c) { return c.getAlpha() > 0; });
    // The caps reach from 8.2 to 56.8, which touches columns 8 to 56.
    EXPECT_EQ (columns, juce::Range<int> (8, 57));
    EXPECT_GT (at (image, 9, 7).getAlpha(), 150);
    EXPECT_GT (at (image, 55, 7).getAlpha(), 150);

    // No background when neither hovered nor down.
    EXPECT_EQ (at (image, 32, 20).getAlpha(), 0);
}

TEST_F (ShapeButtonTest, CurveMapsValueOneToTheInnerTopAndZeroToTheInnerBottom)
{
    ShapeButton ramp { EnvelopeShape ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }) };
    ramp.setBounds (0, 0, 65, 34);
    const auto image = draw (ramp);

    // Inner area (9, 7, 47, 20): starts at the bottom left, ends at the top right.
    EXPECT_GT (at (image, 9, 26).getAlpha(), 100);
    EXPECT_GT (at (image, 55, 7).getAlpha(), 100);
    // Halfway along, the line crosses y = 17, the border between rows 16 and 17, so its coverage
    // is split and the two alphas are added.
    EXPECT_GT (at (image, 32, 16).getAlpha() + at (image, 32, 17).getAlpha(), 100);
    // The two other corners must stay empty, which rules out a curve drawn upside down.
    EXPECT_EQ (at (image, 9, 7).getAlpha(), 0);
    EXPECT_EQ (at (image, 55, 26).getAlpha(), 0);
}

TEST_F (ShapeButtonTest, HoverAndPressDrawAWashAndRecolourTheCurve)
{
    ShapeButton b { EnvelopeShape() };
    b.setBounds (0, 0, 65, 34);

    b.setState (juce::Button::buttonOver);
    auto image = draw (b);
    // With a flat shape the curve stays near the top, so the pixel at y = 20 shows the wash alone:
    // about 5% alpha on hover and 10% when pressed.
    EXPECT_NEAR (at (image, 32, 20).getAlpha(), 13, 1);
    EXPECT_TRUE (pixels::isBlue (at (image, 32, 7)));

    b.setState (juce::Button::buttonDown);
    image = draw (b);
    EXPECT_NEAR (at (image, 32, 20).getAlpha(), 26, 1);
    EXPECT_GT (at (image, 32, 7).getBrightness(), juce::Colour (SorvelPalette::accent).getBrightness());
}

TEST_F (ShapeButtonTest, ATinyButtonDrawsWithoutFailing)
{
    // The margins take 18 by 14 pixels, so even 17 x 13 is one short in both directions. In the 1
    // x 1 image no pixel is near (9, 7), so it must stay blank.
    for (auto size : { juce::Point<int> (10, 8), juce::Point<int> (1, 1), juce::Point<int> (17, 13) })
    {
        ShapeButton b (makePresetShape (2));
        b.setBounds (0, 0, size.x, size.y);
        const auto image = draw (b);

        // Whatever is drawn lies around (9, 7), the degenerate inner area.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (at (image, x, y).getAlpha() > 0)
                {
                    EXPECT_LE (std::abs (x - 9), 2) << size.toString();
                    EXPECT_LE (std::abs (y - 7), 2) << size.toString();
                }
    }

    // 10 - 18 and 8 - 14 are negative; the inner size has to stop at 0, which puts every point of
    // the curve on (9, 7) instead of mirroring it.
    const auto curve = ShapeButton::makeCurve (makePresetShape (2), { 0.0f, 0.0f, 10.0f, 8.0f });
    EXPECT_EQ (curve.getBounds(), juce::Rectangle<float> (9.0f, 7.0f, 0.0f, 0.0f));
}
} // namespace
