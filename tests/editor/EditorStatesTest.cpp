// What the window tells while editing, against a real processor: the
// readout next to the point or handle being pointed at, dragged or moved by
// keys (following the Cutoff knob), the scales, the distinct looks of hovered,
// keyboard and selected points, a lane that is off, and "Edit point...".
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <functional>
#include <memory>

#include "ParameterIds.h"
#include "PixelTestSupport.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"

void ignoreXErrorsOfWindowsWithoutAWindowManager();

namespace
{
using Point = juce::Point<float>;
using HitKind = EnvelopeEditor::HitKind;

EnvelopeShape shapeOf (const char* text)
{
    EnvelopeShape shape;
    EXPECT_TRUE (fromText (shape, text)) << text;
    return shape;
}

void keep (const juce::Image& image, const char* name)
{
    const auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("window");
    folder.createDirectory();
    const auto file = folder.getChildFile (juce::String (name) + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

class EditorStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<SorvelAudioProcessorEditor> (processor);
        window->setVisible (true);
        envelope().onNotice = [this] (const juce::String& message) { notices.add (message); };
    }

    EnvelopeEditor& envelope() { return window->getEnvelopeEditor(); }

    void load (const char* text, int lane = 0)
    {
        processor.setShape (lane, shapeOf (text));
        window->selectLane (lane);
        processor.getShapeHistory().clear();
    }

    juce::MouseEvent event (Point position, Point down, juce::ModifierKeys mods = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &envelope(),
                                 &envelope(), now, down, now, 1, position != down);
    }

    Point at (float x, float y) { return envelope().toScreen (x, y); }

    // The readout as one line, for readable failures.
    juce::String readout() { return envelope().getReadoutLines().joinIntoString (" | "); }

    // Lets the message loop deliver until `done` holds (or a few seconds pass).
    static bool pumpUntil (const std::function<bool()>& done)
    {
        for (int i = 0; i < 500 && ! done(); ++i)
            pixels::pump (10);
        return done();
    }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    juce::Image renderEnvelope()
    {
        juce::Image image (juce::Image::ARGB, envelope().getWidth(), envelope().getHeight(), true);
        juce::Graphics g (image);
        envelope().paintEntireComponent (g, false);
        return image;
    }

    SorvelAudioProcessor processor;
    std::unique_ptr<SorvelAudioProcessorEditor> window;
    juce::StringArray notices;
};

//==============================================================================
TEST_F (EditorStatesTest, ReadoutsFollowTheMouseTheKeysAndTheCutoffKnob)
{
    // Length 1 bar (four beats), a point at 5/8 of the cycle, level 0.5.
    setParameter (ParameterIds::division, 5.0f); // "1 bar"
    load ("0,0,0;625000,500000,300000;1000000,1000000,0");
    EXPECT_TRUE (envelope().getReadoutLines().isEmpty());

    envelope().mouseMove (event (at (0.625f, 0.5f), at (0.625f, 0.5f)));
    EXPECT_EQ (readout(), "beat 3.5 of 4 | 50 % (-6.0 dB)");

    // While dragged, the text follows the point.
    const auto down = at (0.625f, 0.5f);
    envelope().mouseDown (event (down, down));
    envelope().mouseDrag (event (at (0.75f, 0.25f), down));
    EXPECT_EQ (readout(), "beat 4 of 4 | 25 % (-12.0 dB)");
    envelope().mouseUp (event (at (0.75f, 0.25f), down));
    envelope().mouseExit (event (at (0.75f, 0.25f), down));

    // A bend handle tells its tension.
    const auto handle = envelope().curveHandleCentre (1);
    envelope().mouseMove (event (handle, handle));
    ASSERT_EQ (envelope().getHoverTarget().kind, HitKind::curveHandle);
    EXPECT_EQ (readout(), "tension 0.30");
    envelope().mouseExit (event (handle, handle));

    // The keyboard's point while the keyboard is in use, at two bars.
    setParameter (ParameterIds::division, 6.0f); // "2 bars"
    envelope().getKeyboard().setSelectionShown (true);
    envelope().getKeyboard().selectPoint (1);
    EXPECT_EQ (readout(), "bar 2, beat 3 | 25 % (-12.0 dB)");
    envelope().getKeyboard().setSelectionShown (false);

    // A filter lane reads in Hz by the sweep law, and follows its Cutoff knob.
    load ("0,0,0;500000,500000,0;1000000,1000000,0", 1);
    const auto middle = at (0.5f, 0.5f);
    envelope().mouseMove (event (middle, middle));
    setParameter (ParameterIds::lpFreq, 1000.0f);
    EXPECT_EQ (envelope().getReadoutLines()[1], "4.47 kHz"); // 1000 x 20^0.5
    setParameter (ParameterIds::lpFreq, 200.0f);
    EXPECT_EQ (envelope().getReadoutLines()[1], "2 kHz"); // 200 x 100^0.5

    load ("0,0,0;500000,500000,0;1000000,1000000,0", 2);
    envelope().mouseMove (event (at (0.2f, 0.9f), at (0.2f, 0.9f)));
    envelope().mouseMove (event (middle, middle));
    setParameter (ParameterIds::hpFreq, 5000.0f);
    EXPECT_EQ (envelope().getReadoutLines()[1], "316 Hz"); // 5000 x (20/5000)^0.5

    // Drawn next to the point, clear of it, and gone when the mouse leaves.
    const auto shown = renderEnvelope();
    keep (shown, "readout-high-pass");
    envelope().mouseExit (event (middle, middle));
    const auto gone = renderEnvelope();
    const auto box = middle.toInt() + juce::Point<int> (30, -22);
    EXPECT_NE (shown.getPixelAt (box.x, box.y), gone.getPixelAt (box.x, box.y));
    EXPECT_EQ (shown.getPixelAt (middle.toInt().x, middle.toInt().y), juce::Colour (EnvelopeEditor::highlightArgb));
}

