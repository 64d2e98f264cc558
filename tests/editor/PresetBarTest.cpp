// The preset bar against a real processor and a library in a folder of the
// test's own: real clicks and keys through the window's peer (the arrows,
// Left and Right, Enter, the dialogs of Save as... and Rename...), what a
// screen reader reads, and where the bar lies in the header.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "AtomicFile.h"
#include "FactoryPresets.h"
#include "PixelTestSupport.h"
#include "PresetFile.h"
#include "SafeFileName.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "UserShapeFile.h"
#include "UserShapesMenu.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"
#include "SorvelLookAndFeel.h"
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
        EXPECT_LE (b.getRight(), editor->getTriggerControls().button.getX() - 8); // the trigger button beside it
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
    for (int x = b.getRight() + 1; x < editor->getTriggerControls().button.getX(); ++x)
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

// Saved shapes are shown large enough to recognise, and are renamed and
// deleted from the same menu; Delete asks first.
TEST_F (PresetBarTest, SavedShapesAreRenamedAndDeletedFromTheMenu)
{
    const auto folder = processor.getLibraryFolders().userShapes;
    ASSERT_TRUE (UserShapeFile::write (folder, { "Ramp", juce::String (toText (makePresetShape (4))) }).wasOk());
    ASSERT_TRUE (UserShapeFile::write (folder, { "Gate", juce::String (toText (makePresetShape (6))) }).wasOk());

    const auto itemIn = [this] (const juce::String& subMenu, const juce::String& name) -> std::optional<juce::PopupMenu::Item> {
        juce::PopupMenu menu;
        UserShapesMenu::addTo (menu, browser(), editor->getCurrentLane());
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == subMenu && it.getItem().subMenu != nullptr)
                for (juce::PopupMenu::MenuItemIterator sub (*it.getItem().subMenu); sub.next();)
                    if (sub.getItem().text == name)
                        return sub.getItem();
        return std::nullopt;
    };

    // The picture: a curve at least 64 px wide in an item taller than the text's.
    const auto load = itemIn ("Load shape", "Ramp");
    ASSERT_TRUE (load.has_value());
    ASSERT_NE (load->customComponent, nullptr);
    int width = 0, height = 0;
    load->customComponent->getIdealSize (width, height);
    EXPECT_GE (height, 28);
    EXPECT_GE (width, 64 + 30);

    const auto rename = itemIn ("Rename shape", "Ramp");
    ASSERT_TRUE (rename.has_value() && rename->action != nullptr);
    rename->action();
    ASSERT_NE (browser().getOpenDialog(), nullptr);
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog()->getTextEditor ("name")->hasKeyboardFocus (false); }));
    EXPECT_EQ (browser().getOpenDialog()->getTextEditorContents ("name"), "Ramp");
    type ("Slow/ramp"); // mended to a name that stays in its folder
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_FALSE (UserShapeFile::fileFor (folder, "Ramp").exists());
    EXPECT_TRUE (UserShapeFile::fileFor (folder, "Slow-ramp").existsAsFile());
    EXPECT_TRUE (editor->getNotice().getMessage().startsWith ("Renamed the shape")) << editor->getNotice().getMessage();

    // Onto another shape's name: refused, both kept.
    itemIn ("Rename shape", "Gate")->action();
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() != nullptr
                                       && browser().getOpenDialog()->getTextEditor ("name")->hasKeyboardFocus (false); }));
    type ("Slow-ramp");
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_TRUE (editor->getNotice().getMessage().contains ("already exists")) << editor->getNotice().getMessage();
    EXPECT_EQ (UserShapeFile::list (folder).size(), 2u);

    // Delete asks first; Escape keeps the shape, Delete removes it.
    const auto doomed = itemIn ("Delete shape", "Gate");
    ASSERT_TRUE (doomed.has_value());
    doomed->action();
    EXPECT_EQ (browser().getOpenDialogMessage(), juce::String::fromUTF8 ("Delete the shape \xe2\x80\x9cGate\xe2\x80\x9d? This cannot be undone."));
    ASSERT_TRUE (press (Key::escapeKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_TRUE (UserShapeFile::fileFor (folder, "Gate").existsAsFile());

    itemIn ("Delete shape", "Gate")->action();
    ASSERT_NE (browser().getOpenDialog(), nullptr);
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_FALSE (UserShapeFile::fileFor (folder, "Gate").exists());
    EXPECT_EQ (editor->getNotice().getMessage(), juce::String::fromUTF8 ("Deleted the shape \xe2\x80\x9cGate\xe2\x80\x9d."));

    // A shape deleted elsewhere since the menu was made is told, not a failure.
    const auto gone = itemIn ("Delete shape", "Slow-ramp");
    ASSERT_TRUE (gone.has_value());
    ASSERT_TRUE (UserShapeFile::fileFor (folder, "Slow-ramp").deleteFile());
    gone->action();
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_TRUE (editor->getNotice().getMessage().contains ("is no longer there")) << editor->getNotice().getMessage();
}

namespace
{
// A user preset file of the table below: its category ("" at the top of the
// user folder) and name.
struct Placed
{
    const char* category;
    const char* name;
};

struct SameNameCase
{
    const char* label;
    std::vector<Placed> files;
    size_t loaded; // which of them the sound is loaded from
};

void PrintTo (const SameNameCase& c, std::ostream* os)
{
    *os << c.label;
}

// One file's bytes, as a checksum (64-bit FNV-1a) in hexadecimal.
juce::String checksumOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    juce::uint64 hash = 14695981039346656037ull;
    for (size_t i = 0; i < bytes.getSize(); ++i)
        hash = (hash ^ (juce::uint8) bytes[i]) * 1099511628211ull;
    return juce::String::toHexString ((juce::int64) hash);
}

class SameNamePresets : public PresetBarTest,
                        public ::testing::WithParamInterface<SameNameCase>
{
protected:
    static float mixOf (size_t file) { return 10.0f + 7.0f * (float) file; }

    const Placed& loadedFile() const { return GetParam().files[GetParam().loaded]; }
    PresetIdentity identityOf (const Placed& p) const { return PresetIdentity::user (p.name, p.category); }
    juce::File fileOf (const Placed& p) const { return userFolder().getChildFile (identityOf (p).path); }
    juce::String describedLoaded() const { return PresetIdentity::describe (loadedFile().name, loadedFile().category); }

    // Every file under the user folder, by its path there, with its checksum.
    std::map<juce::String, juce::String> checksums() const
    {
        std::map<juce::String, juce::String> sums;
        for (const auto& item : juce::RangedDirectoryIterator (userFolder(), true, "*", juce::File::findFiles))
            sums[item.getFile().getRelativePathFrom (userFolder())] = checksumOf (item.getFile());
        return sums;
    }

    // The table's files, each its own sound, written afresh; then the sound
    // loaded from the menu's entry of the file the case loads.
    void writeFilesAndLoad()
    {
        userFolder().deleteRecursively();
        for (size_t i = 0; i < GetParam().files.size(); ++i)
        {
            const auto& p = GetParam().files[i];
            setPlain ("mix", mixOf (i));
            ASSERT_TRUE (browser().getLibrary().save (p.name, p.category, processor.getStateForPreset (p.name)).wasOk());
        }
        browser().perform (PresetBrowser::initId);
        browser().scan();
        const auto index = browser().getLibrary().indexOf (identityOf (loadedFile()), loadedFile().name);
        ASSERT_GE (index, FactoryPresets::count());
        browser().perform (PresetBrowser::firstPresetId + index);
        ASSERT_EQ (processor.getPresetIdentity(), identityOf (loadedFile()));
        ASSERT_EQ (processor.getPresetName(), loadedFile().name);
        ASSERT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("mix")->load(), mixOf (GetParam().loaded));
        ASSERT_FALSE (processor.isSoundChanged());
    }

    // The files whose checksums differ between two listings (also those
    // that came or went).
    static juce::StringArray changedBetween (const std::map<juce::String, juce::String>& before,
                                             const std::map<juce::String, juce::String>& after)
    {
        juce::StringArray changed;
        for (const auto& [path, sum] : before)
            if (auto found = after.find (path); found == after.end() || found->second != sum)
                changed.add (path);
        for (const auto& [path, sum] : after)
            if (before.count (path) == 0)
                changed.add (path);
        changed.sort (false);
        return changed;
    }

    // The menu's ticked presets, by item id.
    std::vector<int> tickedItems()
    {
        browser().scan();
        std::vector<int> ticked;
        std::function<void (const juce::PopupMenu&)> collect = [&] (const juce::PopupMenu& m) {
            for (juce::PopupMenu::MenuItemIterator it (m); it.next();)
            {
                if (it.getItem().subMenu != nullptr)
                    collect (*it.getItem().subMenu);
                else if (it.getItem().isTicked)
                    ticked.push_back (it.getItem().itemID);
            }
        };
        collect (browser().createMenu());
        return ticked;
    }

    bool isEnabledInMenu (int id)
    {
        browser().scan();
        const auto menu = browser().createMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        return false;
    }

    // Answers the dialog now open with Enter, after setting its fields.
    void answer (const std::vector<std::pair<const char*, juce::String>>& fields)
    {
        auto* dialog = browser().getOpenDialog();
        ASSERT_NE (dialog, nullptr);
        for (const auto& [id, text] : fields)
        {
            ASSERT_NE (dialog->getTextEditor (id), nullptr) << id;
            dialog->getTextEditor (id)->setText (text, false);
        }
        ASSERT_TRUE (press (Key::returnKey));
        ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() != dialog; }));
    }
};
} // namespace

