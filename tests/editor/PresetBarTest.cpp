// The preset bar against a real processor and a library in a folder of the
// test's own: real clicks and keys through the window's peer (the arrows,
// Left and Right, Enter, the dialogs of Save as... and Rename...), what a
// screen reader reads, and where the bar lies in the header.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FactoryPresets.h"
#include "PixelTestSupport.h"
#include "PresetFile.h"
#include "ShapePresets.h"
#include "UserShapeFile.h"
#include "UserShapesMenu.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"
#include "TestPaths.h"

// Defined in ShapeEditingTest.cpp.
void ignoreXErrorsOfWindowsWithoutAWindowManager();

namespace
{
using Key = juce::KeyPress;

class PresetBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ignoreXErrorsOfWindowsWithoutAWindowManager();
        root = juce::File (sorvel::test::outputFolder()).getChildFile ("preset-bar").getNonexistentChildFile ("library", "");
        ASSERT_TRUE (root.createDirectory());
        processor.setLibraryFolders (LibraryFolders::under (root));
        processor.prepareToPlay (48000.0, 512);

        editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
        editor->setVisible (true);
        host.setSize (editor->getWidth(), editor->getHeight());
        host.addAndMakeVisible (*editor);
        host.setVisible (true);
        host.addToDesktop (0);
        pixels::pump (30);
        ASSERT_NE (editor->getPeer(), nullptr);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        host.removeFromDesktop();
        editor.reset();
        root.deleteRecursively();
    }

    // A press and release of the left mouse button at `p` (in the window).
    void click (juce::Point<int> p)
    {
        auto* peer = editor->getPeer();
        const auto source = juce::MouseInputSource::InputSourceType::mouse;
        const auto at = p.toFloat();
        peer->handleMouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        peer->handleMouseEvent (source, at, {}, 1.0f, 0.0f, juce::Time::currentTimeMillis());
        pixels::pump (10);
    }

    void clickOn (juce::Component& c) { click (editor->getLocalPoint (&c, c.getLocalBounds().getCentre())); }

    bool press (int code, juce::ModifierKeys mods = {})
    {
        const auto used = editor->getPeer()->handleKeyPress (Key (code, mods, 0));
        pixels::pump (5);
        return used;
    }

    // Types text as the windowing system delivers typed characters.
    void type (const juce::String& text)
    {
        for (auto c : text)
            editor->getPeer()->handleKeyPress (Key (0, {}, c));
        pixels::pump (5);
    }

    static bool waitFor (const std::function<bool()>& done)
    {
        for (int waited = 0; ! done(); waited += 5)
        {
            if (waited > 3000)
                return false;
            pixels::pump (5);
        }
        return true;
    }

    PresetBar& bar() { return editor->getPresetBar(); }
    PresetBrowser& browser() { return editor->getPresetBrowser(); }
    juce::File userFolder() const { return processor.getLibraryFolders().userPresets; }

    void setPlain (const char* id, float plain)
    {
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // Whether the processor plays the factory preset's sound.
    bool playsFactory (int index)
    {
        SorvelAudioProcessor reference;
        const auto state = FactoryPresets::state (index);
        reference.setStateInformation (state.getData(), (int) state.getSize());
        return processor.getSound() == reference.getSound();
    }

    juce::File root;
    SorvelAudioProcessor processor;
    juce::Component host;
    std::unique_ptr<SorvelAudioProcessorEditor> editor;
};
} // namespace

