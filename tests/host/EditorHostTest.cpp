// The editor of the built Sorvel.vst3 as a host opens it: loaded through the
// framework's VST3 hosting, its view embedded in a real top-level window on
// the X display, resized by the host, closed and reopened, and released
// together with the plug-in. What the plug-in draws is read back from the
// screen, because it lives in the plug-in's own X window.
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <memory>
#include <string>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostWindow.h"
#include "HostedSorvel.h"
#include "MessagePump.h"
#include "X11Screen.h"

namespace
{
const juce::Colour windowColour (0xff17171d);

using sorvel::test::loadSorvel;
using sorvel::test::stateProperty;

// The window's background colour at a point where the editor draws nothing
// else: the empty end of the length row (right of the Length Type buttons).
::testing::AssertionResult showsTheEditor (const juce::Image& image)
{
    if (! image.isValid())
        return ::testing::AssertionFailure() << "nothing could be read from the screen";

    const auto background = image.getPixelAt (860, 60);
    const auto bottomBand = image.getPixelAt (image.getWidth() / 2, image.getHeight() - 4);

    if (background != windowColour || bottomBand != windowColour)
        return ::testing::AssertionFailure() << "background " << background.toDisplayString (false) << ", bottom band "
                                             << bottomBand.toDisplayString (false) << " instead of "
                                             << windowColour.toDisplayString (false);

    return ::testing::AssertionSuccess();
}

// Lit blue pixels where the lane row's slope buttons sit: none while the
// place is the dark gradient shown with Volume, over 100 once a filter lane's
// lit blue button is there.
int blueInSlopeArea (const juce::Image& image)
{
    const auto slopeArea = juce::Rectangle<int> (530, 88, 104, 20);
    int blue = 0;

    for (int y = slopeArea.getY(); y < slopeArea.getBottom(); ++y)
        for (int x = slopeArea.getX(); x < slopeArea.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getBlue() > 150 && c.getBlue() > c.getRed() + 50)
                ++blue;
        }

    return blue;
}

// Whether the lane row shows a filter's controls.
bool showsFilterControls (const juce::Image& image)
{
    return blueInSlopeArea (image) > 100;
}

class EditorHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ignoreXErrors();
        plugin = loadSorvel();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->hasEditor());
    }

    void TearDown() override
    {
        window.reset();
        deliverPendingMessages();
        plugin.reset();
        pump (50);
    }

    HostWindow& open()
    {
        auto* editor = plugin->createEditorIfNeeded();
        EXPECT_NE (editor, nullptr);
        window = std::make_unique<HostWindow> (editor, juce::Point<int> (20, 20));
        pump (400);
        return *window;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostWindow> window;
};

//==============================================================================
TEST_F (EditorHost, OpensResizableAtItsDefaultSizeAndDraws)
{
    auto& w = open();
    auto& editor = w.editor();

    EXPECT_EQ (editor.getWidth(), 980);
    EXPECT_EQ (editor.getHeight(), 600);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_TRUE (showsTheEditor (w.grab()));
}

TEST_F (EditorHost, HostResizesAreKeptWithinTheLimits)
{
    struct Case
    {
        int askedWidth, askedHeight, width, height;
    };

    const Case cases[] = {
        { 1200, 800, 1200, 800 },
        { 600, 300, 940, 500 },
        { 2400, 1500, 1700, 1100 },
        { 940, 1100, 940, 1100 },
        { 980, 600, 980, 600 },
    };

    auto& w = open();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.askedWidth) + " x " + juce::String (c.askedHeight));
        w.editor().setSize (c.askedWidth, c.askedHeight);
        pump (300);

        EXPECT_EQ (w.editor().getWidth(), c.width);
        EXPECT_EQ (w.editor().getHeight(), c.height);
        // The plug-in's own window followed: it draws its background up to the new bottom edge.
        EXPECT_TRUE (showsTheEditor (w.grab()));
    }
}

