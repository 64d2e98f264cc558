/*
 * Draws the window's top strip and turns its logo into a button. Drawing, hit testing, the focus
 * ring's area and the title's position are all derived from getLogoBounds(), so the logo is placed
 * in one spot only. Mouse moves keep the hover flag, which paint() and getTooltip() read. A click,
 * the Enter key and a screen reader's press all end in onLogoClicked, which may be unset and is
 * therefore tested before each call.
 */
#include "HeaderBar.h"

#include "LogoPath.h"
#include "SorvelLookAndFeel.h"

HeaderBar::HeaderBar() : HeaderBar (makeLogoPath()) {}

HeaderBar::HeaderBar (juce::Path logo) : logoPath (std::move (logo))
{
    setWantsKeyboardFocus (true);
    setTitle ("About Sorvel");
}

HeaderBar::~HeaderBar() = default;

juce::Rectangle<float> HeaderBar::getLogoBounds() const
{
    // The height is a divisor below, so an outline without height counts as no logo, just like an
    // empty path. The width keeps the outline's proportions: a path of 60 x 30 is drawn 18 * 60 /
    // 30 = 36 px wide.
    const auto b = logoPath.getBounds();
    if (logoPath.isEmpty() || b.getHeight() <= 0.0f)
        return {};

    return { 14.0f, static_cast<float> (getHeight()) * 0.5f - 9.0f, 18.0f * b.getWidth() / b.getHeight(), 18.0f };
}

bool HeaderBar::isOnLogo (juce::Point<float> p) const
{
    const auto L = getLogoBounds();
    return p.x >= L.getX() - 4.0f
        && p.y >= L.getY() - 4.0f
        && p.x < L.getX() - 4.0f + juce::jmax (0.0f, L.getWidth() + 8.0f)
        && p.y < L.getY() - 4.0f + juce::jmax (0.0f, L.getHeight() + 8.0f);
}

void HeaderBar::mouseMove (const juce::MouseEvent& e)
{
    const bool over = isOnLogo (e.position);
    // Only crossing the edge of the hit area changes anything, so moves within or outside it cost
    // no repaint.
    if (over == hover)
        return;

    hover = over;
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void HeaderBar::mouseExit (const juce::MouseEvent&)
{
    if (! hover)
        return;

    hover = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void HeaderBar::mouseUp (const juce::MouseEvent& e)
{
    if (onLogoClicked && isOnLogo (e.position))
        onLogoClicked();
}

namespace
{
juce::Font titleFont()
{
    return juce::Font (juce::FontOptions (13.0f, juce::Font::bold)).withExtraKerningFactor (0.14f);
}
} // namespace

void HeaderBar::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat();

    fillTitleGradient (g, r);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRect (juce::Rectangle<float> (r.getX(), r.getBottom() - 1.0f, r.getWidth(), 1.0f));

    float tx = 14.0f;

    if (! logoPath.isEmpty())
    {
        const auto L = getLogoBounds();
        const auto T = logoPath.getTransformToScaleToFit (L, true, juce::Justification::centred);

        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // The shadow is the same outline 1 px lower. It has to be drawn before the logo, which
        // then covers all but its lower edge.
        g.fillPath (logoPath, T.translated (0.0f, 1.0f));

        const float b = hover ? 0.5f : 0.0f;
        g.setGradientFill (juce::ColourGradient (juce::Colour (SorvelPalette::logoTop).brighter (b), L.getX(), L.getY(),
                                                 juce::Colour (SorvelPalette::logoBottom).brighter (b), L.getX(), L.getBottom(),
                                                 false));
        g.fillPath (logoPath, T);

        g.setColour (juce::Colour (SorvelPalette::outline));
        g.fillRect (juce::Rectangle<float> (L.getRight() + 12.0f, r.getY() + r.getHeight() * 0.5f - 8.0f, 1.0f, 16.0f));

        // The divider stands 12 px after the logo and the title starts 12 px after that.
        // getTitleRight() repeats both the 14 px and the 24 px starts, so change them together.
        tx = L.getRight() + 24.0f;
    }

    g.setColour (juce::Colour (SorvelPalette::textBright).withAlpha (0.9f));
    g.setFont (titleFont());
    g.drawText ("SORVEL", juce::Rectangle<float> (tx, r.getY(), juce::jmax (0.0f, r.getRight() - tx), r.getHeight()),
                juce::Justification::centredLeft, true);
}

juce::String HeaderBar::getTooltip()
{
    return hover ? logoTooltip : barTooltip;
}

float HeaderBar::getTitleRight() const
{
    const auto start = logoPath.isEmpty() ? 14.0f : getLogoBounds().getRight() + 24.0f;
    // Measured with the font paint() uses, including its extra letter spacing. With a logo 36 px
    // wide the title starts at 14 + 36 + 24 = 74.
    return start + juce::GlyphArrangement::getStringWidth (titleFont(), "SORVEL");
}

juce::Rectangle<int> HeaderBar::getFocusArea() const
{
    const auto L = getLogoBounds();

    // Without a logo there is nothing smaller to outline, so the ring goes around the whole strip.
    if (L.isEmpty())
        return getLocalBounds();

    return L.expanded (4.0f).getSmallestIntegerContainer();
}

bool HeaderBar::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Space is left to the host (its transport key).
    if (key.getModifiers().isAnyModifierKeyDown() || code != juce::KeyPress::returnKey)
        return false;

    // Enter counts as used even when no callback is set, so it does not travel on to a parent.
    if (onLogoClicked)
        onLogoClicked();

    return true;
}

std::unique_ptr<juce::AccessibilityHandler> HeaderBar::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::button,
                                                         juce::AccessibilityActions().addAction (
                                                             juce::AccessibilityActionType::press, [this] {
                                                                 if (onLogoClicked)
                                                                     onLogoClicked();
                                                             }));
}