// The bar takes the header's free middle: right of the title, left of the
// Smooth label, which stays where it was, at the default and the smallest
// size; a long name is shortened there rather than running over.
TEST_F (PresetBarTest, LiesInTheHeadersFreeMiddleAndMovesNothing)
{
    for (const auto width : { SorvelAudioProcessorEditor::defaultWidth, SorvelAudioProcessorEditor::minimumWidth })
    {
        SCOPED_TRACE (width);
        editor->setSize (width, SorvelAudioProcessorEditor::minimumHeight);
        const auto b = bar().getBounds();
        const auto label = editor->getSmoothKnob().label.getBounds();

        EXPECT_EQ (label, juce::Rectangle<int> (width - 232, 8, 60, 22)); // where the layout has always put it
        EXPECT_EQ (editor->getLoopSwitch().getBounds(), juce::Rectangle<int> (width - 82, 8, 72, 22));
        EXPECT_GE (b.getX(), (int) editor->getHeader().getTitleRight() + 8);
        EXPECT_LE (b.getRight(), label.getX() - 8);
        EXPECT_EQ (b.getY(), 7);
        EXPECT_EQ (b.getHeight(), 24);
        EXPECT_GE (b.getWidth(), 300);
    }

    // A name far wider than the bar: nothing of it is drawn past the bar.
    ASSERT_TRUE (processor.loadSound (FactoryPresets::state (0).getData(), FactoryPresets::state (0).getSize(),
                                      juce::String::repeatedString ("Very long name ", 20)).wasOk());
    setPlain ("mix", 10.0f);
    bar().refresh();
    const auto image = pixels::render (*editor);
    const auto b = bar().getBounds();
    const auto header = pixels::render (editor->getHeader());
    for (int x = b.getRight() + 1; x < editor->getSmoothKnob().label.getX(); ++x)
        for (int y = b.getY(); y < b.getBottom(); ++y)
            ASSERT_EQ (pixels::at (image, x, y), pixels::at (header, x, y)) << x << ", " << y;
}

// The arrows, clicked, step through the library in its order and wrap
// around; Left and Right do the same from the keyboard.
TEST_F (PresetBarTest, ArrowsAndArrowKeysStepThroughThePresets)
{
    const auto init = FactoryPresets::initIndex();
    const auto count = FactoryPresets::count();
    ASSERT_GE (count, 16);
    EXPECT_EQ (bar().getShownName(), "Init");

    clickOn (bar().getNextButton());
    const auto afterInit = (init + 1) % count;
    EXPECT_EQ (processor.getPresetName(), FactoryPresets::info (afterInit).name);
    EXPECT_TRUE (playsFactory (afterInit));
    ASSERT_TRUE (waitFor ([&] { return bar().getShownName() == FactoryPresets::info (afterInit).name; }));
    EXPECT_FALSE (bar().isShownChanged());

    clickOn (bar().getPreviousButton());
    EXPECT_EQ (processor.getPresetName(), "Init");
    EXPECT_TRUE (playsFactory (init));

    bar().grabKeyboardFocus();
    pixels::pump (5);
    ASSERT_TRUE (bar().hasKeyboardFocus (false));
    EXPECT_TRUE (press (Key::rightKey));
    EXPECT_EQ (processor.getPresetName(), FactoryPresets::info (afterInit).name);
    EXPECT_TRUE (press (Key::leftKey));
    EXPECT_EQ (processor.getPresetName(), "Init");

    // Round the whole list and back to where it started.
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (press (Key::leftKey));
    EXPECT_EQ (processor.getPresetName(), "Init");

    // Each step is one undo step of the shapes.
    EXPECT_EQ (processor.getShapeHistory().getUndoDescription().upToFirstOccurrenceOf (" ", false, false), "Load");
}

// Save as..., typed into its dialog, writes a user preset that the bar then
// shows unchanged; a second Save as... onto the same name asks first;
// Rename... renames the file. The names are typed with real keys.
TEST_F (PresetBarTest, SaveAsAndRenameThroughTheirDialogs)
{
    setPlain ("mix", 42.0f);
    ASSERT_TRUE (waitFor ([&] { return bar().isShownChanged(); }));

    browser().perform (PresetBrowser::saveAsId);
    auto* dialog = browser().getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_TRUE (waitFor ([&] { return dialog->getTextEditor ("name")->hasKeyboardFocus (false); }));
    type (juce::String::fromUTF8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e"));
    ASSERT_TRUE (press (Key::tabKey)); // on to the category, inside the dialog
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), dialog->getTextEditor ("category"));
    type ("Pumps");
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));

    const auto saved = userFolder().getChildFile ("Pumps").getChildFile (juce::String::fromUTF8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e.vstpreset"));
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (PresetFile::read (saved).ok);
    EXPECT_EQ (processor.getPresetName(), juce::String::fromUTF8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e"));
    ASSERT_TRUE (waitFor ([&] { return ! bar().isShownChanged(); }));

    // Onto the same name: asked first; Escape keeps the old file.
    setPlain ("mix", 12.0f);
    const auto before = saved.loadFileAsString();
    browser().perform (PresetBrowser::saveAsId);
    ASSERT_NE (browser().getOpenDialog(), nullptr);
    ASSERT_TRUE (press (Key::returnKey)); // the name offered is the current one
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() != nullptr && browser().getOpenDialog()->getTextEditor ("name") == nullptr; }));
    ASSERT_TRUE (press (Key::escapeKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_EQ (saved.loadFileAsString(), before);

    // Rename: select all and type the new name.
    browser().perform (PresetBrowser::renameId);
    ASSERT_NE (browser().getOpenDialog(), nullptr);
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog()->getTextEditor ("name")->hasKeyboardFocus (false); }));
    type ("Pump/../../Renamed");
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_FALSE (saved.existsAsFile());
    const auto renamed = processor.getPresetName();
    EXPECT_TRUE (userFolder().getChildFile ("Pumps").getChildFile (renamed + ".vstpreset").existsAsFile()) << renamed;
    EXPECT_FALSE (renamed.containsChar ('/'));
    EXPECT_TRUE (renamed.endsWith ("Renamed"));

    // The user preset is in the list, after the factory ones; the arrows reach it.
    browser().scan();
    const auto index = browser().currentIndex();
    ASSERT_GE (index, FactoryPresets::count());
    clickOn (bar().getNextButton());
    clickOn (bar().getPreviousButton());
    EXPECT_EQ (processor.getPresetName(), renamed);
}

