// The envelope editor's drawing tools, driven with synthesised mouse events
// and keys on a component of the window's default size against a real
// processor: paint strokes, a selection of several points, the grid of one's
// choice and how it is kept, drawn, offered in the menu and read out.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EnvelopeAccessibility.h"
#include "EnvelopeEditor.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SorvelAudioProcessor.h"

namespace
{
using Point = juce::Point<float>;
using Mods = juce::ModifierKeys;

const auto alt = Mods (Mods::altModifier | Mods::leftButtonModifier);
const auto command = Mods (Mods::commandModifier | Mods::leftButtonModifier);
const auto left = Mods (Mods::leftButtonModifier);

EnvelopeShape shapeOf (const char* text)
{
    EnvelopeShape shape;
    EXPECT_TRUE (fromText (shape, text)) << text;
    return shape;
}

class DrawingToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.setSize (908, 436);
        editor.setLane (0);
        editor.getKeyboard().setAnnouncer ([this] (const juce::String& text) { announced.add (text); });
        load (makeDefaultShape());
    }

    void load (const EnvelopeShape& shape)
    {
        processor.setShape (0, shape);
        editor.setLane (0);
        processor.getShapeHistory().clear();
    }

    Point screen (float x, float y) const { return editor.toScreen (x, y); }

    juce::MouseEvent event (Point position, Mods mods, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &editor, &editor, now, pressPosition, now, 1, dragged);
    }

    // A press at the first position, drag steps through the others, a release at the last.
    void stroke (std::vector<Point> path, Mods mods = left)
    {
        pressPosition = path.front();
        editor.mouseDown (event (path.front(), mods, false));

        for (size_t i = 1; i < path.size(); ++i)
            editor.mouseDrag (event (path[i], mods, true));

        editor.mouseUp (event (path.back(), mods.withoutMouseButtons(), path.size() > 1));
    }

    void click (Point position, Mods mods = left) { stroke ({ position }, mods); }

    bool key (int code, Mods mods = {})
    {
        return editor.keyPressed (juce::KeyPress (code, mods, 0))
            || editor.getDrawing().keyPressed (juce::KeyPress (code, mods, 0), &editor)
            || editor.getKeyboard().keyPressed (juce::KeyPress (code, mods, 0), &editor);
    }

    std::string shapeText() const { return toText (editor.getShape()); }

    ::testing::AssertionResult processorFollows() const
    {
        if (processor.getShape (0) != editor.getShape())
            return ::testing::AssertionFailure() << "the processor has " << toText (processor.getShape (0));
        return ::testing::AssertionSuccess();
    }

    // Undo takes the shape back to `before` in one step, redo brings it again.
    void expectOneUndoStep (const std::string& before)
    {
        const auto after = shapeText();
        ASSERT_EQ (processor.getShapeHistory().getNumUndoSteps(), 1);
        ASSERT_GE (processor.getShapeHistory().undo(), 0);
        editor.timerCallback();
        EXPECT_EQ (shapeText(), before);
        ASSERT_GE (processor.getShapeHistory().redo(), 0);
        editor.timerCallback();
        EXPECT_EQ (shapeText(), after);
        processor.getShapeHistory().clear();
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        editor.paintEntireComponent (g, false);
        return image;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    SorvelAudioProcessor processor;
    EnvelopeEditor editor { processor };
    Point pressPosition;
    juce::StringArray announced;
};

TEST_F (DrawingToolsTest, AltDragPaintsStepsAsOneUndoStepAndTheSoundFollows)
{
    editor.getDrawing().setGrid ({ 4, 8 });
    const auto before = shapeText();

    pressPosition = screen (0.1f, 0.0f);
    editor.mouseDown (event (screen (0.1f, 0.0f), alt, false));
    EXPECT_EQ (shapeText(), "0,0,0;250000,0,0;250000,1000000,0;1000000,1000000,0"); // a press paints its column
    EXPECT_TRUE (processorFollows());
    editor.mouseDrag (event (screen (0.4f, 1.0f), alt, true));
    editor.mouseDrag (event (screen (0.6f, 0.0f), alt, true));
    EXPECT_TRUE (processorFollows());
    editor.mouseUp (event (screen (0.6f, 0.0f), {}, true));

    EXPECT_EQ (shapeText(), "0,0,0;250000,0,0;250000,1000000,0;500000,1000000,0;500000,0,0;750000,0,0;"
                            "750000,1000000,0;1000000,1000000,0");
    expectOneUndoStep (before);
}

