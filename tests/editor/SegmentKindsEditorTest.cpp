// Segment kinds in the envelope editor, driven with synthesised mouse events
// and key actions against a real processor: which presses open the Segment
// menu, what a chosen kind does with a selection and the history, the count
// ladder of the bend handle, and the keys K, Shift+K, [ and ].
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "EnvelopeEditor.h"
#include "EnvelopeKeyboard.h"
#include "PixelTestSupport.h"
#include "SegmentCounts.h"
#include "SegmentLaw.h"
#include "SegmentMenu.h"
#include "ShapeButton.h"
#include "SorvelAudioProcessor.h"

namespace
{
using Action = EnvelopeKeyboard::Action;
using Point = juce::Point<float>;
using Points = std::vector<EnvelopePoint>;

// Three segments: a rise of the given kind and tension over the first half,
// then a fall and a flat end.
EnvelopeShape threeSegments (SegmentKind kind, float tension)
{
    return EnvelopeShape (Points { { 0.0f, 0.1f, tension, kind }, { 0.5f, 0.9f, 0.0f }, { 0.75f, 0.3f, 0.0f }, { 1.0f, 0.3f, 0.0f } });
}

class SegmentKindsEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.setSize (908, 436);
        editor.getKeyboard().setAnnouncer ([this] (const juce::String& text) { announced.add (text); });
        editor.onContextMenu = [this] { ++toolMenus; };
    }

    void TearDown() override { juce::PopupMenu::dismissAllActiveMenus(); }

    void load (const EnvelopeShape& shape)
    {
        processor.setShape (0, shape);
        editor.setLane (0);
        processor.getShapeHistory().clear();
    }

    juce::MouseEvent event (Point position, Point downPosition, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &editor, &editor, now, downPosition, now, 1, position != downPosition);
    }

    // A right press and release: whether it opened the Segment menu (which
    // is closed again at once).
    bool rightClickOpensSegmentMenu (Point position)
    {
        const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
        editor.mouseDown (event (position, position, right));
        editor.mouseUp (event (position, position, right));
        const auto opened = juce::PopupMenu::dismissAllActiveMenus();

        // A dismissed menu goes away with the next messages.
        for (int waited = 0; juce::PopupMenu::dismissAllActiveMenus() && waited < 3000; waited += 5)
            pixels::pump (5);

        return opened;
    }

    SorvelAudioProcessor processor;
    EnvelopeEditor editor { processor };
    juce::StringArray announced;
    int toolMenus = 0;
};

TEST_F (SegmentKindsEditorTest, ARightPressOnASegmentsLineOrHandleOpensTheSegmentMenuElsewhereTheToolsMenu)
{
    for (const auto kind : { SegmentKind::curve, SegmentKind::pulse, SegmentKind::hold })
    {
        SCOPED_TRACE (segmentKindNumber (kind));
        load (threeSegments (kind, 0.0f));
        const auto onLine = [&] (float x) { return editor.toScreen (x, editor.getShape().evaluate (x)); };
        toolMenus = 0;

        // On the line, and 9 px off it: the Segment menu. 14 px off, or on the
        // empty space above the flat end: the tools menu.
        EXPECT_TRUE (rightClickOpensSegmentMenu (onLine (0.2f)));
        EXPECT_TRUE (rightClickOpensSegmentMenu (onLine (0.2f).translated (0.0f, -9.0f)));
        EXPECT_TRUE (rightClickOpensSegmentMenu (onLine (0.6f)));
        EXPECT_EQ (toolMenus, 0);
        EXPECT_FALSE (rightClickOpensSegmentMenu (onLine (0.2f).translated (0.0f, -14.0f)));
        EXPECT_FALSE (rightClickOpensSegmentMenu (editor.toScreen (0.9f, 0.8f)));
        EXPECT_EQ (toolMenus, 2);

        // The handle, where there is one (a hold has nothing to bend).
        EXPECT_EQ (editor.hasCurveHandle (0), kind != SegmentKind::hold);
        if (editor.hasCurveHandle (0))
        {
            EXPECT_TRUE (rightClickOpensSegmentMenu (editor.curveHandleCentre (0)));
        }

        // A right press grabs nothing and changes nothing.
        EXPECT_EQ (editor.getDragTarget().kind, EnvelopeEditor::HitKind::none);
        EXPECT_EQ (processor.getShape (0), threeSegments (kind, 0.0f));
    }

    // A pulse's vertical jumps are part of its line: 3 px beside one, half way up.
    load (threeSegments (SegmentKind::pulse, SegmentCounts::tensionFor (2)));
    EXPECT_TRUE (rightClickOpensSegmentMenu (editor.toScreen (0.125f, 0.5f).translated (3.0f, 0.0f)));
}

