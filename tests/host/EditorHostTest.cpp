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
#include "X11Screen.h"

namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
const juce::Colour windowColour (0xff17171d);

// Lets both message loops (the host's, and the plug-in's through the run
// loop the host lends it) deliver what is pending.
void pump (int milliseconds)
{
    const auto end = juce::Time::currentTimeMillis() + milliseconds;
    while (juce::Time::currentTimeMillis() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

std::unique_ptr<juce::AudioPluginInstance> loadSorvel()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, sorvel::test::vst3Bundle());

    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types.getFirst(), 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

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

// A lane's shape in its text form, read from the state the plug-in hands
// the host (the component's part of the host's state block).
juce::String shapeText (juce::AudioPluginInstance& plugin, const char* property)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return "(no component state)";

    juce::MemoryBlock state;
    state.fromBase64Encoding (component->getAllSubText());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    return xml != nullptr ? xml->getStringAttribute (property) : "(unreadable state)";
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
        pump (300);
        EXPECT_EQ (countBlue() > 100, c.filterShown);
    }

    movePointerTo ({ 0, 0 });
}

TEST_F (EditorHost, PluginReleasedStraightAfterItsOpenEditor)
{
    // The host tears everything down in one go with the editor open and busy
    // (automation still queued for it): first the view, then the component,
    // before the message loop runs again.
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

    void keys (std::initializer_list<const char*> names)
    {
        ASSERT_TRUE (pressKeys (names));
        pump (200);
    }

    void click (juce::Point<int> at)
    {
        ASSERT_TRUE (clickScreenAt (at));
        pump (250);
    }

    juce::Point<int> tab (int lane) const { return origin + juce::Point<int> (8 + 124 * lane + 80, 98); }

    // Preset button k of the bottom row (65 px wide, 6 px apart, from x = 62).
    juce::Point<int> preset (int k) const { return origin + juce::Point<int> (62 + 71 * k + 32, 575); }

    juce::Point<int> origin;
};

TEST_F (ShapeEditingHost, DragPresetAndPasteAreUndoneAndRedoneWithTheKeys)
{
    auto& w = open();
    origin = w.editor().getScreenPosition();
    const auto initial = shapeText (*plugin, "envVolume");
    const auto lowPassInitial = shapeText (*plugin, "envLowPass");

    // A drag of the Volume lane's point at (0.45, 1), then Ctrl+Z and Ctrl+Shift+Z.
    drag (plot (0.45f, 1.0f), plot (0.6f, 0.5f));
    const auto dragged = shapeText (*plugin, "envVolume");
    ASSERT_NE (dragged, initial);

    keys ({ "Control_L", "z" });
    EXPECT_EQ (shapeText (*plugin, "envVolume"), initial);
    keys ({ "Control_L", "Shift_L", "z" });
    EXPECT_EQ (shapeText (*plugin, "envVolume"), dragged);

    // A preset click, undone and redone (Ctrl+Y).
    click (preset (6));
    const auto squared = shapeText (*plugin, "envVolume");
    ASSERT_EQ (squared, "0,1000000,0;500000,1000000,0;500000,0,0;1000000,0,0");
    keys ({ "Control_L", "z" });
    EXPECT_EQ (shapeText (*plugin, "envVolume"), dragged);
    keys ({ "Control_L", "y" });
    EXPECT_EQ (shapeText (*plugin, "envVolume"), squared);

    // Copied from Volume, pasted into Low Pass, the paste undone.
    keys ({ "Control_L", "c" });
    click (tab (1));
    ASSERT_TRUE (showsFilterControls (w.grab()));
    keys ({ "Control_L", "v" });
    EXPECT_EQ (shapeText (*plugin, "envLowPass"), squared);
    keys ({ "Control_L", "z" });
    EXPECT_EQ (shapeText (*plugin, "envLowPass"), lowPassInitial);

    // The next step back belongs to Volume, which is hidden: undoing it shows its tab.
    keys ({ "Control_L", "z" });
    EXPECT_EQ (shapeText (*plugin, "envVolume"), dragged);
    EXPECT_FALSE (showsFilterControls (w.grab()));

    movePointerTo ({ 0, 0 });
}

TEST_F (ShapeEditingHost, ContextMenuOnEmptySpaceRunsATool)
{
    auto& w = open();
    origin = w.editor().getScreenPosition();
    const auto initial = shapeText (*plugin, "envVolume");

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
    EXPECT_EQ (shapeText (*plugin, "envVolume"), initial);
    keys ({ "Escape" });
    EXPECT_EQ (shapeText (*plugin, "envVolume"), initial);

    // Invert, the fifth item (below Undo, Redo, Copy and Paste and two separators).
    const auto again = openMenu (plot (0.7f, 0.35f), "context-menu-again");
    ASSERT_EQ (again, menu);
    click (origin + menu.getTopLeft() + juce::Point<int> (40, 120));
    EXPECT_EQ (shapeText (*plugin, "envVolume"), "0,0,0;30000,1000000,0;120000,1000000,-450000;450000,0,0;1000000,0,0");

    // With a step to undo and a shape on the clipboard every item is on.
    keys ({ "Control_L", "c" });
    openMenu (plot (0.3f, 0.8f), "context-menu-all-items");
    keys ({ "Escape" });

    keys ({ "Control_L", "z" });
    EXPECT_EQ (shapeText (*plugin, "envVolume"), initial);

    movePointerTo ({ 0, 0 });
}
