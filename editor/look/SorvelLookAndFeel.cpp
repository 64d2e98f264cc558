/*
 * Paints buttons, toggles, sliders, knobs, the corner resizer and the focus ring in the colours of
 * SorvelPalette. Which look a button gets is read from properties that setStyle() and
 * setDialogButton() store on the component, so no button subclasses are needed. drawPanel() and
 * fillGlossy() are the shared building blocks for recessed wells and filled faces. Slider styles
 * without a drawing of their own here go on to JUCE's look-and-feel.
 */
#include "SorvelLookAndFeel.h"

namespace
{
using juce::Colour;
using juce::Rectangle;

Colour pal (juce::uint32 argb) noexcept { return Colour (argb); }

// Glow added to the bevelled parts of a slider while the pointer is over it
// or it is being dragged.
float glowFor (const juce::Slider& slider)
{
    // The argument false leaves child components out, so pointing at a slider's text box does not
    // light it up. The result is an amount for Colour::brighter(), where 0 changes nothing.
    return slider.isMouseOverOrDragging (false) ? 0.22f : 0.0f;
}
} // namespace

//==============================================================================
void drawPanel (juce::Graphics& g, Rectangle<float> r, float corner)
{
    // The rim is painted as a full rounded rectangle and the well on top of it, 1 px smaller on
    // each side, so what stays visible is a 1 px border.
    g.setGradientFill (juce::ColourGradient (pal (SorvelPalette::rimTop), r.getX(), r.getY(),
                                             pal (SorvelPalette::rimBottom), r.getX(), r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    const Rectangle<float> i (r.getX() + 1.0f, r.getY() + 1.0f,
                              juce::jmax (0.0f, r.getWidth() - 2.0f), juce::jmax (0.0f, r.getHeight() - 2.0f));
    g.setGradientFill (juce::ColourGradient (pal (SorvelPalette::wellTop), i.getX(), i.getY(),
                                             pal (SorvelPalette::wellBottom), i.getX(), i.getBottom(), false));
    // The radius shrinks with the inset, which keeps the border equally wide around the corners.
    g.fillRoundedRectangle (i, juce::jmax (0.0f, corner - 1.0f));
}

void fillGlossy (juce::Graphics& g, Rectangle<float> r, Colour c)
{
    // Fills a plain rectangle; callers that want rounded corners set a clip path first.
    g.setGradientFill (juce::ColourGradient (c.brighter (0.25f), r.getX(), r.getY(),
                                             c.darker (0.2f), r.getX(), r.getBottom(), false));
    g.fillRect (r);
}

void fillTitleGradient (juce::Graphics& g, Rectangle<float> r)
{
    const auto base = pal (SorvelPalette::surface);
    // The gradient ends at the right edge but 0.12 of the width lower, which tilts it slightly: at
    // 500 px wide it drops 60 px.
    g.setGradientFill (juce::ColourGradient (base.brighter (0.1f), r.getX(), r.getY(),
                                             base.darker (0.22f), r.getRight(), r.getY() + 0.12f * r.getWidth(),
                                             false));
    g.fillRect (r);
}

//==============================================================================
SorvelLookAndFeel::SorvelLookAndFeel()
{
    using namespace SorvelPalette;
    setColour (juce::TextButton::textColourOffId, pal (textDim));
    setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    setColour (juce::ToggleButton::textColourId, pal (textBright));
    // drawLinearSlider() looks this colour up through the slider for horizontal bars, so a single
    // slider can replace it with its own setColour().
    setColour (juce::Slider::trackColourId, pal (accent).withMultipliedBrightness (0.8f));
    setColour (juce::Slider::textBoxTextColourId, pal (textBright));
    // With no fill or outline of its own, the text box lets the drawing behind it show through, on
    // a bar slider the bar itself.
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::Label::textColourId, pal (textBright));
    setColour (juce::TextEditor::backgroundColourId, pal (deepBackground));
    setColour (juce::TextEditor::textColourId, pal (textBright));
    setColour (juce::TooltipWindow::backgroundColourId, pal (surface));
    setColour (juce::TooltipWindow::textColourId, pal (textBright));
    setColour (juce::TooltipWindow::outlineColourId, pal (outline));
}

SorvelLookAndFeel::~SorvelLookAndFeel() = default;

void SorvelLookAndFeel::setStyle (juce::Component& component, int value)
{
    // Storing a property does not repaint, so a component already on screen needs a repaint() to
    // show a new style.
    component.getProperties().set (styleProperty, value);
}

int SorvelLookAndFeel::getStyle (const juce::Component& component)
{
    // A component that was never given a style reads as 0.
    return static_cast<int> (component.getProperties().getWithDefault (styleProperty, 0));
}

void SorvelLookAndFeel::setDialogButton (juce::Component& button, DialogButton kind)
{
    button.getProperties().set (dialogButtonProperty, (int) kind);
}

SorvelLookAndFeel::DialogButton SorvelLookAndFeel::getDialogButton (const juce::Component& button)
{
    const auto kind = static_cast<int> (button.getProperties().getWithDefault (dialogButtonProperty, 0));
    // The comparison relies on the kinds being numbered in a row from framedButton to
    // destructiveButton. A missing or out-of-range number reads as notADialogButton.
    return kind >= framedButton && kind <= destructiveButton ? (DialogButton) kind : notADialogButton;
}

//==============================================================================
void SorvelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool highlighted, bool down)
{
    // The looks are tried in order: tab, dialog button, then the plain cell, each returning when
    // done. The colour JUCE passes in is ignored, so a button's own buttonColourId has no effect
    // here.
    const bool on = button.getToggleState();
    const auto b = button.getLocalBounds().toFloat();
    const auto accent = pal (SorvelPalette::accent);

    if (getStyle (button) == tabStyle)
    {
        if (! on)
        {
            if (highlighted)
            {
                g.setColour (juce::Colours::white.withAlpha (0.04f));
                g.fillRect (b);
            }
            return;
        }

        const Rectangle<float> underline (b.getX(), b.getBottom() - 2.0f, b.getWidth(), 2.0f);
        g.setColour (accent.withAlpha (0.25f));
        // The glow is 6 px high around the 2 px line. In a 30 px tab it spans 26 to 32, and the
        // part below 30 falls outside the button, which leaves a soft edge above the line.
        g.fillRect (underline.expanded (0.0f, 2.0f));
        g.setColour (accent.brighter (0.2f));
        g.fillRect (underline);
        return;
    }

    // The 2 px inset leaves 4 px between the cells of adjacent buttons, where the panel behind a
    // row shows.
    const Rectangle<float> cell (b.getX() + 2.0f, b.getY() + 2.0f,
                                 juce::jmax (0.0f, b.getWidth() - 4.0f), juce::jmax (0.0f, b.getHeight() - 4.0f));
    juce::Path p;
    p.addRoundedRectangle (cell, 3.0f);

    // The buttons of dialogs: framed, and the default or destructive choice filled.
    if (const auto style = getDialogButton (button); style != notADialogButton)
    {
        const auto fill = style == defaultChoiceButton ? accent
                          : style == destructiveButton ? juce::Colour (destructiveArgb)
                                                       : pal (SorvelPalette::faceDark);
        {
            // The clip must end with this block: the outline drawn next is centred on the cell's
            // edge, and its outer half would be cut off.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (p);
            // A pressed button is usually highlighted as well, so down is tested first.
            fillGlossy (g, cell, down ? fill.darker (0.2f) : highlighted ? fill.brighter (0.18f) : fill);
        }
        g.setColour (style == framedButton ? pal (SorvelPalette::rimBottom) : fill.brighter (0.35f));
        g.strokePath (p, juce::PathStrokeType (1.0f));
        return;
    }

    if (on)
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (p);
        fillGlossy (g, cell, highlighted ? accent.brighter (0.22f) : accent);
        return;
    }

    // An idle button that is off paints nothing, so whatever lies behind it stays visible.
    if (down || highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha (down ? 0.12f : 0.06f));
        g.fillPath (p);
    }
}

