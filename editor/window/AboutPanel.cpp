/*
 * Lays out and paints an overlay card with a logo, a version line and a body that switches between
 * credits and key help. Resizing fixes the card, the close area and the two child controls;
 * painting then derives its text rows from the stored card, so the panel needs its bounds first. A
 * flag picks the body text, and setting it relabels the button and repaints. The close mark is
 * only painted: releasing the mouse over it, or outside the card, hides the panel, as does Escape.
 */
#include "AboutPanel.h"

#include "LogoPath.h"
#include "SorvelLookAndFeel.h"
#include "SorvelPalette.h"

namespace
{
// juce::String's plain char constructor expects ASCII, so literals with bytes above 127 have to
// come through here.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

const char* const middleDotSeparator = "   \xc2\xb7   Built "; // three spaces, U+00B7, three spaces
const char* const bullet = "\xe2\x80\xa2  ";                    // U+2022 and two spaces
const char* const copyrightSign = "\xc2\xa9";                   // U+00A9

// The copyright notices required by the licences of the bundled software,
// as the licence files of the trees built against state them:
//  - third_party/vst3sdk/LICENSE.txt and JUCE's format_types/VST3_SDK/LICENSE.txt:
//    "(c) 2024, Steinberg Media Technologies GmbH, All Rights Reserved",
//    dual-licensed (proprietary Steinberg VST3 licence or GPLv3);
//  - zlib.h of the zlib the framework links (1.2.13):
//    "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler".
const char* const vst3SdkNotice = "2024, Steinberg Media Technologies GmbH, All Rights Reserved";
const char* const vst3SdkLicence = "proprietary Steinberg VST3 licence / GPLv3";
const char* const zlibNotice = "1995-2022 Jean-loup Gailly and Mark Adler";

// Upper limits only: resized() shrinks the card and its footer controls to fit a smaller window.
constexpr int cardMaxWidth = 440;
constexpr int cardMaxHeight = 372;
constexpr int closeSize = 40;
constexpr int margin = 20;
constexpr int footerMaxHeight = 40;
constexpr int linkMaxWidth = 120;
constexpr int keysButtonWidth = 72, keysButtonHeight = 22;
// Holds 16 px of top space and rows of 30, 24 and 18 px, which leaves 10 px below the version
// line.
constexpr float headerBandHeight = 98.0f;

// The kerning factor is a share of the font height: 0.14 of 19 px puts about 2.7 px more between
// letters.
juce::Font titleFont() { return juce::Font (juce::FontOptions (19.0f, juce::Font::bold)).withExtraKerningFactor (0.14f); }
juce::Font smallFont() { return juce::Font (juce::FontOptions (12.0f)); }
} // namespace

AboutPanel::AboutPanel() : AboutPanel (makeLogoPath()) {}

