#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopeShape.h"

// A menu item that shows a saved shape large enough to recognise: its curve
// in a 64 × 28 picture, then its name. Clicking it chooses the item.
class ShapeMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    static constexpr int pictureWidth = 64, pictureHeight = 28, height = 34;

    ShapeMenuItem (const EnvelopeShape& shapeToShow, const juce::String& nameToShow);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics& g) override;

    // Where the curve is drawn, in the item's coordinates.
    juce::Rectangle<float> getPictureArea() const;

private:
    const EnvelopeShape shape;
    const juce::String name;
};
