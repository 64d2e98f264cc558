#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopeShape.h"

// A preset button that draws its envelope shape as a small curve.
// The shape is fixed at construction; the owner reads it on click.
class ShapeButton : public juce::Button
{
public:
    explicit ShapeButton (EnvelopeShape shape);
    ~ShapeButton() override;

    const EnvelopeShape& getShape() const noexcept { return shape; }

    // The curve drawn for a button of the given bounds (no stroke): 49
    // points, or for a shape with segments of other kinds, the line of
    // ShapePath at the thumbnail's size.
    static juce::Path makeCurve (const EnvelopeShape& shape, juce::Rectangle<float> bounds);

protected:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const EnvelopeShape shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShapeButton)
};