AboutPanel::AboutPanel (juce::Path logo) : logoPath (std::move (logo))
{
    websiteLink.setButtonText (websiteDomain);
    websiteLink.setURL (juce::URL (websiteUrl));
    // The false keeps the text at 13 px; otherwise it would scale with the button, which is as
    // tall as the footer.
    websiteLink.setFont (juce::Font (juce::FontOptions (13.0f)), false, juce::Justification::centredRight);
    websiteLink.setColour (juce::HyperlinkButton::textColourId, juce::Colour (SorvelPalette::accent));
    websiteLink.setTooltip (websiteUrl);
    addAndMakeVisible (websiteLink);

    keysButton.setButtonText ("Keys");
    SorvelLookAndFeel::setDialogButton (keysButton, SorvelLookAndFeel::framedButton);
    keysButton.setTooltip ("Shows the window's keys and mouse gestures in place of the credits, and back. "
                           "Keys: Enter (with the focus on the button).");
    keysButton.onClick = [this] { showKeys (! showingKeys); };
    addAndMakeVisible (keysButton);

    // Without this the panel could not take the focus that show() asks for, and Escape would not
    // reach keyPressed().
    setWantsKeyboardFocus (true);
    setVisible (false);
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::show()
{
    // Each opening starts with the credits, whatever was shown last. The panel has to be visible
    // before toFront (true), because a hidden component cannot take the keyboard focus.
    showKeys (false);
    setVisible (true);
    toFront (true);
}

juce::String AboutPanel::getVersionLine()
{
    return "Version " + juce::String (version) + utf8 (middleDotSeparator) + buildDate;
}

juce::String AboutPanel::getBodyText (const juce::String& frameworkVersion)
{
    const auto c = utf8 (copyrightSign);
    const auto b = utf8 (bullet);

    juce::String text;
    text << productName << " is built with " << frameworkVersion
         << " (" << frameworkDomain << ") and contains this third-party software:\n"
         << b << "VST 3 SDK, " << c << " " << vst3SdkNotice << " (" << vst3SdkLicence << ")\n"
         << b << "HarfBuzz (Old MIT licence)\n"
         << b << "libpng (PNG Reference Library licence)\n"
         << b << "zlib, " << c << " " << zlibNotice << "\n"
        #if JUCE_MAC
         << b << "SheenBidi, and Apple's AudioUnitSDK on macOS (Apache License 2.0)\n"
        #else
         << b << "SheenBidi (Apache License 2.0)\n"
        #endif
         << "This software is based in part on the work of the Independent JPEG Group.\n"
         << "\n"
         << "VST is a registered trademark of Steinberg Media Technologies GmbH."
        #if JUCE_MAC
         << " Audio Units is a trademark of Apple Inc."
        #endif
         << "\n\n"
         << getLicenceNotice() << " " << c << " 2026 " << makerName;
    return text;
}

juce::String AboutPanel::getLicenceNotice()
{
    // The first operand has to be a juce::String, as two character pointers cannot be added.
    return juce::String (productName) + " is free software under the GNU AGPL, version 3 or later, without any warranty. "
           "Source: " + sourceUrl;
}

juce::String AboutPanel::getKeysText()
{
    // Fixed text, not built from any key table: a changed key or gesture has to be edited here
    // too. The line breaks are set by hand, and paint() wraps further where the body is narrower.
    return "Keys (Cmd for Ctrl on macOS), with the window focused:\n"
           "Tab, Shift+Tab: the next or previous control.  Ctrl+Z, Ctrl+Shift+Z: undo, redo.\n"
           "Ctrl+C, Ctrl+V: copy, paste the shown shape.  Ctrl+A: select every point.\n"
           "Left, Right: the previous or next point.  Up, Down: its level (Shift: finer).\n"
           "Ctrl+Left, Ctrl+Right: move it in time.  Insert or Enter: add a point.\n"
           "Delete: remove the point or the selection.  [ and ]: bend the next segment.\n"
           "G, R (Shift: fewer), T: the grid.  P: paint tool.  S: paint stroke.  Escape: clear.\n"
           "Knobs: arrows, Page Up/Down, Home, End.  Rows: Left, Right.  Ctrl+plus/minus: zoom.\n"
           "Mouse: double-click adds or removes a point; drag moves it; drag a segment's\n"
           "handle to bend it; Alt-drag paints; right-click opens the menu (on a point: Edit point...).";
}

// The button names the body that the next click brings, not the one on view. The repaint is needed
// because paint() chooses the text from the flag.
void AboutPanel::showKeys (bool shouldShowKeys)
{
    showingKeys = shouldShowKeys;
    keysButton.setButtonText (showingKeys ? "Credits" : "Keys");
    repaint();
}

// In an 800 x 500 window the card is 440 x 372 at (180, 64), the close area starts at (580, 64),
// the link at (480, 396) and the keys button at (200, 405).
void AboutPanel::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    const int cw = juce::jmin (cardMaxWidth, W - 16);
    const int ch = juce::jmin (cardMaxHeight, H - 16);

    cardBounds = { (W - cw) / 2, (H - ch) / 2, cw, ch };
    closeBounds = { cardBounds.getX() + cw - closeSize, cardBounds.getY(), closeSize, closeSize };

    // The link takes its width first and the button gets the rest: a window 190 px wide gives a
    // card of 174, a text width of 134, a link of 120 and a button of 14.
    const int tw = juce::jmax (0, cw - 2 * margin);
    const int fh = juce::jmin (footerMaxHeight, juce::jmax (0, ch));
    const int lw = juce::jmin (linkMaxWidth, tw);
    websiteLink.setBounds (cardBounds.getX() + margin + tw - lw, cardBounds.getY() + ch - fh, lw, fh);

    // At the left end of the footer row, in what the link leaves free.
    const int kw = juce::jmin (keysButtonWidth, juce::jmax (0, tw - lw));
    const int kh = juce::jmin (keysButtonHeight, fh);
    keysButton.setBounds (cardBounds.getX() + margin, cardBounds.getY() + ch - fh + (fh - kh) / 2, kw, kh);
}

