// The envelope editor driven with synthesised mouse events on a component of
// the window's default size, against a real processor: what each gesture does
// to the shape, that every step reaches the lane's table, how shapes changed
// elsewhere come in, and what the rendering shows.
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DenseCurve.h"
#include "EnvelopeEditor.h"
#include "ShapeCurve.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"

// Readable failure messages for hit targets.
static void PrintTo (const EnvelopeEditor::Target& target, std::ostream* os)
{
    const char* kinds[] = { "none", "point", "curveHandle" };
    *os << kinds[(int) target.kind] << ' ' << target.index;
}

namespace
{
using HitKind = EnvelopeEditor::HitKind;
using Point = juce::Point<float>;

EnvelopeShape makeShape (std::vector<EnvelopePoint> points)
{
    return EnvelopeShape (std::move (points));
}

void setSwitch (SorvelAudioProcessor& processor, const char* id, bool on)
{
    processor.valueTreeState.getParameter (id)->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                         << " instead of " << expected.toDisplayString (true);
}

class EnvelopeEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.setSize (908, 436);
        editor.setLane (0);
    }

    // Hands a shape to the processor and lets the editor pick it up.
    void load (const EnvelopeShape& shape, int lane = 0)
    {
        processor.setShape (lane, shape);
        editor.setLane (lane);
    }

    Point screen (float x, float y) const { return editor.toScreen (x, y); }

    juce::MouseEvent event (Point position, Point downPosition, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &editor, &editor, now, downPosition, now, clicks, position != downPosition);
    }

    void press (Point position)
    {
        pressPosition = position;
        editor.mouseDown (event (position, position));
    }

    void dragTo (Point position, juce::ModifierKeys mods = {})
    {
        editor.mouseDrag (event (position, pressPosition, mods));
    }

    void release (Point position) { editor.mouseUp (event (position, pressPosition)); }

    void doubleClick (Point position)
    {
        press (position);
        editor.mouseDoubleClick (event (position, position, {}, 2));
        release (position);
    }

    // The sound follows the drawing: the processor holds the editor's shape
    // and the lane's table is that shape sampled at every entry.
    ::testing::AssertionResult laneFollowsEditor (int lane)
    {
        const auto& shape = editor.getShape();

        if (processor.getShape (lane) != shape)
            return ::testing::AssertionFailure() << "the processor's shape differs from the editor's";

        for (int j = 0; j < ShapeTable::size; ++j)
        {
            const auto expected = shape.evaluate ((float) j * (1.0f / 4096.0f));
            const auto actual = processor.engine.tables[(size_t) lane].get (j);

            if (actual != expected)
                return ::testing::AssertionFailure() << "table entry " << j << " is " << actual
                                                     << " instead of " << expected;
        }

        return ::testing::AssertionSuccess();
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        return image;
    }

    // Keeps a rendering in the test output folder for a look by eye.
    static void keep (const juce::Image& image, const char* name)
    {
        const auto folder = juce::File (sorvel::test::outputFolder());
        folder.createDirectory();
        const auto file = folder.getChildFile (juce::String (name) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    SorvelAudioProcessor processor;
    EnvelopeEditor editor { processor };
    Point pressPosition;
};

//==============================================================================
TEST_F (EnvelopeEditorTest, PlotAreaIsTheBoundsInsetByTwelvePixels)
{
    EXPECT_EQ (editor.plotArea(), juce::Rectangle<float> (12.0f, 12.0f, 884.0f, 412.0f));

    EXPECT_EQ (screen (0.0f, 1.0f), Point (12.0f, 12.0f));
    EXPECT_EQ (screen (1.0f, 0.0f), Point (896.0f, 424.0f));
    EXPECT_EQ (screen (0.5f, 0.25f), Point (454.0f, 321.0f));

    EXPECT_EQ (editor.fromScreen ({ 454.0f, 321.0f }), Point (0.5f, 0.25f));
    EXPECT_EQ (editor.fromScreen ({ 3.0f, 2.0f }), Point (0.0f, 1.0f));     // margins clamp
    EXPECT_EQ (editor.fromScreen ({ 905.0f, 433.0f }), Point (1.0f, 0.0f));

    editor.setSize (20, 10);
    EXPECT_EQ (editor.plotArea(), juce::Rectangle<float> (12.0f, 12.0f, 0.0f, 0.0f));
    const auto collapsed = editor.fromScreen ({ 15.0f, 15.0f });
    EXPECT_TRUE (std::isfinite (collapsed.x) && std::isfinite (collapsed.y));
}

TEST_F (EnvelopeEditorTest, FindsPointsStrictlyWithinTenPixels)
{
    load (makeShape ({ { 0.0f, 1.0f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    const auto centre = screen (0.5f, 0.5f);
    ASSERT_EQ (centre, Point (454.0f, 218.0f));

    const EnvelopeEditor::Target point1 { HitKind::point, 1 };
    const EnvelopeEditor::Target nothing;
    EXPECT_EQ (editor.findTarget (centre), point1);
    EXPECT_EQ (editor.findTarget (centre.translated (9.9f, 0.0f)), point1);
    EXPECT_EQ (editor.findTarget (centre.translated (0.0f, -9.9f)), point1);
    EXPECT_EQ (editor.findTarget (centre.translated (10.0f, 0.0f)), nothing);
    EXPECT_EQ (editor.findTarget (centre.translated (-6.0f, 8.0f)), nothing);
    EXPECT_EQ (editor.findTarget (centre.translated (-5.94f, 7.92f)), point1);
}

TEST_F (EnvelopeEditorTest, PointsWinOverHandlesAndTheNearestItemWins)
{
    // Segment 0 is 17.7 px wide and 20.6 px tall: it has a handle 13.6 px
    // from both of its points.
    load (makeShape ({ { 0.0f, 0.0f, 0.0f }, { 0.02f, 0.05f, 0.0f }, { 0.505f, 0.5f, 0.0f },
                       { 0.51f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    ASSERT_TRUE (editor.hasCurveHandle (0));
    const auto handle = editor.curveHandleCentre (0);

    EXPECT_EQ (editor.findTarget (handle), (EnvelopeEditor::Target { HitKind::curveHandle, 0 }));

    // 7.8 px from point 0, 5.8 px from the handle: the point is found.
    const Point between (17.0f, 418.0f);
    ASSERT_LT (between.getDistanceFrom (handle), between.getDistanceFrom (screen (0.0f, 0.0f)));
    EXPECT_EQ (editor.findTarget (between), (EnvelopeEditor::Target { HitKind::point, 0 }));

    // Points 2 and 3 are 4.4 px apart: the nearer one wins.
    const auto p2 = screen (0.505f, 0.5f);
    const auto p3 = screen (0.51f, 0.5f);
    EXPECT_EQ (editor.findTarget (p3.translated (1.0f, 0.0f)).index, 3);
    EXPECT_EQ (editor.findTarget (p2.translated (-1.0f, 0.0f)).index, 2);
}

//==============================================================================
struct HandleCase
{
    float widthPx, heightPx; // of segment 0 on a 1024 x 512 plot
    bool hasHandle;
};

class EnvelopeEditorHandleTest : public EnvelopeEditorTest,
                                 public ::testing::WithParamInterface<HandleCase>
{
};

TEST_P (EnvelopeEditorHandleTest, OnlyWideAndTallSegmentsCanBeBent)
{
    const auto c = GetParam();
    editor.setSize (1024 + 24, 512 + 24);
    const auto x1 = c.widthPx / 1024.0f;
    const auto y1 = 0.5f + c.heightPx / 512.0f;
    load (makeShape ({ { 0.0f, 0.5f, 0.0f }, { x1, y1, 0.0f }, { 1.0f, y1, 0.0f } }));

    EXPECT_EQ (editor.hasCurveHandle (0), c.hasHandle);
    EXPECT_FALSE (editor.hasCurveHandle (1)); // flat
    EXPECT_FALSE (editor.hasCurveHandle (-1));
    EXPECT_FALSE (editor.hasCurveHandle (2)); // the last point starts no segment

    // Where a bent segment's handle would be, a double-click either
    // straightens the segment or, without a handle, adds a point.
    processor.setShape (0, makeShape ({ { 0.0f, 0.5f, 0.5f }, { x1, y1, 0.0f }, { 1.0f, y1, 0.0f } }));
    editor.timerCallback();
    const auto middle = screen (x1 * 0.5f, 0.5f + (y1 - 0.5f) * applyCurve (0.5f, 0.5f));

    if (editor.findTarget (middle).kind == HitKind::point)
        return; // too short to reach the middle without touching a point

    doubleClick (middle);

    if (c.hasHandle)
    {
        EXPECT_EQ (editor.getShape().getNumPoints(), 3);
        EXPECT_EQ (editor.getShape().getPoint (0).curve, 0.0f);
    }
    else
    {
        EXPECT_EQ (editor.getShape().getNumPoints(), 4);
        EXPECT_EQ (editor.getShape().getPoint (0).curve, 0.5f);
    }

    EXPECT_TRUE (laneFollowsEditor (0));
}

INSTANTIATE_TEST_SUITE_P (Sizes, EnvelopeEditorHandleTest,
                          ::testing::Values (HandleCase { 14.0f, 100.0f, false },
                                             HandleCase { 15.0f, 100.0f, true },
                                             HandleCase { 0.0f, 100.0f, false },
                                             HandleCase { 100.0f, 6.0f, false },
                                             HandleCase { 100.0f, 7.0f, true },
                                             HandleCase { 100.0f, -6.0f, false },
                                             HandleCase { 100.0f, -7.0f, true },
                                             HandleCase { 30.0f, 60.0f, true }));

TEST_F (EnvelopeEditorTest, HandleSitsOnTheDrawnCurveAtTheSegmentsMiddle)
{
    load (makeShape ({ { 0.0f, 0.0f, 0.5f }, { 0.5f, 1.0f, -1.0f }, { 1.0f, 0.0f, 0.0f } }));

    EXPECT_EQ (editor.curveHandleCentre (0), screen (0.25f, applyCurve (0.5f, 0.5f)));
    EXPECT_EQ (editor.curveHandleCentre (1), screen (0.75f, 1.0f - applyCurve (0.5f, -1.0f)));
}

//==============================================================================
struct PointDragCase
{
    int index;
    float toX, toY;
    bool shift;
    float expectedX, expectedY;
};

class EnvelopeEditorPointDragTest : public EnvelopeEditorTest,
                                    public ::testing::WithParamInterface<PointDragCase>
{
};

TEST_P (EnvelopeEditorPointDragTest, PointFollowsTheMouseWithinItsLimits)
{
    const auto c = GetParam();
    load (makeShape ({ { 0.0f, 1.0f, 0.0f }, { 0.4f, 0.5f, 0.3f }, { 0.6f, 0.2f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    const auto before = editor.getShape().getPoint (c.index);

    press (screen (before.x, before.y));
    EXPECT_EQ (editor.getDragTarget(), (EnvelopeEditor::Target { HitKind::point, c.index }));

    dragTo (screen (c.toX, c.toY), c.shift ? juce::ModifierKeys::shiftModifier : 0);

    const auto& after = editor.getShape().getPoint (c.index);
    EXPECT_NEAR (after.x, c.expectedX, 1.0e-6f);
    EXPECT_NEAR (after.y, c.expectedY, 1.0e-6f);
    EXPECT_EQ (after.curve, before.curve);
    EXPECT_EQ (editor.getShape().getNumPoints(), 4);
    EXPECT_TRUE (laneFollowsEditor (0));

    release (screen (c.toX, c.toY));
    EXPECT_EQ (editor.getDragTarget().kind, HitKind::none);
}

INSTANTIATE_TEST_SUITE_P (
    Moves, EnvelopeEditorPointDragTest,
    ::testing::Values (PointDragCase { 0, 0.3f, 0.25f, false, 0.0f, 0.25f },       // first point stays at the left edge
                       PointDragCase { 3, 0.7f, 0.6f, false, 1.0f, 0.6f },         // last point stays at the right edge
                       PointDragCase { 1, 0.52f, 0.33f, true, 0.5f, 0.375f },      // Shift: 1/16 across, 1/8 up
                       PointDragCase { 1, 0.53125f, 0.0625f, true, 0.5625f, 0.125f }, // halves round away from zero
                       PointDragCase { 1, 0.52f, 0.33f, false, 0.52f, 0.33f },
                       PointDragCase { 1, 0.9f, 0.8f, false, 0.6f, 0.8f },         // stops at the right neighbour
                       PointDragCase { 2, 0.1f, 0.8f, false, 0.4f, 0.8f }));      // and at the left one

TEST_F (EnvelopeEditorTest, EveryDragStepReachesTheLanesTable)
{
    load (makePresetShape (0), 1);
    setSwitch (processor, "lpOn", true);
    const auto grabbed = editor.getShape().getPoint (2); // (0.12, 0, -0.45)
    const auto others = std::array<EnvelopeShape, 2> { processor.getShape (0), processor.getShape (2) };

    // Grabbed 5 px off-centre: the point jumps to the mouse itself.
    press (screen (grabbed.x, grabbed.y).translated (3.0f, -4.0f));
    ASSERT_EQ (editor.getDragTarget(), (EnvelopeEditor::Target { HitKind::point, 2 }));

    const Point path[] = { { 0.15f, 0.1f }, { 0.2f, 0.3f }, { 0.3f, 0.45f }, { 0.25f, 0.9f } };

    for (const auto& to : path)
    {
        const auto version = processor.shapeVersion.load();
        dragTo (screen (to.x, to.y));

        EXPECT_EQ (processor.shapeVersion.load(), version + 1);
        EXPECT_NEAR (editor.getShape().getPoint (2).x, to.x, 1.0e-6f);
        EXPECT_NEAR (editor.getShape().getPoint (2).y, to.y, 1.0e-6f);
        EXPECT_TRUE (laneFollowsEditor (1));
    }

    // An own edit is not mistaken for a change from elsewhere.
    const auto edited = editor.getShape();
    editor.timerCallback();
    EXPECT_EQ (editor.getDragTarget(), (EnvelopeEditor::Target { HitKind::point, 2 }));
    EXPECT_EQ (editor.getShape(), edited);

    EXPECT_EQ (processor.getShape (0), others[0]);
    EXPECT_EQ (processor.getShape (2), others[1]);
}

TEST_F (EnvelopeEditorTest, PressesOnEmptySpaceGrabNothing)
{
    load (makePresetShape (4));
    const auto version = processor.shapeVersion.load();

    press (screen (0.8f, 0.2f));
    dragTo (screen (0.5f, 0.5f));
    dragTo (screen (0.1f, 0.9f), juce::ModifierKeys::shiftModifier);

    EXPECT_EQ (processor.shapeVersion.load(), version);
    EXPECT_EQ (editor.getShape(), makePresetShape (4));
}

//==============================================================================
struct BendCase
{
    const char* name;
    float startY, endY, startCurve;
    std::vector<int> stepsDownPx; // successive drag positions below the press
    float expectedCurve;
};

class EnvelopeEditorBendTest : public EnvelopeEditorTest,
                               public ::testing::WithParamInterface<BendCase>
{
};

TEST_P (EnvelopeEditorBendTest, VerticalTravelBendsTheSegment)
{
    const auto& c = GetParam();
    load (makeShape ({ { 0.0f, c.startY, c.startCurve }, { 0.5f, c.endY, 0.0f }, { 1.0f, c.endY, 0.0f } }));
    const auto handle = editor.curveHandleCentre (0);

    press (handle);
    ASSERT_EQ (editor.getDragTarget(), (EnvelopeEditor::Target { HitKind::curveHandle, 0 }));

    for (const auto dy : c.stepsDownPx)
    {
        dragTo (handle.translated (7.0f, (float) dy));
        EXPECT_TRUE (laneFollowsEditor (0));
    }

    EXPECT_NEAR (editor.getShape().getPoint (0).curve, c.expectedCurve, 1.0e-6f);
    EXPECT_EQ (editor.getShape().getPoint (1), (EnvelopePoint { 0.5f, c.endY, 0.0f }));
}

INSTANTIATE_TEST_SUITE_P (
    Drags, EnvelopeEditorBendTest,
    ::testing::Values (BendCase { "Rising70Down", 0.0f, 1.0f, 0.0f, { 70 }, 0.5f },
                       BendCase { "Rising280DownClamps", 0.0f, 1.0f, 0.0f, { 280 }, 1.0f },
                       BendCase { "Rising70Up", 0.0f, 1.0f, 0.0f, { -70 }, -0.5f },
                       BendCase { "Falling70Down", 1.0f, 0.0f, 0.0f, { 70 }, -0.5f },
                       BendCase { "FromPressNotCumulative", 0.0f, 1.0f, 0.2f, { 35, 70, 14 }, 0.3f },
                       BendCase { "FallingFromBent", 1.0f, 0.2f, -0.4f, { -140 }, 0.6f }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (EnvelopeEditorTest, DoubleClicksRemoveStraightenAndAdd)
{
    const auto start = makeShape ({ { 0.0f, 1.0f, 0.0f }, { 0.25f, 0.0f, 0.6f }, { 0.75f, 0.5f, 0.0f },
                                    { 1.0f, 1.0f, 0.0f } });

    struct Case
    {
        const char* name;
        Point at;
        std::vector<EnvelopePoint> expected;
    };

    load (start);
    const Case cases[] = {
        { "inner point", screen (0.75f, 0.5f), { { 0, 1, 0 }, { 0.25f, 0, 0.6f }, { 1, 1, 0 } } },
        { "handle", editor.curveHandleCentre (1), { { 0, 1, 0 }, { 0.25f, 0, 0 }, { 0.75f, 0.5f, 0 }, { 1, 1, 0 } } },
        { "empty space", screen (0.875f, 0.25f),
          { { 0, 1, 0 }, { 0.25f, 0, 0.6f }, { 0.75f, 0.5f, 0 }, { 0.875f, 0.25f, 0 }, { 1, 1, 0 } } },
        { "margin", { 3.0f, 431.0f }, { { 0, 1, 0 }, { 0, 0, 0 }, { 0.25f, 0, 0.6f }, { 0.75f, 0.5f, 0 }, { 1, 1, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        load (start);
        const auto version = processor.shapeVersion.load();

        doubleClick (c.at);

        EXPECT_EQ (editor.getShape(), makeShape (c.expected));
        EXPECT_EQ (processor.shapeVersion.load(), version + 1);
        EXPECT_TRUE (laneFollowsEditor (0));
        EXPECT_EQ (editor.getDragTarget().kind, HitKind::none);
        EXPECT_EQ (editor.getHoverTarget().kind, HitKind::none);
    }
}

TEST_F (EnvelopeEditorTest, DoubleClickOnTheFirstOrLastPointSendsNothing)
{
    const auto start = makePresetShape (9);

    for (const auto& at : { screen (0.0f, 1.0f), screen (1.0f, 1.0f) })
    {
        load (start);
        const auto version = processor.shapeVersion.load();

        doubleClick (at);

        EXPECT_EQ (editor.getShape(), start);
        EXPECT_EQ (processor.shapeVersion.load(), version);
        EXPECT_EQ (editor.getDragTarget().kind, HitKind::none);
    }
}

//==============================================================================
TEST_F (EnvelopeEditorTest, ShapesChangedElsewhereAppearWithinOneTick)
{
    // A new editor shows nothing of the processor until its first tick.
    EnvelopeEditor fresh (processor);
    EXPECT_EQ (fresh.getShape(), makeDefaultShape());
    fresh.timerCallback();
    EXPECT_EQ (fresh.getShape(), processor.getShape (0));

    processor.setShape (0, makePresetShape (8));
    editor.timerCallback();
    EXPECT_EQ (editor.getShape(), makePresetShape (8));

    // Another lane's change leaves the shown lane as it is.
    processor.setShape (2, makePresetShape (5));
    editor.timerCallback();
    EXPECT_EQ (editor.getShape(), makePresetShape (8));

    // Switching lanes fetches at once and forgets the old hover and grab.
    editor.mouseMove (event (screen (0.25f, 1.0f), screen (0.25f, 1.0f)));
    press (screen (0.25f, 1.0f));
    ASSERT_EQ (editor.getHoverTarget().kind, HitKind::point);
    editor.setLane (2);
    EXPECT_EQ (editor.getLane(), 2);
    EXPECT_EQ (editor.getShape(), makePresetShape (5));
    EXPECT_EQ (editor.getHoverTarget().kind, HitKind::none);
    EXPECT_EQ (editor.getDragTarget().kind, HitKind::none);

    editor.setLane (3);
    editor.setLane (-1);
    EXPECT_EQ (editor.getLane(), 2);
}

TEST_F (EnvelopeEditorTest, DragStepsAfterAReloadUnderneathDoNothing)
{
    struct Case
    {
        const char* name;
        EnvelopeShape before, after;
        Point grab;
    };

    load (makePresetShape (0));
    const auto bentHandle = editor.curveHandleCentre (2);

    const Case cases[] = {
        { "point gone", makePresetShape (0), makePresetShape (4), screen (0.45f, 1.0f) },
        { "point still there", makePresetShape (0), makePresetShape (8), screen (0.45f, 1.0f) },
        { "handle", makePresetShape (0), makePresetShape (8), bentHandle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        load (c.before);
        press (c.grab);
        ASSERT_NE (editor.getDragTarget().kind, HitKind::none);

        processor.setShape (0, c.after);
        editor.timerCallback();
        const auto version = processor.shapeVersion.load();

        dragTo (c.grab.translated (40.0f, 60.0f));
        dragTo (c.grab.translated (-20.0f, 100.0f), juce::ModifierKeys::shiftModifier);

        EXPECT_EQ (processor.shapeVersion.load(), version);
        EXPECT_EQ (processor.getShape (0), c.after);
        EXPECT_EQ (editor.getShape(), c.after);
        release (c.grab);
    }
}

TEST_F (EnvelopeEditorTest, HoverFollowsTheMouseAndSetsTheCursor)
{
    load (makeShape ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    const auto move = [this] (Point p) { editor.mouseMove (event (p, p)); };

    move (screen (0.5f, 1.0f).translated (2.0f, 3.0f));
    EXPECT_EQ (editor.getHoverTarget(), (EnvelopeEditor::Target { HitKind::point, 1 }));
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor::DraggingHandCursor);

    move (editor.curveHandleCentre (0));
    EXPECT_EQ (editor.getHoverTarget(), (EnvelopeEditor::Target { HitKind::curveHandle, 0 }));
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);

    move (screen (0.75f, 0.3f));
    EXPECT_EQ (editor.getHoverTarget().kind, HitKind::none);
    EXPECT_TRUE (editor.getMouseCursor() == juce::MouseCursor::NormalCursor);

    move (screen (0.5f, 1.0f));
    editor.mouseExit (event (screen (0.5f, 1.0f), screen (0.5f, 1.0f)));
    EXPECT_EQ (editor.getHoverTarget().kind, HitKind::none);
}

//==============================================================================
TEST_F (EnvelopeEditorTest, RenderingFollowsTheLaneSwitch)
{
    // A flat line at the bottom: nothing of the lane's colour above it but the
    // playhead, at 0.3 of the cycle and level 0.6, clear of the grid lines.
    load (makeShape ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } }));
    processor.engine.lanes[0].displayPhase.store (0.3f);
    processor.engine.lanes[0].displayValue.store (0.6f);
    editor.timerCallback();

    const auto dot = screen (0.3f, 0.6f).toInt();
    const juce::Colour highlight (0xffe8e8ec);

    setSwitch (processor, "volOn", true);
    ASSERT_TRUE (editor.isLaneOn());
    const auto on = render();
    keep (on, "envelope-editor-lane-on");

    EXPECT_TRUE (coloursMatch (on.getPixelAt (400, 424), juce::Colour (0xff4fd1a5)));
    EXPECT_TRUE (coloursMatch (on.getPixelAt (dot.x, dot.y), highlight));
    EXPECT_GT (on.getPixelAt (dot.x, 100).getBrightness(), on.getPixelAt (dot.x + 6, 100).getBrightness() + 0.05f);

    setSwitch (processor, "volOn", false);
    ASSERT_FALSE (editor.isLaneOn());
    const auto off = render();
    keep (off, "envelope-editor-lane-off");
    const auto grey = juce::Colour (0xff8a94a3).withMultipliedBrightness (0.8f);

    EXPECT_TRUE (coloursMatch (off.getPixelAt (400, 424), grey));
    EXPECT_TRUE (coloursMatch (off.getPixelAt (12, 424), grey));  // first point
    EXPECT_EQ (off.getPixelAt (dot.x, dot.y), off.getPixelAt (dot.x + 8, dot.y)); // no playhead
    EXPECT_EQ (off.getPixelAt (dot.x, 100), off.getPixelAt (dot.x + 8, 100));

    // Background, margins and grid do not depend on the switch.
    for (const auto& p : { juce::Point<int> (3, 200), juce::Point<int> (903, 40), juce::Point<int> (454, 300),
                           juce::Point<int> (600, 115), juce::Point<int> (100, 11) })
        EXPECT_EQ (on.getPixelAt (p.x, p.y), off.getPixelAt (p.x, p.y)) << p.toString();

    // Other lanes draw in their own colours.
    const std::pair<int, juce::uint32> lanes[] = { { 1, 0xff5b9bd5 }, { 2, 0xffe879a6 } };

    for (const auto& [lane, argb] : lanes)
    {
        setSwitch (processor, lane == 1 ? "lpOn" : "hpOn", true);
        load (makeShape ({ { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } }), lane);
        EXPECT_TRUE (coloursMatch (render().getPixelAt (400, 424), juce::Colour (argb))) << lane;
    }
}

TEST_F (EnvelopeEditorTest, RenderingDrawsTheLayersInOrder)
{
    setSwitch (processor, "volOn", true);
    load (makeShape ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.5f }, { 1.0f, 0.0f, 0.0f } }));
    processor.engine.lanes[0].displayPhase.store (-1.0f);
    editor.timerCallback();

    const auto image = render();
    const juce::Colour lane (0xff4fd1a5);

    // Margin: background darkened by the top shadow, lit at the bottom.
    EXPECT_LT (image.getPixelAt (300, 0).getBrightness(), image.getPixelAt (300, 8).getBrightness());
    EXPECT_GT (image.getPixelAt (300, 435).getBrightness(), image.getPixelAt (300, 430).getBrightness());
    EXPECT_TRUE (coloursMatch (image.getPixelAt (300, 8), juce::Colour (0xff111116)));

    // Panel rim one pixel outside the plot area: darkest at the top edge,
    // lightest at the bottom.
    EXPECT_LT (image.getPixelAt (300, 11).getBrightness() + 0.1f, image.getPixelAt (300, 424).getBrightness());

    // Fill under the curve, stronger towards the top; none above the curve.
    EXPECT_GT (image.getPixelAt (460, 50).getGreen(), 0x30);
    EXPECT_GT (image.getPixelAt (460, 50).getGreen(), image.getPixelAt (460, 400).getGreen() + 20);
    EXPECT_LT (image.getPixelAt (100, 50).getGreen(), 0x18);

    // The falling segment is drawn bent (its middle at 0.905, its chord's at
    // 0.5): the fill reaches up between the chord and the curve.
    EXPECT_GT (image.getPixelAt (680, 150).getGreen(), 0x20);
    EXPECT_LT (image.getPixelAt (680, 30).getGreen(), 0x18);

    // Handles: dark inside, ringed in the lane colour; points solid.
    const auto handle = editor.curveHandleCentre (0).toInt();
    EXPECT_TRUE (coloursMatch (image.getPixelAt (handle.x, handle.y), juce::Colour (0xff111116), 4));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (454, 12), lane));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (456, 13), lane));

    // A hovered point grows to 14 px in the highlight colour.
    EXPECT_FALSE (coloursMatch (image.getPixelAt (459, 12), juce::Colour (0xffe8e8ec), 30));
    editor.mouseMove (event ({ 454.0f, 12.0f }, { 454.0f, 12.0f }));
    const auto hovered = render();
    keep (hovered, "envelope-editor-hovered");
    EXPECT_TRUE (coloursMatch (hovered.getPixelAt (459, 12), juce::Colour (0xffe8e8ec)));
}

TEST_F (EnvelopeEditorTest, BackdropFollowsSizeAndPixelDensity)
{
    const juce::Colour rimTop (0xff060608);
    const juce::Colour background (0xff111116);

    // After a resize the panel's bottom rim moves with the plot area.
    const auto before = render();
    EXPECT_GT (before.getPixelAt (300, 424).getBrightness(), before.getPixelAt (300, 423).getBrightness() + 0.1f);
    editor.setSize (1000, 500);
    const auto resized = render();
    EXPECT_GT (resized.getPixelAt (300, 488).getBrightness(), resized.getPixelAt (300, 487).getBrightness() + 0.1f);
    EXPECT_TRUE (coloursMatch (resized.getPixelAt (300, 492), background));

    // At twice the density every logical pixel is two crisp device pixels:
    // margin rows 20 and 21, then the rim's top rows 22 (and the grid from 23).
    editor.setSize (908, 436);
    juce::Image doubled (juce::Image::ARGB, 908 * 2, 436 * 2, true);
    {
        juce::Graphics g (doubled);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        editor.paintEntireComponent (g, false);
    }

    EXPECT_TRUE (coloursMatch (doubled.getPixelAt (600, 20), background));
    EXPECT_TRUE (coloursMatch (doubled.getPixelAt (600, 21), background));
    EXPECT_TRUE (coloursMatch (doubled.getPixelAt (600, 22), rimTop));
    EXPECT_TRUE (coloursMatch (doubled.getPixelAt (1, 300), doubled.getPixelAt (0, 300)));
}

//==============================================================================
// Shapes with more points than the plot has pixel columns (884 here): a state
// or a paste may hold any number.

// `count` points evenly spread, at `level` unless `at` says otherwise.
EnvelopeShape denseShape (int count, float level, const std::function<float (int, float)>& at = {})
{
    std::vector<EnvelopePoint> points;

    for (int i = 0; i < count; ++i)
    {
        const auto x = (float) i / (float) (count - 1);
        points.push_back ({ x, at ? at (i, x) : level, 0.0f });
    }

    return EnvelopeShape (std::move (points));
}

// The linear search over every point and every handle, as the editor's hit
// test is defined: the nearest point within 10 px, else the nearest handle,
// the first of equals.
EnvelopeEditor::Target findTargetByLookingAtEverything (const EnvelopeEditor& editor, Point position)
{
    const auto& shape = editor.getShape();
    auto best = EnvelopeEditor::hitRadius;
    EnvelopeEditor::Target found;

    for (int i = 0; i < shape.getNumPoints(); ++i)
        if (const auto d = editor.toScreen (shape.getPoint (i).x, shape.getPoint (i).y).getDistanceFrom (position); d < best)
        {
            best = d;
            found = { HitKind::point, i };
        }

    if (found.kind == HitKind::point)
        return found;

    for (int i = 0; i < shape.getNumPoints() - 1; ++i)
        if (const auto d = editor.curveHandleCentre (i).getDistanceFrom (position); editor.hasCurveHandle (i) && d < best)
        {
            best = d;
            found = { HitKind::curveHandle, i };
        }

    return found;
}

TEST_F (EnvelopeEditorTest, ADenseShapeIsDrawnByColumnsWithItsStepsAndSpikes)
{
    // 100,001 points at 0.75, but one point at 0.3 dips to 0 and the level
    // steps down to 0.25 just after 0.5 and back up to 0.75 at 0.8. Every
    // feature is far narrower than a pixel.
    const auto stepDown = 50000, stepUp = 80000, spike = 30000;
    load (denseShape (100001, 0.75f, [=] (int i, float) {
        return i == spike ? 0.0f : (i > stepDown && i < stepUp) ? 0.25f : 0.75f;
    }));
    setSwitch (processor, "volOn", true);

    const auto image = render();
    keep (image, "envelope-editor-dense-shape");
    const juce::Colour lane (0xff4fd1a5);

    // The column of a position is where its vertical line is drawn: the middle of its pixel.
    const auto column = [] (float x) { return (int) (12.0f + std::floor (x * 884.0f)); };
    const auto row = [this] (float y) { return juce::roundToInt (screen (0.0f, y).y); };

    // The spike: a line from the top level down to the bottom, one column wide.
    for (const auto y : { 0.6f, 0.4f, 0.2f, 0.1f })
        EXPECT_TRUE (coloursMatch (image.getPixelAt (column (0.3f), row (y)), lane, 8)) << "spike at " << y;
    EXPECT_FALSE (coloursMatch (image.getPixelAt (column (0.3f) + 4, row (0.4f)), lane, 30));

    // Both steps: a line between the two levels; the lower level is drawn in between.
    for (const auto x : { 0.5f, 0.8f })
        for (const auto y : { 0.6f, 0.5f, 0.4f })
            EXPECT_TRUE (coloursMatch (image.getPixelAt (column (x), row (y)), lane, 8)) << "step at " << x << ", " << y;

    EXPECT_TRUE (coloursMatch (image.getPixelAt (column (0.65f), row (0.25f)), lane, 8));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (column (0.65f), row (0.5f)), lane, 30));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (column (0.2f), row (0.75f)), lane, 8));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (column (0.2f), row (0.5f)), lane, 30));

    // What is drawn: one range of levels per column, however many points there are.
    const auto columns = measureDenseCurve (editor.getShape(), 884);
    ASSERT_EQ (columns.size(), 884u);
    const auto levels = [&] (float x) {
        const auto& c = columns[(size_t) std::floor (x * 884.0f)];
        return std::pair { c.low, c.high };
    };
    EXPECT_EQ (levels (0.3f), std::pair (0.0f, 0.75f));
    EXPECT_EQ (levels (0.5f), std::pair (0.25f, 0.75f));
    EXPECT_EQ (levels (0.8f), std::pair (0.25f, 0.75f));
    EXPECT_EQ (levels (0.2f), std::pair (0.75f, 0.75f));
    EXPECT_EQ (levels (0.65f), std::pair (0.25f, 0.25f));
}

TEST_F (EnvelopeEditorTest, ADenseSmoothShapeIsDrawnAlongItsCurve)
{
    // A bent ramp of 885 points, one more than the plot has columns: in every
    // column the curve's colour lies on the curve's level there and nowhere
    // far above or below it.
    load (denseShape (885, 0.0f, [] (int, float x) { return applyCurve (x, 0.5f); }));
    setSwitch (processor, "volOn", true);
    const auto image = render();
    const juce::Colour lane (0xff4fd1a5);

    for (int x = 30; x < 880; x += 7)
    {
        const auto level = editor.getShape().evaluate (((float) x + 0.5f - 12.0f) / 884.0f);
        const auto y = juce::roundToInt (screen (0.0f, level).y);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (x, y), lane, 8)) << x;

        for (const auto far : { y - 24, y + 24 })
        {
            if (far > 14 && far < 422)
            {
                EXPECT_FALSE (coloursMatch (image.getPixelAt (x, far), lane, 30)) << x << ", " << far;
            }
        }
    }
}