TEST_F (EditorStatesTest, HoveredKeyboardAndSelectedPointsLookDifferent)
{
    load ("0,0,0;250000,500000,0;500000,500000,0;750000,500000,0;1000000,0,0");
    const juce::Colour highlight (EnvelopeEditor::highlightArgb);

    envelope().mouseMove (event (at (0.25f, 0.5f), at (0.25f, 0.5f)));
    envelope().getKeyboard().setSelectionShown (true);
    envelope().getKeyboard().selectPoint (2);
    envelope().getDrawing().setSelection ({ 3 });
    // A selection hides the keyboard's point: show that one first.
    auto image = renderEnvelope();
    keep (image, "point-looks-hover-and-selected");

    // Below the point: clear of the flat line through the points and of the readout.
    const auto ring = [&] (const juce::Image& picture, float x, float radius) {
        const auto c = at (x, 0.5f);
        return picture.getPixelAt (juce::roundToInt (c.x), juce::roundToInt (c.y + radius));
    };

    // Hovered: a large dot and nothing round it. Selected: a dot inside an accent ring.
    EXPECT_EQ (ring (image, 0.25f, 0.0f), highlight);
    EXPECT_EQ (ring (image, 0.25f, 5.0f), highlight);
    EXPECT_LT (ring (image, 0.25f, 10.0f).getBrightness(), 0.3f);
    EXPECT_EQ (ring (image, 0.75f, 0.0f), highlight);
    EXPECT_GT (ring (image, 0.75f, 9.0f).getBlue(), ring (image, 0.75f, 9.0f).getRed() + 40);

    // The keyboard's point, while no selection is: a dot with a ring.
    envelope().getDrawing().clearSelection();
    envelope().mouseExit (event (at (0.25f, 0.5f), at (0.25f, 0.5f)));
    image = renderEnvelope();
    keep (image, "point-looks-keyboard");
    EXPECT_EQ (ring (image, 0.5f, 0.0f), highlight);
    EXPECT_GT (ring (image, 0.5f, 10.5f).getBrightness(), 0.5f);
    EXPECT_LT (ring (image, 0.5f, 8.5f).getBrightness(), 0.5f);
}

