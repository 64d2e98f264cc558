// Undo and redo, copy and paste and the shape tools in the plug-in window,
// against a real processor: gestures made with synthesised mouse events on
// the envelope editor, commands through the window's keys and its context
// menu, and the system clipboard of the test's display.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PixelTestSupport.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "ShapeToolsMenu.h"
#include "ShapeTransforms.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"

// Defined at the end of this file, where the X headers can do no harm.
void ignoreXErrorsOfWindowsWithoutAWindowManager();

namespace
{
using Command = ShapeCommands::Command;
using Point = juce::Point<float>;

const auto cmd = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;

class ShapeEditingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        openEditor();
    }

    // Test programs run side by side on one display, so the system clipboard
    // would be shared between them: each test has a clipboard of its own.
    juce::String clipboard;

    void useTestClipboard (SorvelAudioProcessorEditor& window)
    {
        window.getShapeCommands().setClipboard ({ [this] { return clipboard; },
                                                  [this] (const juce::String& text) { clipboard = text; } });
    }

    void openEditor()
    {
        editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
        editor->setVisible (true);
        useTestClipboard (*editor);
    }

    EnvelopeEditor& envelope() { return editor->getEnvelopeEditor(); }
    ShapeCommands& commands() { return editor->getShapeCommands(); }
    ShapeHistory& history() { return processor.getShapeHistory(); }
    std::string text (int lane) { return toText (processor.getShape (lane)); }

    juce::MouseEvent event (Point position, Point down, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &envelope(), &envelope(), now, down, now, clicks, position != down);
    }

    // A press on shape position `from`, drag steps towards `to`, a release.
    void drag (Point from, Point to, int steps = 8, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
    {
        const auto down = envelope().toScreen (from.x, from.y);
        envelope().mouseDown (event (down, down, button));

        for (int i = 1; i <= steps; ++i)
        {
            const auto t = (float) i / (float) steps;
            const auto at = envelope().toScreen (from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
            envelope().mouseDrag (event (at, down, button));
        }

        envelope().mouseUp (event (envelope().toScreen (to.x, to.y), down));
    }

    void doubleClick (Point at)
    {
        const auto p = envelope().toScreen (at.x, at.y);
        envelope().mouseDown (event (p, p));
        envelope().mouseUp (event (p, p));
        envelope().mouseDown (event (p, p, {}, 2));
        envelope().mouseUp (event (p, p, {}, 2));
        envelope().mouseDoubleClick (event (p, p, {}, 2));
    }

    bool key (int code, juce::ModifierKeys mods) { return commands().keyPressed (juce::KeyPress (code, mods, 0), editor.get()); }

    SorvelAudioProcessor processor;
    std::unique_ptr<SorvelAudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (ShapeEditingTest, AWholeDragIsOneStepThatUndoesToTheExactText)
{
    processor.setShape (0, makePresetShape (3));
    editor->selectLane (0);
    const auto before = text (0);
    const auto versionBefore = processor.shapeVersion.load();

    // The inner point at (0.6, 1) dragged in many steps, each sent at once.
    drag ({ 0.6f, 1.0f }, { 0.4137f, 0.2731f }, 12);
    const auto after = text (0);
    ASSERT_NE (after, before);
    EXPECT_EQ (processor.shapeVersion.load() - versionBefore, 12);
    EXPECT_EQ (history().getNumUndoSteps(), 1);

    EXPECT_TRUE (key ('z', cmd));
    EXPECT_EQ (text (0), before);
    EXPECT_EQ (toText (envelope().getShape()), before); // the editor shows it at once
    EXPECT_FALSE (history().canUndo());

    EXPECT_TRUE (key ('Z', cmd | shift));
    EXPECT_EQ (text (0), after);
    EXPECT_TRUE (key ('z', cmd));
    EXPECT_TRUE (key ('y', cmd));
    EXPECT_EQ (text (0), after);

    // A press and release that change nothing are no step.
    const auto steps = history().getNumUndoSteps();
    const auto nothing = envelope().toScreen (0.95f, 0.05f);
    envelope().mouseDown (event (nothing, nothing));
    envelope().mouseUp (event (nothing, nothing));
    EXPECT_EQ (history().getNumUndoSteps(), steps);
}

TEST_F (ShapeEditingTest, DoubleClicksPresetsAndToolsAreOneStepEach)
{
    processor.setShape (0, makePresetShape (4)); // the ramp (0, 0) to (1, 1)
    editor->selectLane (0);
    std::vector<std::string> texts { text (0) };

    doubleClick ({ 0.3f, 0.8f }); // adds a point
    texts.push_back (text (0));
    doubleClick ({ 0.3f, 0.8f }); // removes it again
    texts.push_back (text (0));

    editor->getPresetButtons()[6]->triggerClick();
    pixels::pump (20);
    texts.push_back (text (0));
    EXPECT_EQ (texts.back(), toText (makePresetShape (6)));

    struct Tool
    {
        Command command;
        EnvelopeShape (*transform) (const EnvelopeShape&);
    };

    const Tool tools[] = { { Command::invert, invertShape },
                           { Command::mirror, mirrorShape },
                           { Command::shiftLeft, shiftShapeLeft },
                           { Command::shiftRight, shiftShapeRight },
                           { Command::reset, [] (const EnvelopeShape&) { return makePresetShape (0); } } };

    for (const auto& tool : tools)
    {
        SCOPED_TRACE ((int) tool.command);
        const auto expected = toText (tool.transform (processor.getShape (0)));
        const auto version = processor.shapeVersion.load();

        EXPECT_TRUE (commands().perform (tool.command));
        EXPECT_EQ (processor.shapeVersion.load(), version + 1); // one setShape
        EXPECT_EQ (text (0), expected);
        texts.push_back (text (0));
    }

    // Back through every step, then forward again.
    ASSERT_EQ (history().getNumUndoSteps(), (int) texts.size() - 1);

    for (auto i = texts.size() - 1; i > 0; --i)
    {
        EXPECT_EQ (history().undo(), 0);
        EXPECT_EQ (text (0), texts[i - 1]) << i;
    }

    for (size_t i = 1; i < texts.size(); ++i)
    {
        EXPECT_EQ (history().redo(), 0);
        EXPECT_EQ (text (0), texts[i]) << i;
    }

    // A tool that gives the same shape back changes nothing and records nothing.
    const auto version = processor.shapeVersion.load();
    EXPECT_FALSE (commands().perform (Command::reset));
    EXPECT_EQ (processor.shapeVersion.load(), version);
    EXPECT_EQ (history().getNumUndoSteps(), (int) texts.size() - 1);
}

TEST_F (ShapeEditingTest, UndoingAHiddenLaneShowsItsTab)
{
    editor->selectLane (2);
    drag ({ 0.0f, 1.0f }, { 0.0f, 0.4f }); // the High Pass lane's first point
    const auto changed = text (2);

    editor->selectLane (0);
    EXPECT_TRUE (key ('z', cmd));

    EXPECT_EQ (editor->getCurrentLane(), 2);
    EXPECT_TRUE (editor->getLaneTab (2).tab.getToggleState());
    EXPECT_FALSE (editor->getLaneTab (0).tab.getToggleState());
    EXPECT_EQ (envelope().getLane(), 2);
    EXPECT_EQ (text (2), toText (makePresetShape (0)));

    editor->selectLane (1);
    EXPECT_TRUE (key ('y', cmd));
    EXPECT_EQ (editor->getCurrentLane(), 2);
    EXPECT_EQ (text (2), changed);
}

TEST_F (ShapeEditingTest, TheHistoryOutlivesTheWindowAndHoldsAHundredSteps)
{
    editor->selectLane (1);
    std::vector<std::string> texts { text (1) };

    for (int i = 0; i < 130; ++i)
    {
        const auto level = processor.getShape (1).getPoint (0).y;
        drag ({ 0.0f, level }, { 0.0f, 0.9f - 0.005f * (float) i }, 2);
        texts.push_back (text (1));
    }
    ASSERT_EQ (history().getNumUndoSteps(), 130);

    // Closing and reopening the window keeps the history.
    editor.reset();
    openEditor();

    for (int i = 0; i < 100; ++i)
    {
        ASSERT_TRUE (key ('z', cmd)) << i;
        EXPECT_EQ (text (1), texts[texts.size() - 2 - (size_t) i]) << i;
    }

    EXPECT_EQ (editor->getCurrentLane(), 1);
}

TEST_F (ShapeEditingTest, ARestoredStateClearsTheHistory)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    drag ({ 0.0f, 1.0f }, { 0.0f, 0.3f });
    commands().perform (Command::invert);
    commands().perform (Command::undo);
    ASSERT_TRUE (history().canUndo());
    ASSERT_TRUE (history().canRedo());

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (history().canUndo());
    EXPECT_FALSE (history().canRedo());

    const auto restored = text (0);
    const auto version = processor.shapeVersion.load();
    EXPECT_TRUE (key ('z', cmd)); // the key is still the window's, but there is nothing to take back
    EXPECT_EQ (text (0), restored);
    EXPECT_EQ (processor.shapeVersion.load(), version);

    // A state restored on another thread clears it too, before its next use.
    pixels::pump (50); // the editor picks up the restored shape
    drag ({ 0.0f, 1.0f }, { 0.0f, 0.6f });
    ASSERT_TRUE (history().canUndo());
    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    EXPECT_FALSE (history().canUndo());
}

TEST_F (ShapeEditingTest, KeysTheWindowUsesAndKeysThatGoOnToTheHost)
{
    struct Case
    {
        int code;
        juce::ModifierKeys mods;
        std::optional<Command> command;
    };

    const Case cases[] = {
        { 'z', cmd, Command::undo },
        { 'Z', cmd, Command::undo },
        { 'z', cmd | shift, Command::redo },
        { 'y', cmd, Command::redo },
        { 'c', cmd, Command::copy },
        { 'v', cmd, Command::paste },
        { 'z', {}, std::nullopt },
        { 'c', {}, std::nullopt },
        { ' ', {}, std::nullopt },
        { 's', cmd, std::nullopt },
        { 'a', cmd, std::nullopt },
        { 'z', cmd | juce::ModifierKeys::altModifier, std::nullopt },
        { 'y', cmd | shift, std::nullopt },
        { 'v', cmd | shift, std::nullopt },
        { juce::KeyPress::deleteKey, {}, std::nullopt },
        { juce::KeyPress::leftKey, {}, std::nullopt },
        { juce::KeyPress::F1Key, {}, std::nullopt },
    };

    // Through the window's own key handling, as the windowing system
    // delivers keys: what the window does not use is reported unused, so the
    // host gets it.
    ignoreXErrorsOfWindowsWithoutAWindowManager();
    editor->addToDesktop (0);
    editor->grabKeyboardFocus();
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::KeyPress (c.code, c.mods, 0).getTextDescription());
        EXPECT_EQ (ShapeCommands::commandForKey (juce::KeyPress (c.code, c.mods, 0)), c.command);
        EXPECT_EQ (peer->handleKeyPress (juce::KeyPress (c.code, c.mods, 0)), c.command.has_value());
    }

    editor->removeFromDesktop();
}