TEST_F (DrawingToolsTest, PaintToolPaintsWithPlainDragsAndShiftSnapsToTheRows)
{
    editor.getDrawing().setGrid ({ 4, 4 });
    editor.getDrawing().setPaintToolOn (true);
    stroke ({ screen (0.6f, 0.3f), screen (0.9f, 0.3f) }, Mods (Mods::shiftModifier | Mods::leftButtonModifier));
    EXPECT_EQ (shapeText(), "0,1000000,0;500000,1000000,0;500000,250000,0;1000000,250000,0");

    // A line, from a press on a point too.
    editor.getDrawing().setStrokeKind (PaintStroke::Kind::line);
    stroke ({ screen (0.0f, 0.0f), screen (0.5f, 0.5f) });
    EXPECT_EQ (shapeText(), "0,0,0;500000,500000,0;500000,250000,0;1000000,250000,0");

    editor.getDrawing().setPaintToolOn (false);
    editor.getDrawing().setStrokeKind (PaintStroke::Kind::rampDown);
    load (makeDefaultShape());
    stroke ({ screen (0.1f, 1.0f), screen (0.4f, 1.0f) }, alt);
    EXPECT_EQ (shapeText(), "0,1000000,0;250000,0,0;250000,1000000,0;500000,0,0;500000,1000000,0;1000000,1000000,0");
}

TEST_F (DrawingToolsTest, PlainGesturesStayAsTheyWere)
{
    // Without a modifier and with the tool off a drag on a point moves that
    // point alone and a drag on empty space changes no shape.
    load (shapeOf ("0,1000000,0;500000,500000,0;1000000,1000000,0"));
    stroke ({ screen (0.5f, 0.5f), screen (0.52f, 0.33f) }, Mods (Mods::shiftModifier | Mods::leftButtonModifier));
    EXPECT_EQ (shapeText(), "0,1000000,0;500000,375000,0;1000000,1000000,0"); // Shift snaps to 1/16 by 8
    stroke ({ screen (0.1f, 0.1f), screen (0.3f, 0.2f) });
    EXPECT_EQ (shapeText(), "0,1000000,0;500000,375000,0;1000000,1000000,0");

    // Shift snaps to the chosen grid.
    editor.getDrawing().setGrid ({ 12, 24 });
    stroke ({ screen (0.5f, 0.375f), screen (0.3f, 0.3f) }, Mods (Mods::shiftModifier | Mods::leftButtonModifier));
    EXPECT_EQ (shapeText(), "0,1000000,0;333333,291667,0;1000000,1000000,0");
}

TEST_F (DrawingToolsTest, RectangleSelectionMovesScalesAndDeletesEachAsOneUndoStep)
{
    const char* const start = "0,1000000,0;250000,500000,0;500000,250000,0;750000,750000,0;1000000,0,0";
    load (shapeOf (start));

    // A rectangle around the middle three points.
    stroke ({ screen (0.2f, 0.9f), screen (0.8f, 0.1f) });
    EXPECT_EQ (editor.getDrawing().getSelection(), (PointSelection::Indexes { 1, 2, 3 }));
    EXPECT_EQ (shapeText(), start);

    // Dragging one of them moves all three; they stop at the top together.
    stroke ({ screen (0.5f, 0.25f), screen (0.55f, 0.75f) });
    EXPECT_EQ (shapeText(), "0,1000000,0;300000,750000,0;550000,500000,0;800000,1000000,0;1000000,0,0");
    EXPECT_TRUE (processorFollows());
    expectOneUndoStep (start);

    // Undo and redo replaced the shape, which drops the selection: choose again.
    EXPECT_TRUE (editor.getDrawing().getSelection().empty());
    stroke ({ screen (0.2f, 1.0f) - Point (0.0f, 5.0f), screen (0.9f, 0.4f) });
    EXPECT_EQ (editor.getDrawing().getSelection(), (PointSelection::Indexes { 1, 2, 3 }));

    // Ctrl-drag from a selected point 100 px down halves their spread about the middle.
    stroke ({ screen (0.55f, 0.5f), screen (0.55f, 0.5f) + Point (0.0f, 100.0f) }, command);
    EXPECT_EQ (shapeText(), "0,1000000,0;300000,750000,0;550000,625000,0;800000,875000,0;1000000,0,0");
    expectOneUndoStep ("0,1000000,0;300000,750000,0;550000,500000,0;800000,1000000,0;1000000,0,0");
    stroke ({ screen (0.2f, 1.0f) - Point (0.0f, 5.0f), screen (0.9f, 0.4f) });

    // The keys move the selection; Delete removes it.
    EXPECT_TRUE (key (juce::KeyPress::downKey));
    EXPECT_EQ (shapeText(), "0,1000000,0;300000,625000,0;550000,500000,0;800000,750000,0;1000000,0,0");
    EXPECT_TRUE (key (juce::KeyPress::leftKey, Mods::commandModifier));
    EXPECT_EQ (shapeText(), "0,1000000,0;237500,625000,0;487500,500000,0;737500,750000,0;1000000,0,0");
    processor.getShapeHistory().clear();
    const auto beforeDelete = shapeText();
    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    EXPECT_EQ (shapeText(), "0,1000000,0;1000000,0,0");
    EXPECT_TRUE (editor.getDrawing().getSelection().empty());
    expectOneUndoStep (beforeDelete);
}