TEST_F (EditorStatesTest, EveryPointDrawnSelectedMovesWithTheSelection)
{
    // Keys in use on point 1, then points 2 and 3 selected: the keys move
    // the selection, and point 1 is no longer drawn as if it went along.
    load ("0,0,0;200000,250000,0;400000,250000,0;600000,250000,0;1000000,0,0");
    envelope().getKeyboard().setSelectionShown (true);
    envelope().getKeyboard().selectPoint (1);
    envelope().getDrawing().setSelection ({ 2, 3 });

    const auto highlighted = [this] (const juce::Image& image, int index) {
        const auto& p = envelope().getShape().getPoint (index);
        const auto c = envelope().toScreen (p.x, p.y).toInt();
        return image.getPixelAt (c.x, c.y) == juce::Colour (EnvelopeEditor::highlightArgb);
    };

    ASSERT_TRUE (envelope().getDrawing().keyPressed (juce::KeyPress (juce::KeyPress::upKey), &envelope()));
    const auto image = renderEnvelope();

    for (int i = 0; i < envelope().getShape().getNumPoints(); ++i)
    {
        const auto moved = envelope().getShape().getPoint (i).y != 0.0f && envelope().getShape().getPoint (i).y != 0.25f;
        EXPECT_EQ (highlighted (image, i), moved) << "point " << i;
        EXPECT_EQ (moved, i == 2 || i == 3) << "point " << i;
    }
}

TEST_F (EditorStatesTest, ALaneThatIsOffSaysSoOnceAndDimsItsFilterControls)
{
    setParameter (ParameterIds::lpOn, 1.0f);
    setParameter (ParameterIds::hpOn, 1.0f);
    load ("0,0,0;500000,800000,0;1000000,0,0", 1);
    auto& filter = window->getFilterControls (0);
    EXPECT_EQ (filter.cutoff.slider.getAlpha(), 1.0f);

    setParameter (ParameterIds::lpOn, 0.0f);
    envelope().timerCallback();
    ASSERT_TRUE (pumpUntil ([&] { return filter.cutoff.slider.getAlpha() < 1.0f; }));
    EXPECT_EQ (EnvelopeEditor::offLaneText (1), "Low Pass is off: its switch turns it on");
    EXPECT_EQ (EnvelopeEditor::offLaneText (0), "Volume is off: its switch turns it on");
    EXPECT_EQ (EnvelopeEditor::offLaneText (2), "High Pass is off: its switch turns it on");

    // Inactive but usable.
    for (auto* c : { (juce::Component*) filter.slope.get(), (juce::Component*) &filter.cutoff.slider,
                     (juce::Component*) &filter.resonance.slider })
    {
        EXPECT_NEAR (c->getAlpha(), SorvelAudioProcessorEditor::inactiveAlpha, 0.01f); // kept in 8 bits
        EXPECT_TRUE (c->isEnabled());
    }
    EXPECT_EQ (window->getFilterControls (1).cutoff.slider.getAlpha(), 1.0f);

    // The line is drawn over the plot's top; the rest of the drawing is the lane's own.
    const auto off = renderEnvelope();
    keep (off, "low-pass-off");
    keep (pixels::render (*window), "window-low-pass-off");
    setParameter (ParameterIds::lpOn, 1.0f);
    envelope().timerCallback();
    ASSERT_TRUE (pumpUntil ([&] { return filter.cutoff.slider.getAlpha() == 1.0f; }));
    const auto on = renderEnvelope();
    int differing = 0;
    for (int y = 16; y < 36; ++y)
        for (int x = 300; x < 600; ++x)
            differing += off.getPixelAt (x, y) != on.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, 150);
    EXPECT_EQ (window->getFilterControls (0).resonance.label.getAlpha(), 1.0f);

    // Edits of an off lane work and are said once not to be heard, until
    // the lane is on again.
    setParameter (ParameterIds::lpOn, 0.0f);
    envelope().timerCallback();
    const auto down = at (0.5f, 0.8f);
    envelope().mouseDown (event (down, down));
    envelope().mouseDrag (event (at (0.5f, 0.6f), down));
    envelope().mouseDrag (event (at (0.5f, 0.4f), down));
    envelope().mouseUp (event (at (0.5f, 0.4f), down));
    EXPECT_NEAR (processor.getShape (1).getPoint (1).y, 0.4f, 1.0e-3f);
    EXPECT_EQ (notices, juce::StringArray ({ "Low Pass is off, so this edit is not heard until its switch turns it on" }));

    setParameter (ParameterIds::lpOn, 1.0f);
    envelope().timerCallback();
    envelope().mouseDown (event (at (0.5f, 0.4f), at (0.5f, 0.4f)));
    envelope().mouseDrag (event (at (0.5f, 0.5f), at (0.5f, 0.4f)));
    envelope().mouseUp (event (at (0.5f, 0.5f), at (0.5f, 0.4f)));
    EXPECT_EQ (notices.size(), 1);

    setParameter (ParameterIds::lpOn, 0.0f);
    envelope().timerCallback();
    envelope().mouseDown (event (at (0.5f, 0.5f), at (0.5f, 0.5f)));
    envelope().mouseDrag (event (at (0.5f, 0.3f), at (0.5f, 0.5f)));
    envelope().mouseUp (event (at (0.5f, 0.3f), at (0.5f, 0.5f)));
    EXPECT_EQ (notices.size(), 2);
}