// Presets of one name in two and three categories, and user presets named
// like factory ones: the menu ticks the file the sound came from, and Save,
// Save as..., Rename..., Delete... and the arrows act on that file and from
// its place, no other (the other files' checksums stay as they were).
TEST_P (SameNamePresets, TheMenuActsOnTheFileTheSoundCameFrom)
{
    const auto others = [&] (const std::map<juce::String, juce::String>& sums) {
        auto rest = sums;
        rest.erase (identityOf (loadedFile()).path);
        return rest;
    };

    {
        SCOPED_TRACE ("load and tick");
        writeFilesAndLoad();
        const auto index = browser().currentIndex();
        EXPECT_EQ (browser().getLibrary().entries()[(size_t) index].file, fileOf (loadedFile()));
        EXPECT_EQ (tickedItems(), std::vector<int> { PresetBrowser::firstPresetId + index });
        EXPECT_TRUE (isEnabledInMenu (PresetBrowser::renameId));
        EXPECT_TRUE (isEnabledInMenu (PresetBrowser::deleteId));
    }

    {
        SCOPED_TRACE ("Save");
        writeFilesAndLoad();
        const auto before = checksums();
        setPlain ("mix", 77.0f);
        browser().perform (PresetBrowser::saveId);
        EXPECT_EQ (browser().getOpenDialog(), nullptr) << "a user preset is saved over itself, unasked";
        EXPECT_EQ (changedBetween (before, checksums()), juce::StringArray { identityOf (loadedFile()).path });
        SorvelAudioProcessor reader;
        const auto read = PresetFile::read (fileOf (loadedFile()));
        ASSERT_TRUE (read.ok) << read.error;
        reader.setStateInformation (read.state.getData(), (int) read.state.getSize());
        EXPECT_FLOAT_EQ (reader.valueTreeState.getRawParameterValue ("mix")->load(), 77.0f);
        EXPECT_FALSE (processor.isSoundChanged());
        EXPECT_EQ (processor.getPresetIdentity(), identityOf (loadedFile()));
        EXPECT_EQ (editor->getNotice().getMessage(), juce::String::fromUTF8 ("Saved \xe2\x80\x9c") + describedLoaded() + juce::String::fromUTF8 ("\xe2\x80\x9d."));
    }

    {
        SCOPED_TRACE ("Save as... into another category, then Save");
        writeFilesAndLoad();
        const auto before = checksums();
        setPlain ("mix", 55.0f);
        browser().perform (PresetBrowser::saveAsId);
        ASSERT_NE (browser().getOpenDialog(), nullptr);
        EXPECT_EQ (browser().getOpenDialog()->getTextEditor ("name")->getText(), loadedFile().name);
        EXPECT_EQ (browser().getOpenDialog()->getTextEditor ("category")->getText(), loadedFile().category);
        answer ({ { "category", "Elsewhere" } });
        const Placed copy { "Elsewhere", loadedFile().name };
        EXPECT_EQ (changedBetween (before, checksums()), juce::StringArray { identityOf (copy).path });
        EXPECT_EQ (processor.getPresetIdentity(), identityOf (copy));
        const auto index = browser().getLibrary().indexOf (identityOf (copy), copy.name);
        EXPECT_EQ (tickedItems(), std::vector<int> { PresetBrowser::firstPresetId + index });

        const auto afterCopy = checksums();
        setPlain ("mix", 66.0f);
        browser().perform (PresetBrowser::saveId);
        EXPECT_EQ (changedBetween (afterCopy, checksums()), juce::StringArray { identityOf (copy).path });
    }

    {
        SCOPED_TRACE ("Rename...");
        writeFilesAndLoad();
        const auto before = checksums();
        const auto state = PresetFile::read (fileOf (loadedFile())).state;
        browser().perform (PresetBrowser::renameId);
        ASSERT_NE (browser().getOpenDialog(), nullptr);
        EXPECT_EQ (browser().getOpenDialogMessage(),
                   juce::String::fromUTF8 ("A new name for \xe2\x80\x9c") + describedLoaded() + juce::String::fromUTF8 ("\xe2\x80\x9d."));
        answer ({ { "name", "Renamed" } });
        const Placed renamed { loadedFile().category, "Renamed" };
        EXPECT_FALSE (fileOf (loadedFile()).exists());
        EXPECT_EQ (PresetFile::read (fileOf (renamed)).state, state);
        auto expected = others (before);
        expected[identityOf (renamed).path] = checksumOf (fileOf (renamed));
        EXPECT_EQ (checksums(), expected);
        EXPECT_EQ (processor.getPresetIdentity(), identityOf (renamed));
        EXPECT_EQ (processor.getPresetName(), "Renamed");
    }

    {
        SCOPED_TRACE ("Delete...");
        writeFilesAndLoad();
        const auto before = checksums();
        browser().perform (PresetBrowser::deleteId);
        ASSERT_NE (browser().getOpenDialog(), nullptr);
        EXPECT_EQ (browser().getOpenDialogMessage(),
                   juce::String::fromUTF8 ("Delete \xe2\x80\x9c") + describedLoaded() + juce::String::fromUTF8 ("\xe2\x80\x9d? This cannot be undone."));
        answer ({});
        EXPECT_FALSE (fileOf (loadedFile()).exists());
        EXPECT_EQ (checksums(), others (before));

        // Gone: a plain Save asks for a name and brings back nothing unasked.
        browser().perform (PresetBrowser::saveId);
        ASSERT_NE (browser().getOpenDialog(), nullptr);
        EXPECT_TRUE (browser().getOpenDialogMessage().contains ("no longer there"));
        ASSERT_TRUE (press (Key::escapeKey));
        ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
        EXPECT_EQ (checksums(), others (before));
    }

    {
        SCOPED_TRACE ("the arrows");
        writeFilesAndLoad();
        const auto before = checksums();
        const auto index = browser().currentIndex();
        const auto& entries = browser().getLibrary().entries();
        const auto count = (int) entries.size();
        const auto after = entries[(size_t) ((index + 1) % count)].identity();
        const auto previous = entries[(size_t) (index - 1)].identity();

        clickOn (bar().getNextButton());
        EXPECT_EQ (processor.getPresetIdentity(), after);
        clickOn (bar().getPreviousButton());
        EXPECT_EQ (processor.getPresetIdentity(), identityOf (loadedFile()));
        clickOn (bar().getPreviousButton());
        EXPECT_EQ (processor.getPresetIdentity(), previous);
        EXPECT_EQ (checksums(), before);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Table, SameNamePresets,
    ::testing::Values (
        SameNameCase { "two_categories_the_second_loaded", { { "Bass", "Pump" }, { "Lead", "Pump" } }, 1 },
        SameNameCase { "two_categories_the_first_loaded", { { "Bass", "Pump" }, { "Lead", "Pump" } }, 0 },
        SameNameCase { "three_places_the_deepest_loaded", { { "", "Pump" }, { "Bass", "Pump" }, { "Lead/Sub", "Pump" } }, 2 },
        SameNameCase { "three_places_the_top_loaded", { { "", "Pump" }, { "Bass", "Pump" }, { "Lead/Sub", "Pump" } }, 0 },
        SameNameCase { "named_init_at_the_top", { { "", "Init" }, { "Mine", "Init" } }, 0 },
        SameNameCase { "named_init_in_a_category", { { "", "Init" }, { "Mine", "Init" } }, 1 },
        // The factory's own category and name.
        SameNameCase { "named_like_a_factory_preset_in_its_category", { { "Gate", "Gate Trance 1 bar" }, { "", "Gate Trance 1 bar" } }, 0 }),
    [] (const auto& info) { return std::string (info.param.label); });

// A name too long for a file (in bytes of UTF-8, whatever the script) is
// shortened to fit, and the dialog shows the shortened name before anything
// is saved; Save as... and Rename... alike. (The scripts are ones the test
// machine's fonts draw: Georgian letters and a note sign take three bytes
// each, as CJK does; the library's own tests cover CJK and emoji.)
TEST_F (PresetBarTest, ALongNameIsShortenedToFitAndShownBeforeItIsUsed)
{
    const juce::String scripts[] = { juce::String::fromUTF8 ("\xe1\x83\x90\xe1\x83\x91"), juce::String::fromUTF8 ("\xe2\x99\xab"),
                                     juce::String::fromUTF8 ("Str\xc3\xa4\xc3\x9f" "e ") };

    for (const auto& unit : scripts)
    {
        SCOPED_TRACE (unit);
        userFolder().deleteRecursively();
        const auto typed = juce::String::repeatedString (unit, 120);
        const auto shortened = SafeFileName::mend (typed);
        ASSERT_LT (shortened.length(), typed.length());

        browser().perform (PresetBrowser::saveAsId);
        ASSERT_NE (browser().getOpenDialog(), nullptr);
        browser().getOpenDialog()->getTextEditor ("name")->setText (typed, false);
        ASSERT_TRUE (press (Key::returnKey));
        ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialogMessage().contains ("shortened"); }));
        EXPECT_EQ (browser().getOpenDialog()->getTextEditor ("name")->getText(), shortened);
        EXPECT_FALSE (userFolder().exists()) << "nothing is saved before the shortened name is seen";

        ASSERT_TRUE (press (Key::returnKey));
        ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
        const auto saved = userFolder().getChildFile (shortened + ".vstpreset");
        EXPECT_TRUE (saved.existsAsFile());
        EXPECT_EQ (processor.getPresetIdentity(), PresetIdentity::user (shortened, {}));

        // Renamed to another long name: shown shortened, then renamed.
        const auto other = juce::String::repeatedString ("x" + unit, 120);
        browser().perform (PresetBrowser::renameId);
        ASSERT_NE (browser().getOpenDialog(), nullptr);
        browser().getOpenDialog()->getTextEditor ("name")->setText (other, false);
        ASSERT_TRUE (press (Key::returnKey));
        ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialogMessage().contains ("shortened"); }));
        ASSERT_TRUE (saved.existsAsFile());
        ASSERT_TRUE (press (Key::returnKey));
        ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
        EXPECT_FALSE (saved.existsAsFile());
        EXPECT_TRUE (userFolder().getChildFile (SafeFileName::mend (other) + ".vstpreset").existsAsFile());
        EXPECT_EQ (processor.getPresetName(), SafeFileName::mend (other));
    }
}