TEST_F (EnvelopeEditorTest, EveryKindIsDrawnAsItSounds)
{
    // One segment over the whole plot: in every column away from a jump the
    // curve's colour lies at the level the lane plays there.
    setSwitch (processor, "volOn", true);
    const juce::Colour lane (0xff4fd1a5);
    const auto levelAt = [this] (float column) { return editor.getShape().evaluate ((column + 0.5f - 12.0f) / 884.0f); };

    for (const auto kind : { SegmentKind::hold, SegmentKind::sCurve, SegmentKind::stairs, SegmentKind::pulse,
                             SegmentKind::triangle, SegmentKind::sine })
    {
        SCOPED_TRACE (segmentKindNumber (kind));
        load (makeShape ({ { 0.0f, 0.1f, kind == SegmentKind::sCurve ? 0.6f : 0.0f, kind }, { 1.0f, 0.9f, 0.0f } }));
        const auto image = render();
        int checked = 0;

        for (int x = 14; x < 895; x += 3)
        {
            const auto level = levelAt ((float) x);

            // Away from jumps, and from the bend handle, drawn over the curve.
            if (std::abs (levelAt ((float) x - 2.0f) - level) > 0.05f || std::abs (levelAt ((float) x + 2.0f) - level) > 0.05f
                || std::abs ((float) x - editor.curveHandleCentre (0).x) < 10.0f)
                continue;

            // A flat stretch's two-pixel stroke may straddle rows: the
            // brighter of them carries the colour.
            const auto y = juce::roundToInt (screen (0.0f, level).y);
            auto brightest = image.getPixelAt (x, y - 1);
            for (const auto row : { y, y + 1 })
                if (image.getPixelAt (x, row).getBrightness() > brightest.getBrightness())
                    brightest = image.getPixelAt (x, row);

            EXPECT_TRUE (coloursMatch (brightest, lane, 12)) << x << ", " << y;
            ++checked;
        }

        EXPECT_GT (checked, 150);
        keep (image, ("segment-kind-" + std::to_string (segmentKindNumber (kind))).c_str());
    }
}