TEST_F (ShapeEditingTest, CopyAndPasteBetweenLanesAndInstances)
{
    processor.setShape (1, makePresetShape (2));
    editor->selectLane (1);
    EXPECT_FALSE (commands().canPerform (Command::paste)); // the clipboard is empty

    EXPECT_TRUE (key ('c', cmd));
    EXPECT_EQ (clipboard, juce::String (toText (makePresetShape (2))));
    EXPECT_TRUE (commands().canPerform (Command::paste));

    editor->selectLane (0);
    EXPECT_TRUE (key ('v', cmd));
    EXPECT_EQ (text (0), toText (makePresetShape (2)));
    EXPECT_EQ (toText (envelope().getShape()), text (0));
    EXPECT_EQ (history().getNumUndoSteps(), 1);

    // Into a second instance, with its own history.
    SorvelAudioProcessor other;
    SorvelAudioProcessorEditor otherEditor (other);
    useTestClipboard (otherEditor);
    otherEditor.selectLane (2);
    EXPECT_TRUE (otherEditor.getShapeCommands().perform (Command::paste));
    EXPECT_EQ (toText (other.getShape (2)), toText (makePresetShape (2)));
    EXPECT_EQ (other.getShapeHistory().undo(), 2);
    EXPECT_EQ (toText (other.getShape (2)), toText (makePresetShape (0)));

    // White space around a shape, as text editors leave it, is no obstacle.
    clipboard = "  0,0,0;1000000,1000000,0\n";
    EXPECT_TRUE (commands().perform (Command::paste));
    EXPECT_EQ (text (0), "0,0,0;1000000,1000000,0");
}

