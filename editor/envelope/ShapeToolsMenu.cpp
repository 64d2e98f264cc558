/*
 * Builds the editor's context menu and carries out what is picked from it. create() lays out the
 * command items in groups, then the optional view switch and the caller's extra items; show()
 * opens that menu asynchronously and turns the chosen id back into a command or a flip of the
 * switch. The command's enum value doubles as the item id, so no lookup table links the two.
 */
#include "ShapeToolsMenu.h"

namespace ShapeToolsMenu
{
namespace
{
using Command = ShapeCommands::Command;

void addItem (juce::PopupMenu& menu, ShapeCommands& commands, Command command, const juce::String& text)
{
    juce::PopupMenu::Item item (text);
    // show() casts this id back to a Command. JUCE reports a dismissed menu as 0, so a command's
    // number must be positive, below ownItemsFirstId and different from viewSwitchId.
    item.itemID = (int) command;
    item.isEnabled = commands.canPerform (command);

    if (const auto key = ShapeCommands::keyForCommand (command); key.isValid())
        item.shortcutKeyDescription = shortcutText (key);

    menu.addItem (std::move (item));
}
} // namespace

juce::String shortcutText (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    juce::String text;

   #if JUCE_MAC
    if (mods.isCommandDown())
        text << "Cmd+";
    if (mods.isCtrlDown())
        text << "Ctrl+";
   #else
    // Off macOS JUCE's command modifier is the Ctrl modifier itself, so testing both here would
    // write "Ctrl+" twice.
    if (mods.isCtrlDown())
        text << "Ctrl+";
   #endif
    if (mods.isShiftDown())
        text << "Shift+";
    if (mods.isAltDown())
        text << "Alt+";

    const auto code = key.getKeyCode();

    if (code > ' ' && code < 127)
        return text + juce::String::charToString ((juce::juce_wchar) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code));

    // The key is rebuilt from its code alone, because the modifiers are already in text. Only the
    // first letter is raised: "page up" becomes "Page up".
    const auto name = juce::KeyPress (code).getTextDescription();
    return text + name.substring (0, 1).toUpperCase() + name.substring (1);
}

juce::PopupMenu create (ShapeCommands& commands, const ViewSwitch* viewSwitch, const MoreItems& more)
{
    juce::PopupMenu menu;
    addItem (menu, commands, Command::undo, "Undo");
    addItem (menu, commands, Command::redo, "Redo");
    menu.addSeparator();
    addItem (menu, commands, Command::copy, "Copy");
    addItem (menu, commands, Command::paste, "Paste");
    menu.addSeparator();
    addItem (menu, commands, Command::invert, "Invert");
    addItem (menu, commands, Command::mirror, "Mirror");
    addItem (menu, commands, Command::shiftLeft, "Shift left");
    addItem (menu, commands, Command::shiftRight, "Shift right");
    menu.addSeparator();
    addItem (menu, commands, Command::reset, "Reset");

    if (viewSwitch != nullptr)
    {
        menu.addSeparator();
        // The item carries just the id and the tick. Whoever shows the menu has to call flip for
        // viewSwitchId, as show() does.
        menu.addItem (viewSwitchId, viewSwitch->text, true, viewSwitch->on);
    }

    if (more != nullptr)
    {
        menu.addSeparator();
        more (menu);
    }

    return menu;
}

void show (ShapeCommands& commands, juce::Component& window, std::optional<ViewSwitch> viewSwitch,
           const MoreItems& more)
{
    // The window may be deleted while the menu is open; this pointer then reads as null and the
    // callback returns before touching commands, which must live as long as the window.
    const juce::Component::SafePointer<juce::Component> safeWindow (&window);
    // Copied out because viewSwitch is gone by the time the callback runs.
    auto flip = viewSwitch.has_value() ? viewSwitch->flip : nullptr;
    create (commands, viewSwitch.has_value() ? &*viewSwitch : nullptr, more)
        .showMenuAsync (juce::PopupMenu::Options().withParentComponent (&window).withMousePosition(),
                        [&commands, safeWindow, flip] (int chosen) {
                            // 0 means dismissed. Ids from 1000 up, such as 5000 for "Save
                            // shape...", have run their own action.
                            if (chosen <= 0 || chosen >= ownItemsFirstId || safeWindow == nullptr)
                                return;

                            if (chosen == viewSwitchId)
                            {
                                if (flip != nullptr)
                                    flip();
                            }
                            else
                            {
                                commands.perform ((Command) chosen);
                            }
                        });
}
} // namespace ShapeToolsMenu