TEST (DenseCurve, ColumnsSpanTheTurnsOfSegmentsOfOtherKinds)
{
    // A thousand points over the first half, then one segment of 32 pulses
    // from the bottom to the top: every column of the second half holds a
    // change of level (half a pulse is 0.0078 of the cycle, a column 0.01).
    std::vector<EnvelopePoint> points;
    for (int i = 0; i < 1000; ++i)
        points.push_back ({ 0.5f * (float) i / 1000.0f, 0.5f, 0.0f });
    points.push_back ({ 0.5f, 0.0f, 1.0f, SegmentKind::pulse });
    points.push_back ({ 1.0f, 1.0f, 0.0f });

    const auto columns = measureDenseCurve (EnvelopeShape (std::move (points)), 100);

    for (int c = 50; c < 100; ++c)
    {
        EXPECT_EQ (columns[(size_t) c].low, 0.0f) << c;
        EXPECT_EQ (columns[(size_t) c].high, 1.0f) << c;
    }

    EXPECT_EQ (columns[20].low, 0.5f);
    EXPECT_EQ (columns[20].high, 0.5f);
}

TEST_F (EnvelopeEditorTest, ADenseShapeCanBeEditedAndItsHitTestIsTheLinearOnes)
{
    // Random levels, so that points crowd every column, with a wide bent
    // segment in the middle that has a handle.
    juce::Random random (11);
    auto points = denseShape (60000, 0.0f, [&random] (int, float) { return random.nextFloat(); }).getPoints();
    points[28999] = { points[28999].x, 0.1f, 0.4f };
    points[31000].y = 0.9f;
    points.erase (points.begin() + 29000, points.begin() + 31000);
    load (EnvelopeShape (std::move (points)));
    ASSERT_TRUE (editor.hasCurveHandle (28999));

    juce::Random positions (5);
    for (int i = 0; i < 400; ++i)
    {
        const Point p (positions.nextFloat() * 908.0f, positions.nextFloat() * 436.0f);
        ASSERT_EQ (editor.findTarget (p), findTargetByLookingAtEverything (editor, p)) << p.toString();
    }

    const auto handle = editor.curveHandleCentre (28999);
    EXPECT_EQ (editor.findTarget (handle), (EnvelopeEditor::Target { HitKind::curveHandle, 28999 }));
    EXPECT_EQ (findTargetByLookingAtEverything (editor, handle), editor.findTarget (handle));

    // A hovered point shows highlighted although its neighbours cover it.
    const auto& p = editor.getShape().getPoint (12345);
    const auto centre = screen (p.x, p.y);
    editor.mouseMove (event (centre, centre));
    ASSERT_EQ (editor.getHoverTarget(), (EnvelopeEditor::Target { HitKind::point, 12345 }));
    const auto hovered = render();
    int highlighted = 0;
    for (int y = (int) centre.y - 8; y <= (int) centre.y + 8; ++y)
        for (int x = (int) centre.x - 8; x <= (int) centre.x + 8; ++x)
            highlighted += hovered.getPixelAt (x, y) == juce::Colour (EnvelopeEditor::highlightArgb) ? 1 : 0;
    EXPECT_GT (highlighted, 100);

    // A point is dragged and a handle bent; the sound follows.
    press (centre);
    dragTo (screen (p.x, 0.0625f));
    release (screen (p.x, 0.0625f));
    EXPECT_EQ (editor.getShape().getPoint (12345).y, 0.0625f);
    EXPECT_TRUE (laneFollowsEditor (0));

    press (handle);
    dragTo (handle.translated (0.0f, 70.0f));
    release (handle.translated (0.0f, 70.0f));
    EXPECT_NE (editor.getShape().getPoint (28999).curve, 0.4f);
    EXPECT_TRUE (laneFollowsEditor (0));
}
} // namespace
