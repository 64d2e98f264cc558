/*
 * Appends the saved shapes of a PresetBrowser to a context menu. addTo() adds the save item, then
 * walks the browser's list once, parsing each text into an envelope and entering it in three
 * sub-menus with a load, rename or delete action. makePicture() draws the curve attached to those
 * items.
 */
#include "UserShapesMenu.h"

#include "PresetBrowser.h"
#include "ShapeButton.h"
#include "ShapeMenuItem.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "SorvelPalette.h"

namespace UserShapesMenu
{
std::unique_ptr<juce::Drawable> makePicture (const EnvelopeShape& shape)
{
    // The preset buttons' curve, drawn large; the menu scales the picture
    // down to its item's height.
    auto picture = std::make_unique<juce::DrawablePath>();
    picture->setPath (ShapeButton::makeCurve (shape, { 0.0f, 0.0f, 78.0f, 40.0f }));
    // A DrawablePath is filled black by default, which would show the area under the open curve as
    // a solid patch.
    picture->setFill (juce::FillType (juce::Colours::transparentBlack));
    picture->setStrokeFill (juce::FillType (juce::Colour (SorvelPalette::accent)));
    picture->setStrokeType (juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return picture;
}

void addTo (juce::PopupMenu& menu, PresetBrowser& browser, int lane)
{
    menu.addSeparator();

    juce::PopupMenu::Item save ("Save shape...");
    save.itemID = firstItemId;
    save.action = [&browser, lane] { browser.saveShape (lane); };
    menu.addItem (std::move (save));

    juce::PopupMenu shapes, renames, deletions;
    // One counter runs through the three sub-menus, so ids stay unique: the first shape gets 5001,
    // 5002 and 5003, the second starts at 5004.
    int id = firstItemId + 1;

    // Each saved shape with its picture, in the three sub-menus.
    const auto addShape = [&id] (juce::PopupMenu& to, const UserShape& shape, const EnvelopeShape& parsed,
                                 std::function<void()> action) {
        juce::PopupMenu::Item item (shape.name);
        item.itemID = id++;
        item.image = makePicture (parsed);
        // The item holds its custom component by a reference-counted pointer, which deletes it.
        item.customComponent = new ShapeMenuItem (parsed, shape.name);
        item.action = std::move (action);
        to.addItem (std::move (item));
    };

    for (const auto& shape : browser.listShapes())
    {
        auto parsed = makeDefaultShape();

        // A text that cannot be parsed is left out of all three sub-menus; if none can be parsed,
        // the placeholder below appears.
        if (! fromText (parsed, shape.shapeText.toStdString()))
            continue;

        // The actions run after this function has returned, so shape is captured by copy; browser
        // is a reference and must outlive the open menu.
        addShape (shapes, shape, parsed, [&browser, lane, shape] { browser.loadShape (lane, shape); });
        addShape (renames, shape, parsed, [&browser, shape] { browser.renameShape (shape); });
        addShape (deletions, shape, parsed, [&browser, shape] { browser.deleteShape (shape); });
    }

    if (shapes.getNumItems() == 0)
    {
        // JUCE greys out a sub-menu without items, so this disabled line lets it open and explain
        // itself.
        shapes.addItem ("(no saved shapes yet)", false, false, nullptr);
        menu.addSubMenu ("Load shape", shapes);
        return;
    }

    menu.addSubMenu ("Load shape", shapes);
    menu.addSubMenu ("Rename shape", renames);
    menu.addSubMenu ("Delete shape", deletions);
}
} // namespace UserShapesMenu