TEST_F (ShapeEditingTest, ClipboardTextThatIsNoShapeIsRefusedVisiblyAndChangesNothing)
{
    processor.setShape (0, makePresetShape (8));
    editor->selectLane (0);
    commands().perform (Command::invert); // one step in the history

    juce::String megabyte;
    {
        juce::Random random (3);
        juce::MemoryOutputStream out;
        for (int i = 0; i < (1 << 20); ++i)
            out.writeByte ((char) (' ' + random.nextInt (95)));
        megabyte = out.toString();
    }

    const juce::String refused[] = {
        "",
        "   \n\t",
        "Hello, this is a note about the mix.",
        "0,1000000,0;1000000,1000000", // a damaged shape: a field missing
        "0,1000000,0",                 // one point
        "0,1000000,0;1000000,1000000,0;x",
        "nan,nan,nan;inf,inf,inf",
        "0,inf,0;1000000,-inf,0",
        "0,1e9999,0;1000000,1000000,0",
        megabyte,
    };

    const auto shape = text (0);
    const auto version = processor.shapeVersion.load();

    for (const auto& clip : refused)
    {
        SCOPED_TRACE (clip.substring (0, 40).toStdString());
        clipboard = clip;
        editor->getNotice().setVisible (false);

        EXPECT_FALSE (commands().canPerform (Command::paste));
        EXPECT_TRUE (key ('v', cmd));

        EXPECT_EQ (text (0), shape);
        EXPECT_EQ (processor.shapeVersion.load(), version);
        EXPECT_EQ (history().getNumUndoSteps(), 1);
        EXPECT_FALSE (history().canRedo());
        EXPECT_TRUE (editor->getNotice().isVisible());
        EXPECT_TRUE (editor->getNotice().getMessage().startsWith ("Not pasted"));
    }

    // The message sits over the envelope editor, fades and goes.
    auto& notice = editor->getNotice();
    EXPECT_TRUE (envelope().getBounds().contains (notice.getBounds()));
    bool takesClicks = true, childrenTakeClicks = true;
    notice.getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);
    pixels::pump (FadingNotice::holdMs + 200);
    EXPECT_LT (notice.getAlpha(), 1.0f);
    pixels::pump (FadingNotice::fadeMs + 200);
    EXPECT_FALSE (notice.isVisible());
}