TEST_F (EditorHost, ClosesAndReopensRepeatedlyWhileTheHostAutomatesAndProcesses)
{
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    juce::MidiBuffer midi;
    auto& parameters = plugin->getParameters();

    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE (round);
        auto& w = open();
        EXPECT_TRUE (showsTheEditor (w.grab()));

        for (int block = 0; block < 20; ++block)
        {
            audio.clear();
            plugin->processBlock (audio, midi);

            auto* parameter = parameters[(block + round) % parameters.size()];
            parameter->setValueNotifyingHost ((float) ((block * 7 + round) % 10) / 9.0f);
            pump (5);
        }

        window.reset(); // the host closes the window: the view goes
        pump (100);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    plugin->releaseResources();
}

TEST_F (EditorHost, MouseClicksOnTheLaneTabsShowAndHideTheFilterControls)
{
    auto& w = open();
    const auto origin = w.editor().getScreenPosition();

    const auto countBlue = [&] { return blueInSlopeArea (w.grab()); };

    ASSERT_EQ (countBlue(), 0);

    struct Case
    {
        int tab;
        bool filterShown;
    };

    const Case cases[] = { { 1, true }, { 0, false }, { 2, true }, { 0, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tab);
        // Right of the power switch that lies over the tab's left end.
        ASSERT_TRUE (clickScreenAt (origin + juce::Point<int> (8 + 124 * c.tab + 80, 98)));

        // The click and the repaint arrive asynchronously, late on a loaded machine.
        bool shown = countBlue() > 100;
        for (int waited = 0; shown != c.filterShown && waited < 3000; waited += 50)
        {
            pump (50);
            shown = countBlue() > 100;
        }
        EXPECT_EQ (shown, c.filterShown);
    }

    movePointerTo ({ 0, 0 });
}

TEST_F (EditorHost, PluginReleasedStraightAfterItsOpenEditor)
{
    // The host tears everything down with the editor open and busy
    // (automation still queued for it): first the view, then, once its loop
    // has delivered what closing the view posted, the component. (Released
    // before that, the framework's VST3 wrapper hands the plug-in's message
    // loop to a thread of its own and shuts the framework down on the host's
    // thread while those messages are still pending: a race of the wrapper
    // that the plug-in cannot close.)
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);

        if (plugin == nullptr)
            plugin = loadSorvel();
        ASSERT_NE (plugin, nullptr);

        open();

        for (auto* parameter : plugin->getParameters())
            parameter->setValueNotifyingHost (0.25f);

        window.reset();
        deliverPendingMessages();
        plugin.reset();
        pump (300);
    }
}
} // namespace

//==============================================================================
// Undo, redo and paste through real input: the pointer and keys of the X
// server, delivered to the plug-in's own window.
class ShapeEditingHost : public EditorHost
{
protected:
    // The envelope editor's plot area in the window at its default size:
    // the component at (8, 114), 908 x 436, inset by 12 px.
    juce::Point<int> plot (float x, float y) const
    {
        return origin + juce::Point<int> (juce::roundToInt (20.0f + 884.0f * x), juce::roundToInt (126.0f + 412.0f - 412.0f * y));
    }

    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        ASSERT_TRUE (setButtonAt (from, true));
        pump (60);

        for (int i = 1; i <= 10; ++i)
        {
            ASSERT_TRUE (movePointerTo (from + (to - from) * i / 10));
            pump (30);
        }