// For a full card 372 px high, measured from its top: title at 46, version at 70, body from 112 to
// 318, footer at 332.
AboutPanel::CardRows AboutPanel::getCardRows() const
{
    const auto card = cardBounds.toFloat();
    const float cx = card.getX(), cy = card.getY(), ch = card.getHeight();
    const float tw = static_cast<float> (juce::jmax (0, cardBounds.getWidth() - 2 * margin));
    const float hb = juce::jmin (headerBandHeight, ch);

    CardRows rows;

    const auto logoBounds = logoPath.getBounds();
    // A flat outline would divide by zero below. The row then stays empty and paint() skips the
    // logo. Otherwise the height is 20 px and the width follows the shape: 100 x 25 becomes 80 x
    // 20.
    if (! logoPath.isEmpty() && logoBounds.getHeight() > 0.0f)
        rows.logo = { cx + 20.0f, cy + 16.0f, 20.0f * logoBounds.getWidth() / logoBounds.getHeight(), 20.0f };

    // r is the height still free in the band. Rows take their share from the top, so the lowest
    // shrinks first: a card 60 px high leaves 44, giving 30 to the logo row, 14 to the title and 0
    // to the version. The logo row is reserved even without a logo, so the title does not move.
    float r = juce::jmax (0.0f, hb - 16.0f);
    const float s = juce::jmin (30.0f, r);
    r -= s;
    const float titleTop = cy + 16.0f + s;
    const float t = juce::jmin (24.0f, r);
    r -= t;
    const float v = juce::jmin (18.0f, r);

    rows.title = { cx + 20.0f, titleTop, tw, t };
    rows.version = { cx + 20.0f, titleTop + t, tw, v };

    const float f = juce::jmin (static_cast<float> (footerMaxHeight), ch - hb);
    rows.footerTop = cy + ch - f;
    // The 28 is a gap of 14 px above the body and 14 below it.
    rows.body = { cx + 20.0f, cy + hb + 14.0f, tw, juce::jmax (0.0f, ch - hb - f - 28.0f) };
    return rows;
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xa6000000));

    const auto card = cardBounds.toFloat();
    const float cx = card.getX(), cy = card.getY(), cw = card.getWidth(), ch = card.getHeight();
    const float hb = juce::jmin (headerBandHeight, ch);
    const auto rows = getCardRows();

    juce::Path cardShape;
    cardShape.addRoundedRectangle (card, 6.0f);

    // The shadow goes first so that the card's fill covers the part of it under the card.
    juce::DropShadow (juce::Colours::black.withAlpha (0.7f), 24, { 0, 8 }).drawForPath (g, cardShape);
    g.setColour (juce::Colour (SorvelPalette::window));
    g.fillPath (cardShape);

    {
        // The clip rounds the band's upper corners. It has to end with this block, or the outline
        // below would lose the half of its stroke that lies outside the card.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cardShape);
        const auto base = juce::Colour (SorvelPalette::surface);
        g.setGradientFill (juce::ColourGradient (base.brighter (0.1f), cx, cy, base.darker (0.22f), cx + cw, cy + 50.0f, false));
        g.fillRect (juce::Rectangle<float> (cx, cy, cw, hb));
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRect (juce::Rectangle<float> (cx, cy + hb - 1.0f, cw, 1.0f));
    }

    g.setColour (juce::Colour (SorvelPalette::outline));
    g.strokePath (cardShape, juce::PathStrokeType (1.0f));

    if (! rows.logo.isEmpty())
    {
        const auto L = rows.logo;
        const auto T = logoPath.getTransformToScaleToFit (L, true, juce::Justification::centred);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        // A dark copy one pixel lower, drawn before the logo so that only its lower edge shows.
        g.fillPath (logoPath, T.translated (0.0f, 1.0f));
        g.setGradientFill (juce::ColourGradient (juce::Colour (SorvelPalette::logoTop), L.getX(), L.getY(),
                                                 juce::Colour (SorvelPalette::logoBottom), L.getX(), L.getY() + 20.0f, false));
        g.fillPath (logoPath, T);
    }

    g.setColour (juce::Colour (SorvelPalette::textBright));
    g.setFont (titleFont());
    g.drawText (productTitle, rows.title, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (SorvelPalette::textDim));
    g.setFont (smallFont());
    g.drawText (getVersionLine(), rows.version, juce::Justification::centredLeft, true);

    {
        const auto centre = closeBounds.toFloat().getCentre();
        const float x0 = centre.x - 4.5f, y0 = centre.y - 4.5f;
        juce::Path cross;
        cross.startNewSubPath (x0, y0);
        cross.lineTo (x0 + 9.0f, y0 + 9.0f);
        cross.startNewSubPath (x0 + 9.0f, y0);
        cross.lineTo (x0, y0 + 9.0f);
        g.setColour (juce::Colour (SorvelPalette::textDim));
        g.strokePath (cross, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (juce::Colour (SorvelPalette::outline).withAlpha (0.6f));
    g.fillRect (juce::Rectangle<float> (cx, rows.footerTop, cw, 1.0f));

    juce::AttributedString body;
    body.setLineSpacing (3.0f);
    body.append (showingKeys ? getKeysText() : getBodyText (juce::SystemStats::getJUCEVersion()), smallFont(),
                 juce::Colour (SorvelPalette::textDim));
    juce::TextLayout layout;
    // Wraps at the body's width; the line positions read below are relative to the top of the
    // body.
    layout.createLayout (body, rows.body.getWidth());

    // On a small window the text may be taller than the room above the
    // footer: whole lines that do not fit are left out, so nothing is drawn
    // over the footer row or cut through the middle of a line.
    const float room = rows.footerTop - 2.0f - rows.body.getY();
    // Bottom edge of the last line that fits whole. With room for 50 px and lines ending at 17, 34
    // and 51 it becomes 34. If even the first line is too tall it stays 0, the clip is empty and
    // no text appears.
    float shown = 0.0f;
    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const float bottom = layout.getLine (i).getLineBoundsY().getEnd();
        if (bottom > room)
            break;
        shown = bottom;
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (rows.body.withHeight (shown).getSmallestIntegerContainer());
    // Draws the complete layout; the clip alone hides the lines left out.
    layout.draw (g, rows.body);
}

// The place of release decides, so a press on the card that is dragged outside also hides the
// panel. The close area lies inside the card and needs its own test.
void AboutPanel::mouseUp (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (! cardBounds.contains (p) || closeBounds.contains (p))
        setVisible (false);
}

// Takes only Escape without Shift, Ctrl or Alt. Returning false for the rest lets JUCE offer those
// keys to the parent components.
bool AboutPanel::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        setVisible (false);
        return true;
    }
    return false;
}
