/*
 * Draws one popup menu row with a shape's curve on the left and its name on the right.
 * getIdealSize() and paint() share the same margins and font, so a change to one layout must be
 * made in both or names will be squeezed.
 */
#include "ShapeMenuItem.h"

#include "ShapeButton.h"
#include "SorvelPalette.h"

namespace
{
constexpr int leftMargin = 22, gap = 10, rightMargin = 16;
}

ShapeMenuItem::ShapeMenuItem (const EnvelopeShape& shapeToShow, const juce::String& nameToShow)
    : shape (shapeToShow), name (nameToShow)
{
    // The row is custom drawn, so the title is what gives screen readers its name.
    setTitle (name);
}

void ShapeMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto font = getLookAndFeel().getPopupMenuFont();
    idealWidth = leftMargin + pictureWidth + gap + juce::roundToInt (juce::GlyphArrangement::getStringWidth (font, name)) + rightMargin;
    idealHeight = height;
}

juce::Rectangle<float> ShapeMenuItem::getPictureArea() const
{
    return { (float) leftMargin, (float) (getHeight() - pictureHeight) / 2.0f, (float) pictureWidth, (float) pictureHeight };
}

void ShapeMenuItem::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();

    if (isItemHighlighted())
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (getLocalBounds().reduced (1, 0));
    }

    // The preset buttons' curve without their inner margins, filling the picture.
    const auto picture = getPictureArea();
    g.setColour (juce::Colour (SorvelPalette::deepBackground).withAlpha (0.6f));
    g.fillRoundedRectangle (picture, 3.0f);
    g.setColour (juce::Colour (SorvelPalette::accent));
    // The area grows by 9 - 3 = 6 px at the sides and 7 - 3 = 4 px at top and bottom, which leaves
    // 3 px of margin.
    g.strokePath (ShapeButton::makeCurve (shape, picture.expanded (9.0f - 3.0f, 7.0f - 3.0f)),
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (findColour (isItemHighlighted() ? juce::PopupMenu::highlightedTextColourId : juce::PopupMenu::textColourId));
    g.setFont (lf.getPopupMenuFont());
    const auto textLeft = leftMargin + pictureWidth + gap;
    // The width is kept from going negative when the row is narrower than its margins and picture.
    g.drawFittedText (name, textLeft, 0, juce::jmax (0, getWidth() - textLeft - rightMargin), getHeight(),
                      juce::Justification::centredLeft, 1);
}