// A preset that switches the shown lane off and another on shows the first
// lane that is on (Volume, Low Pass, High Pass), whether it is loaded from the
// menu, with an arrow or brought back by an undo or a redo; a shown lane
// that is on, or a sound with every lane off, leaves the lane as it was.
TEST_F (PresetBarTest, ALoadedPresetShowsALaneThatIsOn)
{
    const auto entryOf = [this] (const juce::String& name) {
        browser().scan();
        const auto& entries = browser().getLibrary().entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name)
                return PresetBrowser::firstPresetId + (int) i;
        ADD_FAILURE() << name;
        return 0;
    };

    for (auto* id : { "volOn", "lpOn", "hpOn" })
        setPlain (id, 0.0f);
    ASSERT_TRUE (browser().getLibrary().save ("All off", "", processor.getStateForPreset ("All off")).wasOk());

    struct Case
    {
        int shown;
        const char* preset;
        int expected;
    };
    const Case cases[] = {
        { 0, "Low Pass Rise 1 bar", 1 }, { 1, "Pump 1/4", 0 },           { 0, "High Pass Rise 4 bars", 2 },
        { 2, "Band Rise 2 bars", 2 },    { 0, "Band Rise 2 bars", 1 },   { 1, "Low Pass Rise 1 bar", 1 },
        { 2, "All off", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preset);
        editor->selectLane (c.shown);
        browser().perform (entryOf (c.preset));
        ASSERT_EQ (processor.getPresetName(), c.preset);
        EXPECT_EQ (editor->getCurrentLane(), c.expected);
        EXPECT_EQ (editor->getEnvelopeEditor().getLane(), c.expected);
    }

    // The arrow from "Low Pass Rise 1 bar" to the next filter sound, and the
    // load taken back and brought again with the keys.
    browser().perform (entryOf ("Pump 1/4"));
    browser().perform (entryOf ("Low Pass Rise 1 bar"));
    ASSERT_EQ (editor->getCurrentLane(), 1);
    editor->grabKeyboardFocus();
    ASSERT_TRUE (press ('z', juce::ModifierKeys::commandModifier));
    EXPECT_EQ (processor.getPresetName(), "Pump 1/4");
    EXPECT_EQ (editor->getCurrentLane(), 0);
    ASSERT_TRUE (press ('z', juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (processor.getPresetName(), "Low Pass Rise 1 bar");
    EXPECT_EQ (editor->getCurrentLane(), 1);

    editor->selectLane (0);
    clickOn (bar().getNextButton());
    EXPECT_EQ (processor.getPresetName(), "Low Pass Fall 2 bars");
    EXPECT_EQ (editor->getCurrentLane(), 1);
}

// Export... offers the user preset folder, or the home folder while there
// is none, and writes the preset where the user chose.
TEST_F (PresetBarTest, ExportStartsInTheUserPresetFolder)
{
    juce::File offered, target = root.getChildFile ("elsewhere/Exported.vstpreset");
    browser().setFileChooser ([&] (bool forSaving, const juce::File& suggestion, std::function<void (const juce::File&)> chosen) {
        EXPECT_TRUE (forSaving);
        offered = suggestion;
        chosen (target);
    });
    ASSERT_TRUE (target.getParentDirectory().createDirectory());

    ASSERT_FALSE (userFolder().exists());
    browser().perform (PresetBrowser::exportId);
    EXPECT_EQ (offered, juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Init.vstpreset"));
    EXPECT_TRUE (target.existsAsFile());

    ASSERT_TRUE (userFolder().createDirectory());
    browser().perform (PresetBrowser::exportId);
    EXPECT_EQ (offered, userFolder().getChildFile ("Init.vstpreset"));
}

// Loading "Lead › Pump" after "Bass › Pump" and undoing it brings back the
// Bass sound and its place: Save then writes the Bass file and leaves the
// Lead file as it was.
TEST_F (PresetBarTest, AnUndoneLoadGivesBackWhichFileTheSoundCameFrom)
{
    setPlain ("mix", 30.0f);
    ASSERT_TRUE (browser().getLibrary().save ("Pump", "Bass", processor.getStateForPreset ("Pump")).wasOk());
    setPlain ("mix", 70.0f);
    ASSERT_TRUE (browser().getLibrary().save ("Pump", "Lead", processor.getStateForPreset ("Pump")).wasOk());
    const auto bassFile = userFolder().getChildFile ("Bass/Pump.vstpreset");
    const auto leadFile = userFolder().getChildFile ("Lead/Pump.vstpreset");
    ASSERT_TRUE (bassFile.existsAsFile() && leadFile.existsAsFile());

    const auto menuIdOf = [this] (const juce::File& file) {
        browser().scan();
        const auto& entries = browser().getLibrary().entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].file == file)
                return PresetBrowser::firstPresetId + (int) i;
        ADD_FAILURE() << file.getFullPathName();
        return 0;
    };
    browser().perform (menuIdOf (bassFile));
    browser().perform (menuIdOf (leadFile));
    ASSERT_EQ (processor.getPresetIdentity(), PresetIdentity::user ("Pump", "Lead"));

    ASSERT_EQ (processor.getShapeHistory().undo(), ShapeHistory::everyLane);
    EXPECT_EQ (processor.getPresetIdentity(), PresetIdentity::user ("Pump", "Bass"));
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("mix")->load(), 30.0f);
    EXPECT_FALSE (processor.isSoundChanged());

    const auto leadBefore = leadFile.loadFileAsString();
    setPlain ("smooth", 9.0f);
    browser().perform (PresetBrowser::saveId);
    EXPECT_EQ (leadFile.loadFileAsString(), leadBefore);
    SorvelAudioProcessor reader;
    const auto read = PresetFile::read (bassFile);
    ASSERT_TRUE (read.ok);
    reader.setStateInformation (read.state.getData(), (int) read.state.getSize());
    EXPECT_NEAR (reader.valueTreeState.getRawParameterValue ("smooth")->load(), 9.0f, 1.0e-4f);
}