        ASSERT_TRUE (setButtonAt (to, false));
        pump (150);
    }

    void keys (std::initializer_list<const char*> names, int settleMs = 200)
    {
        ASSERT_TRUE (pressKeys (names));
        pump (settleMs);
    }

    void click (juce::Point<int> at)
    {
        ASSERT_TRUE (clickScreenAt (at));
        pump (250);
    }

    juce::Point<int> tab (int lane) const { return origin + juce::Point<int> (8 + 124 * lane + 80, 98); }

    // Whether the lane's shape becomes `expected`: input reaches the plug-in's
    // window late on a loaded machine, so the test waits for it.
    ::testing::AssertionResult shapeBecomes (const char* property, const juce::String& expected)
    {
        juce::String now;

        if (pumpUntil ([&] { return (now = stateProperty (*plugin, property)) == expected; }))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << property << " is " << now << " instead of " << expected;
    }

    // Whether the lane row comes to show (or hide) a filter's controls.
    bool filterControlsBecome (juce::AudioProcessorEditor& editor, bool shown)
    {
        return pumpUntil ([&] { return showsFilterControls (grabScreenArea (editor.getScreenBounds())) == shown; });
    }

    // Preset button k of the bottom row (65 px wide, 6 px apart, from x = 62).
    juce::Point<int> preset (int k) const { return origin + juce::Point<int> (62 + 71 * k + 32, 575); }

    juce::Point<int> origin;
};

TEST_F (ShapeEditingHost, DragPresetAndPasteAreUndoneAndRedoneWithTheKeys)
{
    auto& w = open();
    origin = w.editor().getScreenPosition();
    const auto initial = stateProperty (*plugin, "envVolume");
    const auto lowPassInitial = stateProperty (*plugin, "envLowPass");

    // A drag of the Volume lane's point at (0.45, 1), then Ctrl+Z and Ctrl+Shift+Z.
    drag (plot (0.45f, 1.0f), plot (0.6f, 0.5f));
    ASSERT_TRUE (pumpUntil ([&] { return stateProperty (*plugin, "envVolume") != initial; }));
    deliverPendingMessages();
    const auto dragged = stateProperty (*plugin, "envVolume");

    keys ({ "Control_L", "z" });
    EXPECT_TRUE (shapeBecomes ("envVolume", initial));
    keys ({ "Control_L", "Shift_L", "z" });
    EXPECT_TRUE (shapeBecomes ("envVolume", dragged));

    // A preset click, undone and redone (Ctrl+Y).
    click (preset (6));
    const juce::String squared ("0,1000000,0;500000,1000000,0;500000,0,0;1000000,0,0");
    ASSERT_TRUE (shapeBecomes ("envVolume", squared));
    keys ({ "Control_L", "z" });
    EXPECT_TRUE (shapeBecomes ("envVolume", dragged));
    keys ({ "Control_L", "y" });
    EXPECT_TRUE (shapeBecomes ("envVolume", squared));

    // Copied from Volume, pasted into Low Pass, the paste undone.
    keys ({ "Control_L", "c" });
    click (tab (1));
    ASSERT_TRUE (filterControlsBecome (w.editor(), true));
    keys ({ "Control_L", "v" });
    EXPECT_TRUE (shapeBecomes ("envLowPass", squared));
    keys ({ "Control_L", "z" });
    EXPECT_TRUE (shapeBecomes ("envLowPass", lowPassInitial));

    // The next step back belongs to Volume, which is hidden: undoing it shows its tab.
    keys ({ "Control_L", "z" });
    EXPECT_TRUE (shapeBecomes ("envVolume", dragged));
    EXPECT_TRUE (filterControlsBecome (w.editor(), false));

    movePointerTo ({ 0, 0 });
}