juce::Font SorvelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (juce::FontOptions (13.0f));
}

void SorvelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool highlighted, bool down)
{
    if (const auto style = getDialogButton (button); style != notADialogButton)
    {
        g.setFont (getTextButtonFont (button, button.getHeight()));
        g.setColour (pal (style == framedButton ? SorvelPalette::textBright : 0xffffffff)
                         .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
        g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (6, 2), juce::Justification::centred, 1);
        return;
    }

    if (getStyle (button) != tabStyle)
    {
        // JUCE's version asks getTextButtonFont() for the font and takes the textColourOnId and
        // textColourOffId colours set in the constructor, so these still shape the text.
        juce::LookAndFeel_V2::drawButtonText (g, button, highlighted, down);
        return;
    }

    const auto b = button.getLocalBounds();
    const bool on = button.getToggleState();

    g.setFont (juce::Font (juce::FontOptions (12.0f, juce::Font::bold)).withExtraKerningFactor (0.08f));
    g.setColour (on ? pal (SorvelPalette::textBright).withAlpha (0.95f)
                    : pal (SorvelPalette::textDim).withAlpha (highlighted ? 1.0f : 0.75f));
    // The text starts 30 px in; a tab narrower than that gets a width of 0 instead of a negative
    // one.
    g.drawText (button.getButtonText(),
                Rectangle<int> (b.getX() + 30, b.getY(), juce::jmax (0, b.getWidth() - 30), b.getHeight()),
                juce::Justification::centredLeft, true);
}

void SorvelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool highlighted, bool)
{
    const bool on = button.getToggleState();
    const auto b = button.getLocalBounds();
    // x0 and y0 are the top left of the 10 px lamp, centred vertically: at a height of 24, y0 is
    // 12 - 5 = 7 and the lamp spans 7 to 17.
    const float x0 = static_cast<float> (b.getX()) + 10.0f;
    const float y0 = static_cast<float> (b.getY()) + static_cast<float> (b.getHeight()) * 0.5f - 5.0f;

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont (juce::Font (juce::FontOptions (13.0f)));
        g.setColour (pal (on ? SorvelPalette::textBright : SorvelPalette::textDim));
        g.drawText (button.getButtonText(),
                    Rectangle<int> (b.getX() + 28, b.getY(), juce::jmax (0, b.getWidth() - 28), b.getHeight()),
                    juce::Justification::centredLeft, true);
    }

    // The corner of 10 is more than half the 15 px side. JUCE limits it to half, so the panel
    // becomes a circle reaching 2.5 px past the lamp.
    drawPanel (g, { x0 - 2.5f, y0 - 2.5f, 15.0f, 15.0f }, 10.0f);

    const auto led = pal (SorvelPalette::led);

    if (! on)
    {
        g.setColour (led.withMultipliedBrightness (highlighted ? 0.5f : 0.25f));
    }
    else
    {
        // The halo is wider than the panel, 4 px past the lamp against 2.5, so it has to be
        // painted after the panel to lie over its rim.
        g.setColour (led.withAlpha (highlighted ? 0.4f : 0.25f));
        g.fillEllipse (x0 - 4.0f, y0 - 4.0f, 18.0f, 18.0f);

        const auto k = highlighted ? led.brighter (0.22f) : led;
        // A radial gradient centred 2.5 px below the lamp's top, which puts the highlight above
        // the middle.
        g.setGradientFill (juce::ColourGradient (k.brighter (0.7f), x0 + 5.0f, y0 + 2.5f,
                                                 k, x0 + 5.0f, y0 + 10.0f, true));
    }

    // Uses the fill the branch above left set: a flat dim colour when off, the gradient when on.
    g.fillEllipse (x0, y0, 10.0f, 10.0f);
}