TEST_F (EditorStatesTest, EditPointMovesThePointInTheLanesUnitsAsOneUndoStep)
{
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    setParameter (ParameterIds::division, 5.0f); // "1 bar", four beats
    load ("0,0,0;500000,500000,0;1000000,1000000,0");
    const auto before = processor.getShape (0);

    // A right click on a point asks for its menu; a right drag still moves it.
    int menuFor = -1;
    envelope().onPointMenu = [&menuFor] (int index) { menuFor = index; };
    const auto p = at (0.5f, 0.5f);
    envelope().mouseDown (event (p, p, right));
    envelope().mouseUp (event (p, p, right));
    EXPECT_EQ (menuFor, 1);
    EXPECT_EQ (processor.getShape (0), before);

    const auto menu = window->createPointMenu (1);
    juce::StringArray items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
    EXPECT_EQ (items, juce::StringArray ({ "Edit point...", "Remove point" }));
    juce::StringArray endItems;
    const auto endMenu = window->createPointMenu (0);
    for (juce::PopupMenu::MenuItemIterator it (endMenu); it.next();)
        endItems.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
    EXPECT_EQ (endItems, juce::StringArray ({ "Edit point...", "Remove point (off)" }));

    // The dialog starts at the point's values, in beats and %.
    auto& dialog = window->getPointEditDialog();
    ignoreXErrorsOfWindowsWithoutAWindowManager();
    dialog.open (1);
    ASSERT_NE (dialog.getDialog(), nullptr);
    EXPECT_EQ (dialog.getDialog()->getTextEditorContents (PointEditDialog::positionField), "2");
    EXPECT_EQ (dialog.getDialog()->getTextEditorContents (PointEditDialog::levelField), "50 %");
    dialog.getDialog()->exitModalState (0);
    for (int i = 0; i < 100 && dialog.getDialog() != nullptr; ++i)
        pixels::pump (10);
    EXPECT_EQ (dialog.getDialog(), nullptr);

    // Typed values, one step of the history.
    ASSERT_TRUE (dialog.apply (1, "1", "25 %"));
    EXPECT_EQ (toText (processor.getShape (0)), "0,0,0;250000,250000,0;1000000,1000000,0");
    ASSERT_EQ (processor.getShapeHistory().undo(), 0);
    EXPECT_EQ (processor.getShape (0), before);
    EXPECT_FALSE (processor.getShapeHistory().canUndo());

    // Not a number: nothing changes, and it says why.
    window->getNotice().setVisible (false);
    EXPECT_FALSE (dialog.apply (1, "soon", "25"));
    EXPECT_EQ (window->getNotice().getMessage(), "Not a position in beats: \"soon\"");
    EXPECT_FALSE (dialog.apply (1, "1", "loud"));
    EXPECT_EQ (window->getNotice().getMessage(), "Not a level in %: \"loud\"");
    envelope().timerCallback();
    EXPECT_EQ (processor.getShape (0), before);

    // Beyond a neighbour: held there, and said.
    load ("0,0,0;500000,500000,0;750000,200000,0;1000000,1000000,0");
    ASSERT_TRUE (dialog.apply (1, "3.5", "100"));
    EXPECT_EQ (toText (processor.getShape (0)), "0,0,0;750000,1000000,0;750000,200000,0;1000000,1000000,0");
    EXPECT_TRUE (window->getNotice().getMessage().startsWith ("The point stays between its neighbours"));

    // A filter lane's level is typed in Hz.
    setParameter (ParameterIds::lpFreq, 1000.0f);
    load ("0,0,0;500000,500000,0;1000000,1000000,0", 1);
    ASSERT_TRUE (dialog.apply (1, "2", "2 kHz"));
    EXPECT_NEAR (envelope().getReadout().cutoffAt (processor.getShape (1).getPoint (1).y), 2000.0, 1.0);
}
} // namespace