TEST_F (ShapeEditingTest, TenMegabytesOnTheClipboardAreRefused)
{
    juce::String huge = juce::String::repeatedString ("0,1000000,0;", 10 * 1024 * 1024 / 12);
    clipboard = huge;
    const auto shape = text (0);

    EXPECT_FALSE (commands().canPerform (Command::paste));
    EXPECT_FALSE (commands().perform (Command::paste));

    EXPECT_EQ (text (0), shape);
    EXPECT_FALSE (history().canUndo());
}

TEST_F (ShapeEditingTest, ContextMenuOnEmptySpaceWithItsItemsGreyedWhereImpossible)
{
    int menus = 0;
    envelope().onContextMenu = [&menus] { ++menus; };
    processor.setShape (0, makePresetShape (4));
    editor->selectLane (0);

    // A right press on empty space opens it; on a point it drags the point as before.
    const auto empty = envelope().toScreen (0.8f, 0.2f);
    envelope().mouseDown (event (empty, empty, juce::ModifierKeys::rightButtonModifier));
    envelope().mouseUp (event (empty, empty));
    EXPECT_EQ (menus, 1);

    drag ({ 1.0f, 1.0f }, { 1.0f, 0.5f }, 4, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (processor.getShape (0).getPoint (1).y, 0.5f);

    // A left press on empty space opens nothing.
    envelope().mouseDown (event (empty, empty));
    envelope().mouseUp (event (empty, empty));
    EXPECT_EQ (menus, 1);

    struct Item
    {
        juce::String text;
        int id;
        bool enabled;
    };

    const auto items = [this] {
        std::vector<Item> found;
        const auto menu = ShapeToolsMenu::create (commands());
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (! it.getItem().isSeparator)
                found.push_back ({ it.getItem().text, it.getItem().itemID, it.getItem().isEnabled });
        return found;
    };

    const char* names[] = { "Undo", "Redo", "Copy", "Paste", "Invert", "Mirror", "Shift left", "Shift right", "Reset" };
    auto now = items();
    ASSERT_EQ (now.size(), std::size (names));

    for (size_t i = 0; i < now.size(); ++i)
    {
        EXPECT_EQ (now[i].text, names[i]);
        EXPECT_EQ (now[i].id, (int) i + 1);
    }

    // After the drag: something to undo, nothing to redo, no shape to paste.
    EXPECT_TRUE (now[0].enabled);
    EXPECT_FALSE (now[1].enabled);
    EXPECT_FALSE (now[3].enabled);
    for (size_t i : { 2, 4, 5, 6, 7, 8 })
        EXPECT_TRUE (now[i].enabled) << names[i];

    commands().perform (Command::undo);
    commands().perform (Command::copy);
    now = items();
    EXPECT_FALSE (now[0].enabled);
    EXPECT_TRUE (now[1].enabled);
    EXPECT_TRUE (now[3].enabled);
}
} // namespace

// Xlib's macros clash with the framework's names, so it comes last. Without
// a window manager the framework names atoms the server does not know, and
// Xlib's default handler would end the process on that error.
#include <X11/Xlib.h>

void ignoreXErrorsOfWindowsWithoutAWindowManager()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