//==============================================================================
void SorvelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPos, float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const float X = static_cast<float> (x), Y = static_cast<float> (y);
    const float W = static_cast<float> (width), H = static_cast<float> (height);
    const bool hover = slider.isMouseOverOrDragging (false);
    const float glow = glowFor (slider);
    const auto accent = pal (SorvelPalette::accent);

    if (style == juce::Slider::LinearBarVertical)
    {
        // Cap centre: 7 px above the bottom at 0, 7 px below the top at 1.
        const float p = H > 0.0f ? juce::jlimit (0.0f, 1.0f, ((Y + H) - sliderPos) / H) : 0.0f;
        // With Y = 0 and H = 114, a sliderPos of 114, 57 or 0 gives p = 0, 0.5 or 1 and t = 107,
        // 57 or 7. The 14 px cap therefore stays within the slider at both ends.
        const float t = (Y + H - 7.0f) - p * (H - 14.0f);

        // Track: an 8 px panel, centred, 4 px short of each end.
        const float th = H - 8.0f;
        const float tx = X + (W - 8.0f) * 0.5f;
        const float ty = Y + (H - th) * 0.5f;
        drawPanel (g, { tx, ty, 8.0f, th }, 3.0f);

        // Fill from the cap centre down to the bottom of the track.
        {
            const Rectangle<float> inner (tx + 1.0f, ty + 1.0f, 6.0f, juce::jmax (0.0f, th - 2.0f));
            juce::Path clip;
            clip.addRoundedRectangle (inner, 2.0f);
            // The clip rounds the corners of the fill and must end with this block, because the
            // cap drawn next is wider than the track.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (clip);
            g.setColour (hover ? accent.brighter (0.22f) : accent);
            g.fillRect (Rectangle<float> (tx + 1.0f, t, 6.0f, juce::jmax (0.0f, inner.getBottom() - t)));
        }

        // Cap: as wide as the slider, 14 px high.
        juce::Path cap;
        cap.addRoundedRectangle (Rectangle<float> (X, t - 7.0f, W, 14.0f), 3.0f);
        // Drawn before the cap is filled, so that the cap covers the shadow's middle and just its
        // edge shows, mostly below.
        juce::DropShadow (juce::Colours::black.withAlpha (0.6f), 6, { 0, 3 }).drawForPath (g, cap);

        g.setGradientFill (juce::ColourGradient (pal (SorvelPalette::capLight).brighter (glow), X, t - 7.0f,
                                                 pal (SorvelPalette::capDark).brighter (glow), X, t + 7.0f, false));
        g.fillPath (cap);

        // The face lies 1.5 px inside the cap, 11 of its 14 px high, and the strip left around it
        // reads as a bevel.
        const Rectangle<float> face (X + 1.5f, t - 5.5f, juce::jmax (0.0f, W - 3.0f), 11.0f);
        g.setGradientFill (juce::ColourGradient (pal (SorvelPalette::faceLight).brighter (glow), face.getX(), face.getY(),
                                                 pal (SorvelPalette::faceDark).brighter (glow * 0.5f), X + 1.5f, t + 5.5f,
                                                 false));
        g.fillRoundedRectangle (face, 2.0f);

        const float f = juce::jmax (0.0f, W - 3.0f) - 6.0f;
        g.setColour (accent.brighter (hover ? 0.8f : 0.3f));
        g.fillRoundedRectangle (Rectangle<float> (X + W * 0.5f - f * 0.5f, t - 1.0f, f, 2.0f), 1.0f);
        return;
    }

    if (style == juce::Slider::LinearBar)
    {
        // Half the shorter side is the largest radius that fits, so very flat bars get smaller
        // corners.
        const float corner = juce::jmin (4.0f, W * 0.5f, H * 0.5f);
        drawPanel (g, { X, Y, W, H }, corner);

        juce::Path inner;
        inner.addRoundedRectangle (Rectangle<float> (X + 1.0f, Y + 1.0f, juce::jmax (0.0f, W - 2.0f),
                                                     juce::jmax (0.0f, H - 2.0f)),
                                   juce::jmax (0.0f, corner - 1.0f));
        auto k = slider.findColour (juce::Slider::trackColourId);
        if (hover)
            k = k.brighter (0.22f);

        // This clip lasts until the return, so anything added below it would be cut to the bar's
        // inside.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (inner);
        // The fill starts inside the 1 px rim: with X = 0 and sliderPos = 40 it begins at 1 and is
        // 39 wide. At a sliderPos of 1 or less the width is 0.
        fillGlossy (g,
                    { juce::jmin (sliderPos, X + 1.0f), Y + 1.0f,
                      juce::jmax (0.0f, sliderPos - (X + 1.0f)), juce::jmax (0.0f, H - 2.0f) },
                    k);
        return;
    }

    // The remaining styles are drawn by JUCE, still with the slider colours set in the
    // constructor.
    juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                            style, slider);
}

void SorvelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider& slider)
{
    const bool hover = slider.isMouseOverOrDragging (false);
    const float glow = glowFor (slider);
    const auto accent = pal (SorvelPalette::accent);

    const float w = static_cast<float> (juce::jmax (0, width - 2));
    const float h = static_cast<float> (juce::jmax (0, height - 2));
    // The shorter side sets the size, so the knob stays round and centred in an oblong area.
    const float s = juce::jmin (w, h);
    const float cx = static_cast<float> (x) + 1.0f + w * 0.5f;
    const float cy = static_cast<float> (y) + 1.0f + h * 0.5f;
    // Moves linearly between the two angles: from 4 to 8 radians, a position of 0.25 gives 5.
    const float a = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The 2 px stroke is centred on the arc, so the radius is 1 px less than the space: for s = 40
    // it is 19 and the outer edge reaches 20.
    const float R = s * 0.5f - 1.0f;

    {
        juce::Path track;
        track.addCentredArc (cx, cy, R, R, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
        g.setColour (pal (SorvelPalette::rotaryTrack));
        g.strokePath (track, stroke);
    }

    // Left out at the minimum, where the rounded line ends alone could show as a dot.
    if (a > rotaryStartAngle + 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, R, R, 0.0f, rotaryStartAngle, a, true);
        g.setColour (hover ? accent.brighter (0.5f) : accent);
        g.strokePath (value, stroke);
    }

    // Body.
    const float r = s * 0.5f - 4.5f;
    // For s = 40 the body radius r is 15.5, while the arc's inner edge lies at 18, which leaves a
    // 2.5 px gap between them.
    const float d = 2.0f * r;
    const Rectangle<float> body (cx - r, cy - r, d, d);
    g.setGradientFill (juce::ColourGradient (pal (SorvelPalette::capLight).brighter (glow), cx, cy - r,
                                             pal (SorvelPalette::capDark).brighter (glow), cx, cy + r, false));
    g.fillEllipse (body);

    // Face, lit from the top left.
    const float e = juce::jmax (0.0f, 0.8f * d);
    // Margins of 0.1 d on both sides centre the face of 0.8 d: for d = 31 that is 3.1 + 24.8 +
    // 3.1.
    const Rectangle<float> face (body.getX() + 0.1f * d, body.getY() + 0.1f * d, e, e);
    g.setGradientFill (juce::ColourGradient (pal (SorvelPalette::faceLight).brighter (glow),
                                             face.getX() + 0.3f * e, face.getY() + 0.2f * e,
                                             pal (SorvelPalette::faceDark).brighter (glow * 0.5f),
                                             face.getX() + e, face.getY() + e, true));
    g.fillEllipse (face);

    // Pointer: angle 0 points up, angles grow clockwise.
    const auto polar = [&] (float q) { return juce::Point<float> (cx + q * std::sin (a), cy - q * std::cos (a)); };
    juce::Path pointer;
    // For r = 15.5 the pointer runs from 4.65 to 12.4 px from the centre. The outer end is the
    // face's edge, as 0.8 r equals half of 0.8 d.
    pointer.startNewSubPath (polar (0.3f * r));
    pointer.lineTo (polar (0.8f * r));
    g.setColour (accent.brighter (hover ? 0.8f : 0.3f));
    g.strokePath (pointer, stroke);
}

juce::Label* SorvelLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // JUCE's label is kept and only restyled; the slider that asked for it takes ownership.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);

    if (slider.isRotary())
    {
        label->setFont (juce::Font (juce::FontOptions (11.0f)));
        label->setJustificationType (juce::Justification::centredLeft);
        // Set on the label itself, this replaces the text colour the base class took from the
        // slider, so textBoxTextColourId does not reach rotary sliders.
        label->setColour (juce::Label::textColourId, pal (SorvelPalette::textDim));
    }
    else
    {
        label->setFont (juce::Font (juce::FontOptions (12.0f)));
    }

    return label;
}

void SorvelLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    const bool active = isMouseOver || isMouseDragging;
    g.setColour (SorvelPalette::colour (SorvelPalette::textDim).withAlpha (active ? 0.9f : 0.35f));

    // Three diagonals across the lower right corner: for 16 × 16, right and bottom are 14 and step
    // is 4, so the lines span 4, 8 and 12 px, the longest from (2, 14) to (14, 2).
    const float right = (float) w - 2.0f, bottom = (float) h - 2.0f;
    const float step = (float) juce::jmin (w, h) * 0.25f;

    for (int line = 1; line <= 3; ++line)
    {
        const float length = step * (float) line;
        g.drawLine (right - length, bottom, right, bottom - length, 1.2f);
    }
}

void SorvelLookAndFeel::drawFocusRing (juce::Graphics& g, juce::Rectangle<int> area, int thickness)
{
    g.setColour (pal (SorvelPalette::accent));
    // drawRect() keeps its line inside the area, so the ring fits within a component's own bounds.
    g.drawRect (area, thickness);
}
