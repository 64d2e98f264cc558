// The texts of the window's menus: shortcut hints in one style, and Init
// offered once in the preset menu.
#include <gtest/gtest.h>

#include <memory>

#include "FactoryPresets.h"
#include "ShapeToolsMenu.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"
#include "TestPaths.h"

namespace
{
TEST (MenuTexts, ShortcutHintsAreWrittenOneWay)
{
    // Ctrl is used here and not JUCE's command modifier, which is a separate key on macOS. The
    // expected texts are therefore the same on each platform, unlike the menu hints in the next
    // test.
    const auto ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
    // The key is given in lower case and has to come out as a capital.
    EXPECT_EQ (ShapeToolsMenu::shortcutText (juce::KeyPress ('z', ctrl, 0)), "Ctrl+Z");
    EXPECT_EQ (ShapeToolsMenu::shortcutText (juce::KeyPress ('z', ctrl | shift, 0)), "Ctrl+Shift+Z");
    EXPECT_EQ (ShapeToolsMenu::shortcutText (juce::KeyPress ('p')), "P");
    EXPECT_EQ (ShapeToolsMenu::shortcutText (juce::KeyPress ('[', juce::ModifierKeys::altModifier, 0)), "Alt+[");
    EXPECT_EQ (ShapeToolsMenu::shortcutText (juce::KeyPress (juce::KeyPress::deleteKey)), "Delete");
}

TEST (MenuTexts, TheShapeMenuShowsItsKeysAsCtrlPlusALetter)
{
    SorvelAudioProcessor processor;
    // Created after the processor it refers to, so it is destroyed first.
    auto editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
    juce::StringArray hints;

    const auto menu = ShapeToolsMenu::create (editor->getShapeCommands());

    // Without a second argument the iterator stays on the top level. Joining the hints into one
    // string pins their order and the absence of further ones as well as their wording.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().shortcutKeyDescription.isNotEmpty())
            hints.add (it.getItem().text + "=" + it.getItem().shortcutKeyDescription);

   #if JUCE_MAC
    EXPECT_EQ (hints.joinIntoString ("|"), "Undo=Cmd+Z|Redo=Cmd+Shift+Z|Copy=Cmd+C|Paste=Cmd+V");
   #else
    EXPECT_EQ (hints.joinIntoString ("|"), "Undo=Ctrl+Z|Redo=Ctrl+Shift+Z|Copy=Ctrl+C|Paste=Ctrl+V");
   #endif
}

TEST (MenuTexts, ThePresetMenuOffersInitOnceAsTheFirstFactoryPreset)
{
    // A folder name that does not exist yet keeps presets left by another run out of the menu.
    const auto root = juce::File (sorvel::test::outputFolder()).getChildFile ("menu-texts").getNonexistentChildFile ("library", "");
    ASSERT_TRUE (root.createDirectory());
    SorvelAudioProcessor processor;
    // The folders are set before the editor exists, and scan runs before createMenu, so the menu
    // is built from the empty library.
    processor.setLibraryFolders (LibraryFolders::under (root));
    auto editor = std::make_unique<SorvelAudioProcessorEditor> (processor);
    auto& browser = editor->getPresetBrowser();
    browser.scan();

    int inits = 0;
    // Points at an item owned by the menu below, which has to stay alive until the last check on
    // it.
    const juce::PopupMenu::Item* init = nullptr;
    const auto menu = browser.createMenu();
    juce::StringArray topLevel;

    // Passing true descends into submenus, so a second Init hidden in one would be counted. The
    // loop after it stays on the top level to record the order.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().text == "Init")
        {
            ++inits;
            init = &it.getItem();
        }

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            topLevel.add (it.getItem().text);

    EXPECT_EQ (inits, 1) << topLevel.joinIntoString ("|");
    // An ASSERT, because the following lines dereference the pointer.
    ASSERT_NE (init, nullptr);
    EXPECT_EQ (init->subMenu, nullptr);
    EXPECT_EQ (init->itemID, PresetBrowser::firstPresetId + FactoryPresets::initIndex());
    EXPECT_TRUE (init->isTicked); // a new instance's sound is Init
    EXPECT_EQ (topLevel[0], "Factory presets");
    EXPECT_EQ (topLevel[1], "Init");
    // An index out of range gives an empty string in a StringArray, so an empty menu fails these
    // checks without crashing.
    EXPECT_EQ (topLevel[topLevel.size() - 1], "Show folder");
    root.deleteRecursively();
}
} // namespace
