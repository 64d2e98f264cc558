#include "UserShapesMenu.h"

#include "PresetBrowser.h"
#include "ShapeButton.h"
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

    juce::PopupMenu shapes;
    int id = firstItemId + 1;

    for (const auto& shape : browser.listShapes())
    {
        auto parsed = makeDefaultShape();

        if (! fromText (parsed, shape.shapeText.toStdString()))
            continue;

        juce::PopupMenu::Item item (shape.name);
        item.itemID = id++;
        item.image = makePicture (parsed);
        item.action = [&browser, lane, shape] { browser.loadShape (lane, shape); };
        shapes.addItem (std::move (item));
    }

    if (shapes.getNumItems() == 0)
        shapes.addItem ("(no saved shapes yet)", false, false, nullptr);

    menu.addSubMenu ("Load shape", shapes);
}
} // namespace UserShapesMenu
