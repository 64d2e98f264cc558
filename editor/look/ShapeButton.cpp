/*
 * Draws an envelope shape as a thin curve on a button whose background shows only while it is
 * highlighted or pressed. makeCurve() depends on nothing but its arguments, so other drawings can
 * use the same thumbnail, and paintButton() builds the path anew at each repaint.
 */
#include "ShapeButton.h"

#include "ShapePath.h"
#include "SorvelPalette.h"

ShapeButton::ShapeButton (EnvelopeShape s)
    : juce::Button ("shape"), shape (std::move (s))
{
}

ShapeButton::~ShapeButton() = default;

juce::Path ShapeButton::makeCurve (const EnvelopeShape& s, juce::Rectangle<float> r)
{
    // The curve keeps 9 px free at the sides and 7 px above and below: bounds of 78 × 40 leave 60
    // × 26. Bounds smaller than the margins give a size of 0, not a negative one.
    const float ix = r.getX() + 9.0f;
    const float iy = r.getY() + 7.0f;
    const float iw = juce::jmax (0.0f, r.getWidth() - 18.0f);
    const float ih = juce::jmax (0.0f, r.getHeight() - 14.0f);

    // Segments of other kinds than curve are drawn as they sound, at the
    // resolution of the thumbnail; a shape of curves alone as 49 points.
    if (ShapePath::hasOtherKinds (s))
        return ShapePath::create (s, [=] (float x, float y) { return juce::Point<float> (ix + iw * x, iy + ih - y * ih); }, iw);

    juce::Path p;
    constexpr int segments = 48;
    for (int i = 0; i <= segments; ++i)
    {
        const float t = static_cast<float> (i) / static_cast<float> (segments);
        // Screen y grows downwards, so level 1 lands on iy and level 0 on iy + ih.
        const juce::Point<float> point (ix + iw * t, iy + ih - s.evaluate (t) * ih);
        if (i == 0)
            p.startNewSubPath (point);
        else
            p.lineTo (point);
    }
    return p;
}

void ShapeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat();

    if (down || highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.1f : 0.05f));
        g.fillRoundedRectangle (r, 4.0f);
    }

    const auto accent = juce::Colour (SorvelPalette::accent);
    g.setColour (down ? accent.brighter (0.5f) : highlighted ? accent : juce::Colour (SorvelPalette::shapeIdle));
    g.strokePath (makeCurve (shape, r),
                  juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