TEST_F (ShapeEditingHost, ContextMenuOnEmptySpaceRunsATool)
{
    auto& w = open();
    origin = w.editor().getScreenPosition();
    const auto initial = stateProperty (*plugin, "envVolume");

    // Opens the menu with a right click at `at` and returns where it shows
    // (the area that changed), keeping a picture of it.
    const auto openMenu = [&] (juce::Point<int> at, const char* picture) {
        EXPECT_TRUE (movePointerTo (at)); // hover changes drawn before the comparison
        pump (200);
        const auto before = w.grab();
        EXPECT_TRUE (rightClickScreenAt (at));
        pump (400);
        const auto withMenu = w.grab();

        const auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("shape-tools");
        folder.createDirectory();
        const auto file = folder.getChildFile (juce::String (picture) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat().writeImageToStream (withMenu, stream);

        // Rows and columns where most pixels changed: the menu's rectangle.
        const auto differs = [&] (int x, int y) { return withMenu.getPixelAt (x, y) != before.getPixelAt (x, y); };
        juce::Rectangle<int> changed;
        for (int y = 0; y < withMenu.getHeight(); ++y)
        {
            int count = 0;
            for (int x = 0; x < withMenu.getWidth(); ++x)
                count += differs (x, y) ? 1 : 0;
            if (count > 100)
                changed = changed.isEmpty() ? juce::Rectangle<int> (0, y, 1, 1) : changed.getUnion ({ 0, y, 1, 1 });
        }
        int left = -1, right = -1;
        for (int x = 0; x < withMenu.getWidth(); ++x)
        {
            int count = 0;
            for (int y = changed.getY(); y < changed.getBottom(); ++y)
                count += differs (x, y) ? 1 : 0;
            if (count > changed.getHeight() / 2)
            {
                left = left < 0 ? x : left;
                right = x + 1;
            }
        }
        return changed.withX (left).withRight (right);
    };

    // Opening it changes nothing; Escape closes it without a change.
    const auto menu = openMenu (plot (0.7f, 0.35f), "context-menu-fresh");
    EXPECT_GT (menu.getWidth(), 150);
    EXPECT_GT (menu.getHeight(), 200); // ten items and four separators
    EXPECT_TRUE (w.editor().getLocalBounds().contains (menu));
    EXPECT_EQ (stateProperty (*plugin, "envVolume"), initial);
    keys ({ "Escape" });
    EXPECT_EQ (stateProperty (*plugin, "envVolume"), initial);

    // Invert, the fifth item (below Undo, Redo, Copy and Paste and two separators).
    const auto again = openMenu (plot (0.7f, 0.35f), "context-menu-again");
    ASSERT_EQ (again, menu);
    click (origin + menu.getTopLeft() + juce::Point<int> (40, 120));
    EXPECT_TRUE (shapeBecomes ("envVolume", "0,0,0;30000,1000000,0;120000,1000000,-450000;450000,0,0;1000000,0,0"));

    // With a step to undo and a shape on the clipboard every item is on.
    keys ({ "Control_L", "c" });
    openMenu (plot (0.3f, 0.8f), "context-menu-all-items");
    keys ({ "Escape" });

    keys ({ "Control_L", "z" });
    EXPECT_TRUE (shapeBecomes ("envVolume", initial));

    movePointerTo ({ 0, 0 });
}

//==============================================================================
// The window from the keyboard alone: real key presses of the X server on the
// plug-in's own window.
class KeyboardHost : public ShapeEditingHost
{
protected:
    // Whether the focus ring (two accent-coloured pixels wide, one pixel off
    // the control's edges) is drawn around `control` (editor coordinates).
    // With `leftEndOnly` only the left side and the start of the top and
    // bottom are checked, for a control whose width the test does not know.
    static ::testing::AssertionResult ringAround (const juce::Image& image, juce::Rectangle<int> control, bool leftEndOnly = false)
    {
        const auto ring = control.expanded (3);
        const juce::Colour accent (0xff5b9bd5);
        int checked = 0, lit = 0;

        const auto check = [&] (int x, int y) {
            ++checked;
            lit += image.getPixelAt (x, y) == accent ? 1 : 0;
        };

        const auto right = leftEndOnly ? ring.getX() + 12 : ring.getRight();

        for (int x = ring.getX(); x < right; ++x)
            for (int d : { 0, 1 })
            {
                check (x, ring.getY() + d);
                check (x, ring.getBottom() - 1 - d);
            }

        for (int y = ring.getY(); y < ring.getBottom(); ++y)
            for (int d : { 0, 1 })
            {
                check (ring.getX() + d, y);
                if (! leftEndOnly)
                    check (ring.getRight() - 1 - d, y);
            }

        if (lit == checked)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << lit << " of " << checked << " ring pixels around " << control.toString() << " lit";
    }
};

TEST_F (KeyboardHost, EnvelopeKeysMoveBendAddAndRemovePointsWithinTheirLimits)
{
    auto& w = open();
    origin = w.editor().getScreenPosition();
    ASSERT_EQ (stateProperty (*plugin, "envVolume"), "0,1000000,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0");

    // A click on empty space gives the envelope editor the focus and changes nothing.
    click (plot (0.7f, 0.5f));

    struct Step
    {
        std::initializer_list<const char*> keys;
        const char* shape; // the Volume shape afterwards
    };

    const Step steps[] = {
        { { "Down" }, "0,875000,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0" },
        { { "Shift_L", "Down" }, "0,859375,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0" },
        { { "Control_L", "Right" }, "0,859375,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0" }, // the first point stays at the edge
        { { "Right" }, "0,859375,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0" },
        { { "Control_L", "Left" }, "0,859375,0;0,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0" }, // held at its neighbour
        { { "Control_L", "Shift_L", "Right" }, "0,859375,0;3906,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0" },
        { { "bracketright" }, "0,859375,0;3906,0,100000;120000,0,-450000;450000,1000000,0;1000000,1000000,0" },
        { { "Right" }, "0,859375,0;3906,0,100000;120000,0,-450000;450000,1000000,0;1000000,1000000,0" },
        { { "Up" }, "0,859375,0;3906,0,100000;120000,125000,-450000;450000,1000000,0;1000000,1000000,0" },
        { { "bracketleft" }, "0,859375,0;3906,0,100000;120000,125000,-550000;450000,1000000,0;1000000,1000000,0" },
        { { "Right" }, "0,859375,0;3906,0,100000;120000,125000,-550000;450000,1000000,0;1000000,1000000,0" },
        { { "Up" }, "0,859375,0;3906,0,100000;120000,125000,-550000;450000,1000000,0;1000000,1000000,0" }, // the top
        { { "Insert" }, "0,859375,0;3906,0,100000;120000,125000,-550000;450000,1000000,0;725000,1000000,0;1000000,1000000,0" },
        { { "Delete" }, "0,859375,0;3906,0,100000;120000,125000,-550000;450000,1000000,0;1000000,1000000,0" },
        { { "Control_L", "Right" }, "0,859375,0;3906,0,100000;120000,125000,-550000;512500,1000000,0;1000000,1000000,0" },
        { { "Right" }, "0,859375,0;3906,0,100000;120000,125000,-550000;512500,1000000,0;1000000,1000000,0" },
        { { "Control_L", "Left" }, "0,859375,0;3906,0,100000;120000,125000,-550000;512500,1000000,0;1000000,1000000,0" }, // the last stays at the edge
        { { "BackSpace" }, "0,859375,0;3906,0,100000;120000,125000,-550000;512500,1000000,0;1000000,1000000,0" },  // and cannot be removed
        { { "Shift_L", "Down" }, "0,859375,0;3906,0,100000;120000,125000,-550000;512500,1000000,0;1000000,984375,0" },
        { { "Return" }, "0,859375,0;3906,0,100000;120000,125000,-550000;512500,1000000,0;756250,992188,0;1000000,984375,0" },
        { { "Control_L", "z" }, "0,859375,0;3906,0,100000;120000,125000,-550000;512500,1000000,0;1000000,984375,0" }, // one key, one step
    };

    for (const auto& s : steps)
    {
        std::string chord;
        for (const auto* k : s.keys)
            chord += std::string (chord.empty() ? "" : "+") + k;
        SCOPED_TRACE (chord);

        keys (s.keys);
        EXPECT_TRUE (shapeBecomes ("envVolume", s.shape));
    }

    movePointerTo ({ 0, 0 });
}

TEST_F (KeyboardHost, TabVisitsEveryControlInReadingOrderWithARingThatClicksDoNotShow)
{
    auto& w = open();
    origin = w.editor().getScreenPosition();

    // The controls' places in the window at its default size.
    const juce::Rectangle<int> smooth (812, 5, 76, 28), loop (898, 8, 72, 22), logo (10, 6, 0, 26);
    const juce::Rectangle<int> presetBar (283, 7, 340, 24); // in the header's free middle
    const juce::Rectangle<int> trigger (658, 8, 86, 22);    // between it and Smooth
    const juce::Rectangle<int> length (62, 46, 480, 28), lengthType (554, 46, 252, 28);
    const auto tab = [] (int lane) { return juce::Rectangle<int> (8 + 124 * lane, 82, 124, 32); };
    const auto power = [] (int lane) { return juce::Rectangle<int> (8 + 124 * lane, 82, 30, 32); };
    const juce::Rectangle<int> envelope (8, 114, 908, 436), dryWet (935, 78, 26, 492);
    const juce::Rectangle<int> slope (530, 88, 104, 20), cutoff (694, 84, 86, 28), resonance (854, 84, 62, 28);

    std::vector<juce::Rectangle<int>> order { smooth, loop, logo, presetBar, trigger, length, lengthType, tab (0), power (0), tab (1), power (1),
                                              tab (2), power (2), envelope };
    for (int k = 0; k < 12; ++k)
        order.push_back ({ 62 + 71 * k, 558, 65, 34 });
    order.push_back (dryWet);

    // Whether the ring comes to show around `control`.
    const auto ringComesAround = [&] (juce::Rectangle<int> control) {
        juce::Image shown;
        if (pumpUntil ([&] { return ringAround (shown = w.grab(), control, control.getWidth() == 0); }))
            return ::testing::AssertionSuccess();
        return ringAround (shown, control, control.getWidth() == 0);
    };

    // A click on the background focuses the window: no ring anywhere.
    click (origin + juce::Point<int> (860, 60));
    deliverPendingMessages();
    EXPECT_FALSE (ringAround (w.grab(), smooth));

    for (size_t i = 0; i <= order.size(); ++i)
    {
        SCOPED_TRACE ((int) i);
        keys ({ "Tab" }, 0);
        EXPECT_TRUE (ringComesAround (order[i % order.size()]));
    }

    keys ({ "Shift_L", "Tab" }, 0);
    EXPECT_TRUE (ringComesAround (dryWet));

    // Enter on the Low Pass tab shows its lane: its filter controls join the
    // order. Space is the host's and presses nothing.
    for (int i = 0; i < 10; ++i)
    {
        keys ({ "Tab" }, 0);
        ASSERT_TRUE (ringComesAround (order[(size_t) i]));
    }
    ASSERT_TRUE (ringComesAround (tab (1)));
    keys ({ "space" }, 0);
    deliverPendingMessages();
    ASSERT_FALSE (showsFilterControls (w.grab()));
    keys ({ "Return" }, 0);
    ASSERT_TRUE (filterControlsBecome (w.editor(), true));

    for (const auto& control : { power (1), tab (2), power (2), slope, cutoff, resonance, envelope })
    {
        keys ({ "Tab" }, 0);
        EXPECT_TRUE (ringComesAround (control)) << control.toString();
    }

    // Focus from a click shows no ring: the envelope's ring goes, and none
    // comes around the clicked preset button.
    click (origin + juce::Point<int> (62 + 32, 575));
    EXPECT_TRUE (pumpUntil ([&] { return ! ringAround (w.grab(), envelope); }));
    deliverPendingMessages();
    EXPECT_FALSE (ringAround (w.grab(), order[13])); // the first preset button

    movePointerTo ({ 0, 0 });
}

TEST_F (ShapeEditingHost, EditPointFromAPointsMenuMovesItAsOneUndoStep)
{
    auto& w = open();
    origin = w.editor().getScreenPosition();
    const auto initial = stateProperty (*plugin, "envVolume");

    // A double-click on empty space adds a point there (the Length is 1/4: one beat).
    const auto spot = plot (0.7f, 0.35f);
    ASSERT_TRUE (clickScreenAt (spot));
    ASSERT_TRUE (clickScreenAt (spot));
    ASSERT_TRUE (pumpUntil ([&] { return stateProperty (*plugin, "envVolume") != initial; }));
    deliverPendingMessages();
    const auto added = stateProperty (*plugin, "envVolume");

    // The same point with x and y replaced, its curve kept.
    auto points = juce::StringArray::fromTokens (added, ";", "");
    int index = -1;
    for (int i = 0; i < points.size(); ++i)
        if (std::abs (points[i].upToFirstOccurrenceOf (",", false, false).getIntValue() - 700000) < 3000)
            index = i;
    ASSERT_GE (index, 0) << added;
    const auto fields = juce::StringArray::fromTokens (points[index], ",", "");
    points.set (index, "800000,250000," + fields[2]);
    const auto edited = points.joinIntoString (";");

    // A right click on it opens its menu; "Edit point..." is its first item.
    movePointerTo (spot);
    pump (200);
    ASSERT_TRUE (rightClickScreenAt (spot));
    pump (400);
    EXPECT_EQ (stateProperty (*plugin, "envVolume"), added); // a click, not a drag
    keys ({ "Down" });
    keys ({ "Return" }, 400);

    // The position field has the focus with its text selected; then the level's.
    keys ({ "0" }, 50);
    keys ({ "period" }, 50);
    keys ({ "8" }, 50);
    keys ({ "Tab" }, 100);
    keys ({ "Control_L", "a" }, 50);
    keys ({ "2" }, 50);
    keys ({ "5" }, 50);

    const auto dialog = w.grab();
    const auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("window");
    folder.createDirectory();
    const auto file = folder.getChildFile ("edit-point-dialog.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (dialog, stream);

    keys ({ "Return" });
    EXPECT_TRUE (shapeBecomes ("envVolume", edited));

    // One step back gives the added point as it was, the next the shape before it.
    movePointerTo (plot (0.3f, 0.9f));
    keys ({ "Control_L", "z" });
    EXPECT_TRUE (shapeBecomes ("envVolume", added));
    keys ({ "Control_L", "z" });
    EXPECT_TRUE (shapeBecomes ("envVolume", initial));

    movePointerTo ({ 0, 0 });
}

TEST_F (ShapeEditingHost, CtrlPlusAndMinusZoomTheWholeWindow)
{
    auto& w = open();
    const auto& editor = w.editor();
    ASSERT_EQ (editor.getWidth(), 980);

    // A click on empty space gives the window the keyboard focus.
    origin = editor.getScreenPosition();
    click (plot (0.3f, 0.9f));

    // "=" is the plus key without Shift; the host's window grows with the zoom.
    keys ({ "Control_L", "equal" });
    ASSERT_TRUE (pumpUntil ([&] { return editor.getWidth() == 1225 && editor.getHeight() == 750; }))
        << editor.getWidth() << " x " << editor.getHeight();
    pump (300);

    const auto zoomed = w.grab();
    const auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("window");
    folder.createDirectory();
    const auto file = folder.getChildFile ("host-window-125.png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (zoomed, stream);

    EXPECT_EQ (stateProperty (*plugin, "windowZoom"), "125");

    keys ({ "Control_L", "minus" });
    ASSERT_TRUE (pumpUntil ([&] { return editor.getWidth() == 980 && editor.getHeight() == 600; }))
        << editor.getWidth() << " x " << editor.getHeight();
    EXPECT_EQ (stateProperty (*plugin, "windowZoom"), "");

    movePointerTo ({ 0, 0 });
}