TEST_F (SegmentKindsEditorTest, TheMenuListsTheSevenKindsWithPicturesAndTicksTheSegmentsOwn)
{
    const auto menu = SegmentMenu::create (SegmentKind::stairs, juce::Colours::white);
    juce::StringArray names;
    juce::PopupMenu::MenuItemIterator it (menu);

    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);
    EXPECT_EQ (it.getItem().text, "Segment");

    while (it.next())
    {
        const auto& item = it.getItem();
        names.add (item.text);
        EXPECT_EQ (SegmentMenu::kindForItem (item.itemID), segmentKindFromNumber (names.size() - 1));
        EXPECT_EQ (item.isTicked, item.text == "Stairs");
        ASSERT_NE (item.image, nullptr);
        EXPECT_GT (item.image->getDrawableBounds().getWidth(), 20.0f);
    }

    EXPECT_EQ (names, juce::StringArray ({ "Curve", "Hold", "S-curve", "Stairs", "Pulse", "Triangle", "Sine" }));
    EXPECT_FALSE (SegmentMenu::kindForItem (0).has_value());
    EXPECT_FALSE (SegmentMenu::kindForItem (8).has_value());
}

TEST_F (SegmentKindsEditorTest, AChosenKindGoesToTheSelectedSegmentsAsOneUndoStep)
{
    const EnvelopeShape five (Points { { 0.0f, 0.0f, 0.3f }, { 0.2f, 1.0f, -0.5f }, { 0.4f, 0.0f, 0.0f },
                                       { 0.6f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    load (five);

    // Points 1, 2 and 3 selected: segments 1 and 2. Chosen on segment 2, the
    // kind goes to both; their tensions stay.
    editor.getDrawing().setSelection ({ 1, 2, 3 });
    ASSERT_TRUE (editor.chooseSegmentKind (2, SegmentKind::sine));
    auto expected = five;
    expected.setPointKind (1, SegmentKind::sine);
    expected.setPointKind (2, SegmentKind::sine);
    EXPECT_EQ (processor.getShape (0), expected);
    EXPECT_EQ (announced.strings.getLast(), "segment 3 of 4: sine, 8 cycles");

    // Chosen on a segment outside the selection, it goes to that one alone.
    ASSERT_TRUE (editor.chooseSegmentKind (0, SegmentKind::hold));
    auto both = expected;
    both.setPointKind (0, SegmentKind::hold);
    EXPECT_EQ (processor.getShape (0), both);

    // The kind it already has changes nothing and records nothing.
    EXPECT_FALSE (editor.chooseSegmentKind (0, SegmentKind::hold));
    EXPECT_FALSE (editor.chooseSegmentKind (4, SegmentKind::hold)); // the last point starts no segment
    EXPECT_EQ (processor.getShapeHistory().getNumUndoSteps(), 2);

    processor.getShapeHistory().undo();
    EXPECT_EQ (processor.getShape (0), expected);
    processor.getShapeHistory().undo();
    EXPECT_EQ (processor.getShape (0), five);
    processor.getShapeHistory().redo();
    EXPECT_EQ (processor.getShape (0), expected);
}

TEST_F (SegmentKindsEditorTest, TheHandleOfACountedKindStepsThroughTheCountsAndShowsTheCount)
{
    load (threeSegments (SegmentKind::stairs, 0.0f));
    const auto handle = editor.curveHandleCentre (0);
    const auto atRest = [&] {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        return image;
    };

    editor.mouseDown (event (handle, handle));
    ASSERT_EQ (editor.getDragTarget().kind, EnvelopeEditor::HitKind::curveHandle);

    // Up past seven rungs and half of 8's: 16; further down than the start: 7.
    struct Step
    {
        float up;
        int count;
    };

    for (const auto step : { Step { 30.0f, 11 }, Step { 54.5f, 16 }, Step { 77.0f, 16 }, Step { 500.0f, 32 }, Step { -13.0f, 7 } })
    {
        editor.mouseDrag (event (handle.translated (0.0f, -step.up), handle));
        EXPECT_EQ (segmentCount (processor.getShape (0).getPoint (0).curve), step.count) << step.up;
        EXPECT_EQ (processor.getShape (0).getPoint (0).curve, SegmentCounts::tensionFor (step.count));
    }

    // While dragging, a label above the handle: the area there differs from
    // the drawing at rest; after the release it is gone again.
    editor.mouseDrag (event (handle.translated (0.0f, -54.5f), handle));
    const auto labelArea = juce::Rectangle<int> (40, 20).withCentre (editor.curveHandleCentre (0).translated (0.0f, -22.0f).toInt());
    const auto differs = [&] (const juce::Image& a, const juce::Image& b) {
        int count = 0;
        for (int y = labelArea.getY(); y < labelArea.getBottom(); ++y)
            for (int x = labelArea.getX(); x < labelArea.getRight(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return count;
    };
    const auto whileDragging = atRest();
    editor.mouseUp (event (handle.translated (0.0f, -54.5f), handle));
    const auto after = atRest();

    auto sixteen = threeSegments (SegmentKind::stairs, SegmentCounts::tensionFor (16));
    EXPECT_EQ (processor.getShape (0), sixteen);
    EXPECT_GT (differs (whileDragging, after), 100);
    EXPECT_EQ (processor.getShapeHistory().getNumUndoSteps(), 1);

    // A drag that ends where it began keeps a tension between counts as it was.
    load (threeSegments (SegmentKind::pulse, 0.3f));
    const auto pulseHandle = editor.curveHandleCentre (0);
    editor.mouseDown (event (pulseHandle, pulseHandle));
    editor.mouseDrag (event (pulseHandle.translated (0.0f, -20.0f), pulseHandle));
    editor.mouseDrag (event (pulseHandle.translated (0.0f, -2.0f), pulseHandle));
    editor.mouseUp (event (pulseHandle.translated (0.0f, -2.0f), pulseHandle));
    EXPECT_EQ (processor.getShape (0).getPoint (0).curve, 0.3f);

    // An S-curve's handle bends as a curve's does: 70 px down is +0.5 on a rise.
    load (threeSegments (SegmentKind::sCurve, 0.0f));
    const auto sHandle = editor.curveHandleCentre (0);
    editor.mouseDown (event (sHandle, sHandle));
    editor.mouseDrag (event (sHandle.translated (0.0f, 70.0f), sHandle));
    editor.mouseUp (event (sHandle.translated (0.0f, 70.0f), sHandle));
    EXPECT_NEAR (processor.getShape (0).getPoint (0).curve, 0.5f, 1.0e-6f);
}

//==============================================================================
TEST (SegmentKindKeys, KStepsTheKindAndTheBracketsTheTensionOrCount)
{
    using Key = juce::KeyPress;
    EXPECT_EQ (EnvelopeKeyboard::actionForKey (Key ('k')), Action::kindNext);
    EXPECT_EQ (EnvelopeKeyboard::actionForKey (Key ('K', juce::ModifierKeys::shiftModifier, 'K')), Action::kindPrevious);
    EXPECT_EQ (EnvelopeKeyboard::actionForKey (Key ('k', juce::ModifierKeys::shiftModifier, 'K')), Action::kindPrevious);
    EXPECT_FALSE (EnvelopeKeyboard::actionForKey (Key ('k', juce::ModifierKeys::commandModifier, 'k')).has_value());
    EXPECT_FALSE (EnvelopeKeyboard::actionForKey (Key ('k', juce::ModifierKeys::altModifier, 'k')).has_value());

    struct Case
    {
        SegmentKind kind;
        float tension;
        Action action;
        SegmentKind expectedKind;
        float expectedTension;
    };

    const Case cases[] = {
        { SegmentKind::curve, 0.2f, Action::kindNext, SegmentKind::hold, 0.2f },
        { SegmentKind::sine, 0.2f, Action::kindNext, SegmentKind::curve, 0.2f }, // round again
        { SegmentKind::curve, 0.2f, Action::kindPrevious, SegmentKind::sine, 0.2f },
        { SegmentKind::stairs, 0.2f, Action::kindPrevious, SegmentKind::sCurve, 0.2f },
        { SegmentKind::curve, 0.2f, Action::bendMore, SegmentKind::curve, 0.3f },
        { SegmentKind::sCurve, 0.2f, Action::bendLess, SegmentKind::sCurve, 0.1f },
        { SegmentKind::hold, 0.2f, Action::bendMore, SegmentKind::hold, 0.2f }, // nothing to bend
        { SegmentKind::stairs, 0.0f, Action::bendMore, SegmentKind::stairs, SegmentCounts::tensionFor (9) },
        { SegmentKind::pulse, 0.0f, Action::bendLess, SegmentKind::pulse, SegmentCounts::tensionFor (7) },
        { SegmentKind::triangle, 0.3f, Action::bendMore, SegmentKind::triangle, SegmentCounts::tensionFor (13) }, // 12 + 1
        { SegmentKind::sine, -1.0f, Action::bendLess, SegmentKind::sine, -1.0f },  // 2 is the fewest
        { SegmentKind::sine, 1.0f, Action::bendMore, SegmentKind::sine, 1.0f },    // 32 the most
        { SegmentKind::sine, SegmentCounts::tensionFor (3), Action::bendLess, SegmentKind::sine, -1.0f },
    };

    for (const auto& c : cases)
    {
        const auto shape = threeSegments (c.kind, c.tension);
        const auto edit = EnvelopeKeyboard::apply (c.action, shape, 0);
        SCOPED_TRACE (SegmentMenu::describeSegment (shape, 0) + " " + juce::String ((int) c.action));
        EXPECT_EQ (edit.selected, 0);
        EXPECT_EQ (edit.shape.getPoint (0).kind, c.expectedKind);
        EXPECT_NEAR (edit.shape.getPoint (0).curve, c.expectedTension, 1.0e-6f);
        EXPECT_EQ (edit.shape.getPoint (1), shape.getPoint (1));
    }

    // The last point starts no segment: K and the brackets leave it alone.
    const auto shape = threeSegments (SegmentKind::stairs, 0.0f);
    for (const auto action : { Action::kindNext, Action::kindPrevious, Action::bendLess, Action::bendMore })
        EXPECT_EQ (EnvelopeKeyboard::apply (action, shape, 3).shape, shape);
}

TEST (SegmentKindKeys, AnAddedPointKeepsTheKindAndHoldsAndSCurvesSoundAsBefore)
{
    // Each kind's segment split in its middle by Insert with its left point selected.
    for (int number = 0; number < numSegmentKinds; ++number)
    {
        const auto kind = segmentKindFromNumber (number);
        const auto shape = threeSegments (kind, 0.4f);
        const auto edit = EnvelopeKeyboard::apply (Action::add, shape, 0);
        SCOPED_TRACE (SegmentMenu::kindName (kind));

        ASSERT_EQ (edit.shape.getNumPoints(), 5);
        ASSERT_EQ (edit.selected, 1);
        const auto& left = edit.shape.getPoint (0);
        const auto& added = edit.shape.getPoint (1);
        EXPECT_EQ (added.x, 0.25f);
        EXPECT_EQ (added.y, shape.evaluate (0.25f));
        EXPECT_EQ (edit.shape.getPoint (2), shape.getPoint (1));

        if (kind == SegmentKind::curve)
        {
            EXPECT_EQ (left, (EnvelopePoint { 0.0f, 0.1f, 0.2f, kind }));
            EXPECT_EQ (added.curve, 0.2f);
        }
        else if (kind == SegmentKind::sCurve)
        {
            // Its two bends: the tension, then the tension turned about.
            EXPECT_EQ (left, (EnvelopePoint { 0.0f, 0.1f, 0.4f, SegmentKind::curve }));
            EXPECT_EQ (added.kind, SegmentKind::curve);
            EXPECT_EQ (added.curve, -0.4f);
        }
        else
        {
            EXPECT_EQ (left, shape.getPoint (0));
            EXPECT_EQ (added.kind, kind);
            EXPECT_EQ (added.curve, 0.4f);
        }

        // Curves, holds and S-curves sound as before everywhere.
        if (kind != SegmentKind::curve && kind != SegmentKind::hold && kind != SegmentKind::sCurve)
            continue;

        for (int i = 0; i <= 4096; ++i)
        {
            const auto x = (float) i / 4096.0f;
            ASSERT_NEAR (edit.shape.evaluate (x), shape.evaluate (x), 2.0e-6f) << "at " << x;
        }
    }
}

TEST (SegmentKindKeys, ScreenReadersHearTheSegmentsKindAndTensionOrCount)
{
    const EnvelopeShape shape (Points { { 0.0f, 0.0f, 0.45f }, { 0.2f, 1.0f, 0.0f, SegmentKind::hold },
                                        { 0.4f, 0.0f, -0.3f, SegmentKind::sCurve }, { 0.5f, 1.0f, 0.0f, SegmentKind::stairs },
                                        { 0.6f, 0.0f, -1.0f, SegmentKind::pulse }, { 0.7f, 0.0f, 1.0f, SegmentKind::triangle },
                                        { 0.8f, 1.0f, SegmentCounts::tensionFor (3), SegmentKind::sine }, { 1.0f, 0.0f, 0.0f } });
    const char* expected[] = {
        "segment 1 of 7: curve, bend 0.45",   "segment 2 of 7: hold",
        "segment 3 of 7: S-curve, tension -0.3", "segment 4 of 7: stairs, 8 steps",
        "segment 5 of 7: pulse, 2 pulses",     "segment 6 of 7: triangle, 32 triangles",
        "segment 7 of 7: sine, 3 cycles",
    };

    for (int s = 0; s < 7; ++s)
        EXPECT_EQ (SegmentMenu::describeSegment (shape, s), expected[s]);
}
} // namespace

namespace
{
// The corners of a path's line, in order.
std::vector<juce::Point<float>> cornersOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> corners;
    juce::Path::Iterator it (path);

    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            corners.push_back ({ it.x1, it.y1 });

    return corners;
}

TEST (SegmentKindThumbnails, SavedShapesOfOtherKindsAreDrawnAsTheySoundWithTheirStepsVertical)
{
    // Four stairs from the bottom to the top over the whole cycle, in a
    // thumbnail of 78 x 40 (the saved shapes' picture: 60 x 26 inside).
    const EnvelopeShape stairs (Points { { 0.0f, 0.0f, SegmentCounts::tensionFor (4), SegmentKind::stairs }, { 1.0f, 1.0f, 0.0f } });
    const auto corners = cornersOf (ShapeButton::makeCurve (stairs, { 0.0f, 0.0f, 78.0f, 40.0f }));
    ASSERT_GT (corners.size(), 100u); // twice per pixel

    // Every corner lies on one of the four levels, and every change of level is vertical.
    std::vector<float> levels;
    for (size_t i = 0; i < corners.size(); ++i)
    {
        const auto y = corners[i].y;
        if (std::find (levels.begin(), levels.end(), y) == levels.end())
            levels.push_back (y);
        if (i > 0 && y != corners[i - 1].y)
        {
            EXPECT_EQ (corners[i].x, corners[i - 1].x) << "corner " << i;
        }
    }

    std::sort (levels.begin(), levels.end());
    ASSERT_EQ (levels.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR (levels[(size_t) k], 7.0f + 26.0f - 26.0f * (float) (3 - k) / 3.0f, 1.0e-4f);

    // Each step a quarter of the width: the jumps at 15, 30 and 45 px in.
    std::vector<float> jumps;
    for (size_t i = 1; i < corners.size(); ++i)
        if (corners[i].y != corners[i - 1].y && corners[i].x < 69.0f)
            jumps.push_back (corners[i].x);
    ASSERT_EQ (jumps.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR (jumps[(size_t) k], 9.0f + 15.0f * (float) (k + 1), 0.5f);

    // A shape of curves alone keeps its 49 points.
    EXPECT_EQ (cornersOf (ShapeButton::makeCurve (EnvelopeShape(), { 0.0f, 0.0f, 78.0f, 40.0f })).size(), 49u);
}
} // namespace