// A click on the name, Enter on the focused bar and the screen reader's
// press each open the menu; the menu lists factory and user presets and the
// file actions; a preset chosen from it loads.
TEST_F (PresetBarTest, TheNameOpensTheMenuByClickKeyAndScreenReader)
{
    clickOn (bar());
    EXPECT_TRUE (waitFor ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));

    bar().grabKeyboardFocus();
    pixels::pump (5);
    EXPECT_TRUE (press (Key::returnKey));
    EXPECT_TRUE (waitFor ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    EXPECT_FALSE (press (Key::spaceKey)) << "Space goes on to the host";

    auto* handler = bar().getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_EQ (handler->getTitle(), "Preset: Init");
    ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_TRUE (waitFor ([] { return juce::PopupMenu::dismissAllActiveMenus(); }));
    pixels::pump (20);

    setPlain ("lpOn", 1.0f);
    ASSERT_TRUE (waitFor ([&] { return bar().isShownChanged(); }));
    EXPECT_EQ (handler->getTitle(), "Preset: Init, changed");

    // The menu's items: every preset, then the actions.
    browser().scan();
    const auto menu = browser().createMenu();
    juce::StringArray items;
    std::function<void (const juce::PopupMenu&)> collect = [&] (const juce::PopupMenu& m) {
        for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
        {
            if (it.getItem().subMenu != nullptr)
                collect (*it.getItem().subMenu);
            else if (it.getItem().itemID != 0)
                items.add (it.getItem().text);
        }
    };
    collect (menu);
    for (int i = 0; i < FactoryPresets::count(); ++i)
        EXPECT_TRUE (items.contains (FactoryPresets::info (i).name)) << FactoryPresets::info (i).name;
    for (auto* action : { "Save", "Save as...", "Rename...", "Delete...", "Import...", "Export...", "Show folder", "Init" })
        EXPECT_TRUE (items.contains (action)) << action;

    const auto target = (FactoryPresets::initIndex() + 3) % FactoryPresets::count();
    browser().perform (PresetBrowser::firstPresetId + target);
    EXPECT_TRUE (playsFactory (target));
    browser().perform (PresetBrowser::initId);
    EXPECT_TRUE (playsFactory (FactoryPresets::initIndex()));
}