TEST_F (DrawingToolsTest, CtrlClickTogglesAndCtrlASelectsAll)
{
    load (shapeOf ("0,1000000,0;250000,500000,0;500000,250000,0;750000,750000,0;1000000,0,0"));
    click (screen (0.25f, 0.5f), command);
    click (screen (0.75f, 0.75f), command);
    EXPECT_EQ (editor.getDrawing().getSelection(), (PointSelection::Indexes { 1, 3 }));
    click (screen (0.25f, 0.5f), command);
    EXPECT_EQ (editor.getDrawing().getSelection(), (PointSelection::Indexes { 3 }));

    // Ctrl-drag on empty space adds the points in a rectangle; Escape clears.
    stroke ({ screen (0.4f, 0.4f), screen (0.6f, 0.1f) }, command);
    EXPECT_EQ (editor.getDrawing().getSelection(), (PointSelection::Indexes { 2, 3 }));
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_TRUE (editor.getDrawing().getSelection().empty());
    EXPECT_FALSE (key (juce::KeyPress::escapeKey)); // with nothing selected the key goes on

    EXPECT_TRUE (key ('a', Mods::commandModifier));
    EXPECT_EQ (editor.getDrawing().getSelection(), (PointSelection::Indexes { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (announced.strings.getLast(), "5 points selected");

    // Selected points are drawn highlighted: 14 px dots in the highlight colour.
    const auto image = render();
    const auto centre = screen (0.5f, 0.25f);
    EXPECT_EQ (image.getPixelAt ((int) centre.x + 4, (int) centre.y).getRed(), juce::Colour (EnvelopeEditor::highlightArgb).getRed());

    // A click on empty space drops the selection; a plain drag moves one point again.
    click (screen (0.6f, 0.9f));
    EXPECT_TRUE (editor.getDrawing().getSelection().empty());
    stroke ({ screen (0.5f, 0.25f), screen (0.5f, 0.0f) });
    EXPECT_TRUE (editor.getDrawing().getSelection().empty());
    EXPECT_EQ (shapeText(), "0,1000000,0;250000,500000,0;500000,0,0;750000,750000,0;1000000,0,0");
}

// Ctrl+A on a shape that touches the top and the bottom, then the keys: each
// moves what can still move that way (the points at 0 or 1, or closed up at
// an end, stay) as one undo step, and the selection stays for the next key.
TEST_F (DrawingToolsTest, AfterCtrlAEveryKeyStepMovesWhatCanStillMove)
{
    const char* const start = "0,1000000,0;250000,500000,0;500000,250000,0;750000,1000000,0;1000000,0,0";
    load (shapeOf (start));
    ASSERT_TRUE (key ('a', Mods::commandModifier));

    struct Step
    {
        int code;
        Mods mods;
        const char* expected;
    };
    const Step steps[] = {
        { juce::KeyPress::upKey, {}, "0,1000000,0;250000,625000,0;500000,375000,0;750000,1000000,0;1000000,125000,0" },
        { juce::KeyPress::downKey, {}, "0,875000,0;250000,500000,0;500000,250000,0;750000,875000,0;1000000,0,0" },
        { juce::KeyPress::downKey, Mods::shiftModifier,
          "0,859375,0;250000,484375,0;500000,234375,0;750000,859375,0;1000000,0,0" },
        { juce::KeyPress::rightKey, Mods::commandModifier,
          "0,859375,0;312500,484375,0;562500,234375,0;812500,859375,0;1000000,0,0" },
        { juce::KeyPress::rightKey, Mods::commandModifier,
          "0,859375,0;375000,484375,0;625000,234375,0;875000,859375,0;1000000,0,0" },
        { juce::KeyPress::rightKey, Mods::commandModifier,
          "0,859375,0;437500,484375,0;687500,234375,0;937500,859375,0;1000000,0,0" },
        { juce::KeyPress::rightKey, Mods::commandModifier,
          "0,859375,0;500000,484375,0;750000,234375,0;1000000,859375,0;1000000,0,0" },
        { juce::KeyPress::rightKey, Mods::commandModifier, // the last inner point is at the end
          "0,859375,0;562500,484375,0;812500,234375,0;1000000,859375,0;1000000,0,0" },
        { juce::KeyPress::leftKey, Mods (Mods::commandModifier | Mods::shiftModifier),
          "0,859375,0;558594,484375,0;808594,234375,0;996094,859375,0;1000000,0,0" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.expected);
        processor.getShapeHistory().clear();
        const auto before = shapeText();
        EXPECT_TRUE (key (step.code, step.mods));
        EXPECT_EQ (shapeText(), step.expected);
        EXPECT_TRUE (processorFollows());
        EXPECT_EQ (editor.getDrawing().getSelection().size(), 5u);
        expectOneUndoStep (before);
        key ('a', Mods::commandModifier); // undo and redo replaced the shape, which drops the selection
    }
}

TEST_F (DrawingToolsTest, GridKeysAreKeptWithTheInstanceAndReadOut)
{
    const auto handler = editor.createAccessibilityHandler();
    EXPECT_EQ (handler->getDescription(), "grid 1/16 by 8");

    struct Step
    {
        int key;
        Mods mods;
        const char* grid;
    };

    const Step steps[] = {
        { 'g', {}, "32x8" },         { 'g', {}, "64x8" },    { 'g', {}, "64x8" },  { 't', {}, "48x8" },
        { 'g', Mods::shiftModifier, "24x8" }, { 'r', {}, "24x12" }, { 'r', Mods::shiftModifier, "24x8" },
        { 't', {}, "16x8" },
    };

    for (const auto& step : steps)
    {
        EXPECT_TRUE (key (step.key, step.mods));
        EXPECT_EQ (processor.getEditorGrid().toText(), step.grid);
    }

    EXPECT_TRUE (announced.contains ("grid 1/24 by 12"));
    editor.getDrawing().setGrid ({ 24, 12 });
    EXPECT_EQ (handler->getDescription(), "grid 1/24 by 12");

    // Saved as a root property; read back; a state without it shows the default.
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("editorGrid"), "24x12");

    SorvelAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getEditorGrid(), (EditorGrid { 24, 12 }));

    for (const auto* text : { "", "15x8", "rubbish" })
    {
        auto other = *xml;
        if (*text == 0)
            other.removeAttribute ("editorGrid");
        else
            other.setAttribute ("editorGrid", text);
        juce::MemoryBlock otherBlock;
        juce::AudioProcessor::copyXmlToBinary (other, otherBlock);
        restored.setEditorGrid ({ 48, 24 });
        restored.setStateInformation (otherBlock.getData(), (int) otherBlock.getSize());
        EXPECT_EQ (restored.getEditorGrid(), EditorGrid {}) << text;
    }

    // At the default grid nothing new is saved.
    juce::MemoryBlock defaultBlock;
    SorvelAudioProcessor fresh;
    fresh.getStateInformation (defaultBlock);
    const auto defaultXml = juce::AudioProcessor::getXmlFromBinary (defaultBlock.getData(), (int) defaultBlock.getSize());
    ASSERT_NE (defaultXml, nullptr);
    EXPECT_FALSE (defaultXml->hasAttribute ("editorGrid"));
}

TEST_F (DrawingToolsTest, TheGridDrawnFollowsTheChoiceAndTheLength)
{
    const auto lineAt = [this] (const juce::Image& image, float x) {
        const auto px = (int) std::floor (editor.toScreen (x, 0.0f).x - 0.5f);
        return image.getPixelAt (px, editor.getHeight() / 2 + 3).getBrightness();
    };

    const auto plain = render();
    const auto between = lineAt (plain, 1.0f / 32.0f + 0.004f);
    EXPECT_NEAR (lineAt (plain, 1.0f / 32.0f), between, 0.01f); // no line at 1/32 on the default grid

    editor.getDrawing().setGrid ({ 32, 8 });
    const auto fine = render();
    EXPECT_GT (lineAt (fine, 1.0f / 32.0f), between + 0.01f);

    // Strong lines on the beats: a two-bar cycle has eight beats.
    const auto weak = lineAt (fine, 1.0f / 8.0f);
    processor.valueTreeState.getParameter ("division")->setValueNotifyingHost (
        processor.valueTreeState.getParameter ("division")->convertTo0to1 (6.0f));
    editor.timerCallback();
    EXPECT_GT (lineAt (render(), 1.0f / 8.0f), weak + 0.01f);

    // The default grid keeps its quarter lines at any Length.
    editor.getDrawing().setGrid ({});
    const auto defaultGrid = render();
    EXPECT_NEAR (lineAt (defaultGrid, 1.0f / 8.0f), lineAt (plain, 1.0f / 8.0f), 0.01f);
    EXPECT_NEAR (lineAt (defaultGrid, 1.0f / 4.0f), lineAt (plain, 1.0f / 4.0f), 0.01f);
}

TEST_F (DrawingToolsTest, MenuOffersThePaintToolTheStrokesAndTheGrid)
{
    juce::PopupMenu menu;
    editor.getDrawing().addMenuItems (menu);
    juce::StringArray names;
    const juce::PopupMenu::Item* grid = nullptr;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        names.add (it.getItem().text);
        if (it.getItem().text == "Grid")
            grid = &it.getItem();
    }

    EXPECT_EQ (names.joinIntoString ("|"), "Paint tool|Paint stroke (S)|Grid");
    ASSERT_NE (grid, nullptr);
    ASSERT_NE (grid->subMenu, nullptr);

    juce::StringArray ticked;
    juce::StringArray all;

    for (juce::PopupMenu::MenuItemIterator it (*grid->subMenu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader || item.isSeparator)
            continue;
        all.add (item.text);
        if (item.isTicked)
            ticked.add (item.text);
        EXPECT_GE (item.itemID, EnvelopeDrawing::firstMenuItemId);
        if (item.text.startsWith ("24 per cycle (triplets)"))
            item.action();
    }

    // Each column count with the note value it gives at the Length (1/4).
    EXPECT_EQ (all.joinIntoString ("|"), "4 per cycle  = 1/16 notes|8 per cycle  = 1/32 notes|16 per cycle  = 1/64 notes|"
                                         "32 per cycle  = 1/128 notes|64 per cycle  = 1/256 notes|"
                                         "6 per cycle (triplets)  = 1/16 triplets|12 per cycle (triplets)  = 1/32 triplets|"
                                         "24 per cycle (triplets)  = 1/64 triplets|48 per cycle (triplets)  = 1/128 triplets|"
                                         "4 rows|8 rows|12 rows|16 rows|24 rows");
    EXPECT_EQ (ticked.joinIntoString ("|"), "16 per cycle  = 1/64 notes|8 rows");
    EXPECT_EQ (processor.getEditorGrid(), (EditorGrid { 24, 8 }));

    // The note values follow the Length: at 1 bar dotted, 16 columns are dotted sixteenths.
    auto& state = processor.valueTreeState;
    state.getParameter ("division")->setValueNotifyingHost (state.getParameter ("division")->convertTo0to1 (5.0f));
    state.getParameter ("modifier")->setValueNotifyingHost (state.getParameter ("modifier")->convertTo0to1 (1.0f));
    juce::PopupMenu again;
    editor.getDrawing().addMenuItems (again);
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (again, true); it.next();)
        texts.add (it.getItem().text);
    EXPECT_TRUE (texts.contains ("16 per cycle  = dotted 1/16 notes")) << texts.joinIntoString ("|");
}
} // namespace