namespace
{
const juce::String openQuote = juce::String::fromUTF8 ("\xe2\x80\x9c"), closeQuote = juce::String::fromUTF8 ("\xe2\x80\x9d");
} // namespace

// The dialogs: framed buttons with the answer as the default (Enter), Delete
// marked as destructive; Save as... offers the categories there are, shows a
// name mended for the file system before saving it, and after a failed save
// asks again with what was typed.
TEST_F (PresetBarTest, DialogsMarkTheirChoicesAndKeepWhatWasTyped)
{
    using LF = SorvelLookAndFeel;
    ASSERT_TRUE (browser().getLibrary().save ("Wide", "Pads", processor.getStateForPreset ("Wide")).wasOk());
    ASSERT_TRUE (browser().getLibrary().save ("Thin", "Leads", processor.getStateForPreset ("Thin")).wasOk());

    browser().perform (PresetBrowser::saveAsId);
    auto* dialog = browser().getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    ASSERT_EQ (dialog->getNumButtons(), 2);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "Save");
    EXPECT_EQ (LF::getDialogButton (*dialog->getButton (0)), LF::defaultChoiceButton);
    EXPECT_EQ (LF::getDialogButton (*dialog->getButton (1)), LF::framedButton);

    // The existing categories, one of which fills the field.
    auto* list = browser().getCategoryList();
    ASSERT_NE (list, nullptr);
    ASSERT_EQ (list->getNumItems(), 2);
    EXPECT_EQ (list->getItemText (0), "Leads");
    EXPECT_EQ (list->getItemText (1), "Pads");
    EXPECT_TRUE (list->isShowing());
    list->setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (dialog->getTextEditorContents ("category"), "Pads");

    // "AC/DC" is shown as "AC-DC" before it is saved.
    ASSERT_TRUE (waitFor ([&] { return dialog->getTextEditor ("name")->hasKeyboardFocus (false); }));
    type ("AC/DC");
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() != nullptr && browser().getOpenDialog() != dialog; }));
    dialog = browser().getOpenDialog();
    EXPECT_TRUE (browser().getOpenDialogMessage().contains (openQuote + "AC/DC" + closeQuote + " is saved as " + openQuote
                                                            + juce::String::fromUTF8 ("Pads \xe2\x80\xba AC-DC") + closeQuote))
        << browser().getOpenDialogMessage();
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "AC-DC");
    EXPECT_FALSE (userFolder().getChildFile ("Pads/AC-DC.vstpreset").exists());
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_TRUE (userFolder().getChildFile ("Pads/AC-DC.vstpreset").existsAsFile());

    // A save that fails asks again with the name and category as typed.
    ASSERT_TRUE (userFolder().getChildFile ("Blocked").replaceWithText ("a file where the category's folder would be"));
    browser().perform (PresetBrowser::saveAsId);
    dialog = browser().getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->getTextEditor ("name")->setText ("Kept", false);
    dialog->getTextEditor ("category")->setText ("Blocked", false);
    ASSERT_TRUE (press (Key::returnKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() != nullptr && browser().getOpenDialog() != dialog; }));
    dialog = browser().getOpenDialog();
    EXPECT_TRUE (browser().getOpenDialogMessage().startsWith ("Could not save " + openQuote)) << browser().getOpenDialogMessage();
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "Kept");
    EXPECT_EQ (dialog->getTextEditorContents ("category"), "Blocked");
    EXPECT_TRUE (editor->getNotice().getMessage().startsWith ("Could not save")) << editor->getNotice().getMessage();
    ASSERT_TRUE (press (Key::escapeKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));

    // Delete is the destructive choice.
    browser().scan();
    browser().perform (PresetBrowser::firstPresetId + browser().getLibrary().indexOf (PresetIdentity::user ("AC-DC", "Pads"), "AC-DC"));
    ASSERT_EQ (processor.getPresetIdentity(), PresetIdentity::user ("AC-DC", "Pads"));
    browser().perform (PresetBrowser::deleteId);
    dialog = browser().getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getButton (0)->getButtonText(), "Delete");
    EXPECT_EQ (LF::getDialogButton (*dialog->getButton (0)), LF::destructiveButton);
    ASSERT_TRUE (press (Key::escapeKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
    EXPECT_TRUE (userFolder().getChildFile ("Pads/AC-DC.vstpreset").existsAsFile());
}

// A name with a character no installed font can draw is refused with the
// reason, and the dialog asks again with what was typed.
TEST_F (PresetBarTest, ANameNoFontCanShowIsRefusedWithItsReason)
{
    // Typed or pasted, a character no installed font has never reaches the
    // field (it would show as an empty box); the reason names it, and the
    // rest of what was typed stays.
    browser().perform (PresetBrowser::saveAsId);
    auto* dialog = browser().getOpenDialog();
    ASSERT_NE (dialog, nullptr);
    auto* field = dialog->getTextEditor ("name");
    field->setText ({}, false);
    field->insertTextAtCaret (juce::String::fromUTF8 ("Pump \xf4\x8f\xbf\xbd 2"));
    EXPECT_EQ (field->getText(), "Pump  2");
    EXPECT_TRUE (editor->getNotice().getMessage().contains ("U+10FFFD")) << editor->getNotice().getMessage();
    EXPECT_EQ (browser().getOpenDialog(), dialog);
    EXPECT_FALSE (userFolder().exists() && userFolder().getNumberOfChildFiles (juce::File::findFiles, "*.vstpreset") > 0);
    ASSERT_TRUE (press (Key::escapeKey));
    ASSERT_TRUE (waitFor ([&] { return browser().getOpenDialog() == nullptr; }));
}

// Import... loads the preset it imported and says where it went.
TEST_F (PresetBarTest, ImportLoadsThePresetAndSaysWhereItWent)
{
    setPlain ("mix", 37.0f);
    const auto outside = root.getChildFile ("elsewhere/Fresh.vstpreset");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory());
    ASSERT_TRUE (AtomicFile::write (outside, PresetFile::write (processor.getStateForPreset ("Fresh"), { "Fresh", "Found" })).wasOk());
    setPlain ("mix", 90.0f);

    browser().setFileChooser ([&] (bool, const juce::File&, std::function<void (const juce::File&)> chosen) { chosen (outside); });
    browser().perform (PresetBrowser::importId);

    const auto imported = userFolder().getChildFile ("Found/Fresh.vstpreset");
    ASSERT_TRUE (imported.existsAsFile());
    EXPECT_EQ (processor.getPresetIdentity(), PresetIdentity::user ("Fresh", "Found"));
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("mix")->load(), 37.0f);
    const auto told = editor->getNotice().getMessage();
    EXPECT_TRUE (told.startsWith ("Imported " + openQuote + "Fresh" + closeQuote + " into the user presets as " + openQuote
                                  + juce::String::fromUTF8 ("Found \xe2\x80\xba Fresh") + closeQuote))
        << told;
    EXPECT_TRUE (told.contains (imported.getFullPathName())) << told;
    EXPECT_TRUE (told.endsWith ("and loaded it.")) << told;

    // A second import of it is refused, and nothing is loaded.
    setPlain ("mix", 10.0f);
    browser().perform (PresetBrowser::importId);
    EXPECT_TRUE (editor->getNotice().getMessage().startsWith ("Could not import")) << editor->getNotice().getMessage();
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("mix")->load(), 10.0f);
}