// A user preset damaged after it was listed is refused with a notice; the
// sound and its name stay. Deleting asks first, and a factory preset can't be.
TEST_F (PresetBarTest, ADamagedPresetIsRefusedAndDeleteAsksFirst)
{
    setPlain ("mix", 33.0f);
    ASSERT_TRUE (browser().getLibrary().save ("Mine", "", processor.getStateForPreset ("Mine")).wasOk());
    browser().scan();
    const auto mine = browser().getLibrary().indexOf ("Mine");
    ASSERT_GE (mine, 0);

    const auto file = browser().getLibrary().entries()[(size_t) mine].file;
    ASSERT_TRUE (file.replaceWithText ("VST3 but not really"));
    const auto before = processor.getSound();
    browser().perform (PresetBrowser::firstPresetId + mine);
    EXPECT_TRUE (processor.getSound() == before);
    EXPECT_EQ (processor.getPresetName(), "Init");
    EXPECT_TRUE (editor->getNotice().getMessage().startsWith ("Could not load"));
    EXPECT_EQ (file.loadFileAsString(), "VST3 but not really");

    // Delete: only a user preset, and only after the question is answered.
    browser().perform (PresetBrowser::deleteId);
    EXPECT_EQ (browser().getOpenDialog(), nullptr);
    ASSERT_TRUE (browser().getLibrary().save ("Other", "", processor.getStateForPreset ("Other")).wasOk());
    browser().scan();
    browser().perform (PresetBrowser::firstPresetId + browser().getLibrary().indexOf ("Other"));
    ASSERT_EQ (processor.getPresetName(), "Other");
    browser().perform (PresetBrowser::deleteId);
    ASSERT_NE (browser().getOpenDialog(), nullptr);
    const auto other = userFolder().getChildFile ("Other.vstpreset");
    EXPECT_TRUE (other.existsAsFile());
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return ! other.existsAsFile(); }));
}

// The window opens at the instance's own size; the size chosen with the
// resize corner is what a new instance's window opens at.
TEST_F (PresetBarTest, TheWindowSizeIsKeptAndRemembered)
{
    EXPECT_EQ (editor->getWidth(), SorvelAudioProcessorEditor::defaultWidth);
    EXPECT_EQ (processor.getWindowSize(), juce::Rectangle<int> (980, 600));

    editor->setSize (1200, 700);
    EXPECT_EQ (processor.getWindowSize(), juce::Rectangle<int> (1200, 700));

    // Dragged with the corner (what it does at the end of a drag).
    editor->getConstrainer()->resizeStart();
    editor->setSize (1100, 650);
    editor->getConstrainer()->resizeEnd();

    // A new instance opens at the remembered size, clamped to the limits; a
    // restored instance at its own.
    SorvelAudioProcessor fresh;
    fresh.setLibraryFolders (processor.getLibraryFolders());
    {
        SorvelAudioProcessorEditor window (fresh);
        EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (1100, 650));
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    editor.reset();
    SorvelAudioProcessor reopened;
    reopened.setLibraryFolders (processor.getLibraryFolders());
    reopened.setStateInformation (state.getData(), (int) state.getSize());
    SorvelAudioProcessorEditor window (reopened);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (1100, 650));
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), SorvelAudioProcessorEditor::minimumWidth);
    EXPECT_EQ (window.getConstrainer()->getMaximumHeight(), SorvelAudioProcessorEditor::maximumHeight);
}

// Save shape... keeps the shown lane's shape under a typed name; Load shape
// lists it with a picture of its curve and loads it into the shown lane as
// one undo step.
TEST_F (PresetBarTest, UserShapesAreSavedAndLoadedIntoTheShownLane)
{
    processor.setShape (1, makePresetShape (5));
    editor->selectLane (1);
    browser().saveShape (1);
    ASSERT_NE (browser().getOpenDialog(), nullptr);
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog()->getTextEditor ("name")->hasKeyboardFocus (false); }));
    type ("Ramp down");
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    ASSERT_TRUE (UserShapeFile::fileFor (processor.getLibraryFolders().userShapes, "Ramp down").existsAsFile());

    editor->selectLane (2);
    juce::PopupMenu menu;
    UserShapesMenu::addTo (menu, browser(), editor->getCurrentLane());

    const juce::PopupMenu::Item* load = nullptr;
    juce::StringArray top;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        top.add (it.getItem().text);
        if (it.getItem().text == "Load shape")
            for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                if (sub.getItem().text == "Ramp down")
                    load = &sub.getItem();
    }
    EXPECT_TRUE (top.contains ("Save shape..."));
    ASSERT_NE (load, nullptr);
    EXPECT_NE (load->image, nullptr);
    ASSERT_TRUE (load->action != nullptr);

    const auto steps = processor.getShapeHistory().getNumUndoSteps();
    const auto before = processor.getShape (2);
    load->action();
    EXPECT_EQ (processor.getShape (2), makePresetShape (5));
    EXPECT_EQ (processor.getShape (1), makePresetShape (5));
    EXPECT_EQ (processor.getShapeHistory().getNumUndoSteps(), steps + 1);
    EXPECT_EQ (processor.getShapeHistory().undo(), 2);
    EXPECT_EQ (processor.getShape (2), before);
}
