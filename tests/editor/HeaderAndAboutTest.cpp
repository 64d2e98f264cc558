// The header bar's logo button (hover, cursor, click area, a logo that cannot
// be read) and the about panel's layout, texts, keys and clicks.
#include <gtest/gtest.h>

#include <functional>

#include "AboutPanel.h"
#include "HeaderBar.h"
#include "LogoPath.h"
#include "PixelTestSupport.h"
#include "SorvelLookAndFeel.h"
#include "TestPaths.h"

namespace
{
using pixels::at;
using P = juce::Point<float>;

juce::Path unreadableLogo()
{
    const char text[] = "this is <not svg";
    return makeLogoPath (text, sizeof (text) - 1);
}

// The first column from `fromX` on with title-coloured (bright) ink.
int firstTitleColumn (const juce::Image& image, int fromX = 0)
{
    for (int x = fromX; x < image.getWidth(); ++x)
        for (int y = 12; y < 26; ++y)
        {
            const auto c = at (image, x, y);
            if (c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150)
                return x;
        }
    return -1;
}

//==============================================================================
TEST (HeaderBarTest, LogoComesFromTheEmbeddedResourceAndIsEighteenPixelsHigh)
{
    HeaderBar header;
    header.setBounds (0, 0, 980, 38);
    ASSERT_TRUE (header.hasLogo());

    const auto L = header.getLogoBounds();
    EXPECT_FLOAT_EQ (L.getX(), 14.0f);
    EXPECT_FLOAT_EQ (L.getY(), 10.0f);
    EXPECT_FLOAT_EQ (L.getHeight(), 18.0f);
    const auto outline = makeLogoPath().getBounds();
    EXPECT_NEAR (L.getWidth(), 18.0f * outline.getWidth() / outline.getHeight(), 0.01f);
    EXPECT_GT (L.getWidth(), 18.0f);
}

TEST (HeaderBarTest, HoverChangesTheCursorAndBrightensTheLogo)
{
    SorvelLookAndFeel lf;
    HeaderBar header;
    header.setLookAndFeel (&lf);
    header.setBounds (0, 0, 980, 38);
    const auto L = header.getLogoBounds();
    const auto before = pixels::render (header);

    header.mouseMove (pixels::mouseAt (header, L.getCentre()));
    EXPECT_TRUE (header.isLogoHovered());
    EXPECT_EQ (header.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    const auto hovered = pixels::render (header);

    // Brighter logo, the rest unchanged.
    float sumBefore = 0.0f, sumHovered = 0.0f;
    for (int y = (int) L.getY(); y < (int) L.getBottom(); ++y)
        for (int x = (int) L.getX(); x < (int) L.getRight(); ++x)
        {
            sumBefore += at (before, x, y).getBrightness();
            sumHovered += at (hovered, x, y).getBrightness();
        }
    EXPECT_GT (sumHovered, sumBefore * 1.05f);
    EXPECT_EQ (at (before, 500, 20), at (hovered, 500, 20));

    // Off the logo (more than 4 px beyond it): back to normal.
    header.mouseMove (pixels::mouseAt (header, { L.getRight() + 4.5f, L.getCentreY() }));
    EXPECT_FALSE (header.isLogoHovered());
    EXPECT_EQ (header.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (pixels::differingPixels (before, pixels::render (header)), 0);

    // Leaving the component clears the hover too.
    header.mouseMove (pixels::mouseAt (header, L.getCentre()));
    header.mouseExit (pixels::mouseAt (header, { -5.0f, -5.0f }));
    EXPECT_FALSE (header.isLogoHovered());
    EXPECT_EQ (header.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    header.setLookAndFeel (nullptr);
}

TEST (HeaderBarTest, ClickAreaReachesFourPixelsBeyondTheLogo)
{
    HeaderBar header;
    header.setBounds (0, 0, 980, 38);
    const auto L = header.getLogoBounds();

    int clicks = 0;
    header.onLogoClicked = [&clicks] { ++clicks; };

    const auto release = [&header] (P p) { header.mouseUp (pixels::mouseAt (header, p)); };

    release (L.getCentre());
    release ({ L.getX() - 4.0f, L.getY() - 4.0f });              // top-left corner of the area
    release ({ L.getRight() + 3.9f, L.getBottom() + 3.9f });     // just inside the bottom-right
    EXPECT_EQ (clicks, 3);

    release ({ L.getX() - 4.1f, L.getCentreY() });
    release ({ L.getRight() + 4.0f, L.getCentreY() });
    release ({ L.getCentreX(), L.getBottom() + 4.0f });
    release ({ 500.0f, 19.0f });
    EXPECT_EQ (clicks, 3);

    // Within the area the hand cursor shows as well.
    header.mouseMove (pixels::mouseAt (header, { L.getRight() + 3.5f, L.getCentreY() }));
    EXPECT_EQ (header.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (HeaderBarTest, ClickingTheLogoWithoutACallbackDoesNothing)
{
    HeaderBar header;
    header.setBounds (0, 0, 980, 38);
    header.mouseUp (pixels::mouseAt (header, header.getLogoBounds().getCentre()));
    SUCCEED();
}

TEST (HeaderBarTest, AnUnreadableLogoLeavesTitleAtFourteenPixelsAndNoSeparator)
{
    EXPECT_TRUE (unreadableLogo().isEmpty());
    const char notSvg[] = "<html><body/></html>";
    EXPECT_TRUE (makeLogoPath (notSvg, sizeof (notSvg) - 1).isEmpty());
    EXPECT_TRUE (makeLogoPath (nullptr, 0).isEmpty());

    HeaderBar bare (unreadableLogo());
    bare.setBounds (0, 0, 980, 38);
    EXPECT_FALSE (bare.hasLogo());
    EXPECT_TRUE (bare.getLogoBounds().isEmpty());

    // No hit area: nothing reacts at the logo's usual place.
    int clicks = 0;
    bare.onLogoClicked = [&clicks] { ++clicks; };
    bare.mouseMove (pixels::mouseAt (bare, { 20.0f, 19.0f }));
    bare.mouseUp (pixels::mouseAt (bare, { 20.0f, 19.0f }));
    EXPECT_EQ (clicks, 0);
    EXPECT_EQ (bare.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    const auto image = pixels::render (bare);
    const int titleStart = firstTitleColumn (image);
    EXPECT_GE (titleStart, 14);
    EXPECT_LE (titleStart, 16);

    // With the logo the title moves right of the logo and separator.
    HeaderBar full;
    full.setBounds (0, 0, 980, 38);
    const auto withLogo = pixels::render (full);
    const auto L = full.getLogoBounds();
    // The separator: 1 x 16 at x = L.right + 12 (it may straddle two
    // columns), y = 11 .. 27; nothing there without a logo.
    const int sx = (int) (L.getRight() + 12.0f);
    const auto separatorInk = [&] (int y)
    {
        return std::abs (at (withLogo, sx, y).getBrightness() - at (image, sx, y).getBrightness())
             + std::abs (at (withLogo, sx + 1, y).getBrightness() - at (image, sx + 1, y).getBrightness());
    };
    EXPECT_GT (separatorInk (19), 0.02f);
    EXPECT_GT (separatorInk (12), 0.02f);
    EXPECT_LT (separatorInk (9), 0.005f);
    EXPECT_LT (separatorInk (29), 0.005f);

    const int titleWithLogo = firstTitleColumn (withLogo, sx + 2);
    EXPECT_GE (titleWithLogo, (int) (L.getRight() + 24.0f));
    EXPECT_LE (titleWithLogo, (int) (L.getRight() + 26.0f));

    // The bottom line: black at alpha 0.55 over the gradient.
    EXPECT_LT (at (image, 500, 37).getBrightness(), at (image, 500, 36).getBrightness());
}

TEST (HeaderBarTest, ANarrowHeaderPaintsWithoutFailing)
{
    for (int w : { 0, 1, 10, 60 })
    {
        HeaderBar header;
        header.setBounds (0, 0, w, 38);
        if (w > 0)
            pixels::render (header);
    }
    SUCCEED();
}

//==============================================================================
class AboutPanelTest : public ::testing::Test
{
protected:
    AboutPanel panel;

    void SetUp() override { panel.setBounds (0, 0, 980, 600); }

    void release (int x, int y)
    {
        panel.mouseUp (pixels::mouseAt (panel, { (float) x, (float) y }));
    }
};

TEST_F (AboutPanelTest, StartsHiddenAndWantsKeyboardFocus)
{
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
    panel.show();
    EXPECT_TRUE (panel.isVisible());
}

TEST_F (AboutPanelTest, LayoutAtTheDefaultWindowSize)
{
    EXPECT_EQ (panel.getCardBounds(), juce::Rectangle<int> (270, 114, 440, 372));
    EXPECT_EQ (panel.getCloseBounds(), juce::Rectangle<int> (670, 114, 40, 40));
    EXPECT_EQ (panel.getWebsiteLink().getBounds(), juce::Rectangle<int> (570, 446, 120, 40));

    const auto rows = panel.getCardRows();
    EXPECT_FLOAT_EQ (rows.title.getY(), 160.0f);
    EXPECT_FLOAT_EQ (rows.title.getHeight(), 24.0f);
    EXPECT_FLOAT_EQ (rows.version.getY(), 184.0f);
    EXPECT_FLOAT_EQ (rows.version.getHeight(), 18.0f);
    EXPECT_FLOAT_EQ (rows.footerTop, 446.0f);
    EXPECT_EQ (rows.body, juce::Rectangle<float> (290.0f, 226.0f, 400.0f, 206.0f));
}

TEST_F (AboutPanelTest, PaintsTheTitleAndVersionInTheirRows)
{
    panel.show();
    const auto image = pixels::render (panel, juce::Colours::white);

    // The dimmed window outside the card: white under 0xa6 black.
    EXPECT_TRUE (pixels::near (at (image, 20, 20), juce::Colour (0xff595959), 2));

    // The rows of `area` holding a pixel that matches `ink`.
    const auto inkRows = [&image] (juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& ink)
    {
        int first = -1, last = -1;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (ink (at (image, x, y)))
                {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
    };

    // Title ink (bright), right of the logo's column: within rows 160..183.
    const auto title = inkRows ({ 360, 115, 60, 110 }, [] (juce::Colour c)
    {
        return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
    });
    EXPECT_FALSE (title.isEmpty());
    EXPECT_GE (title.getStart(), 160);
    EXPECT_LE (title.getEnd(), 184);

    // Version ink (the dim text colour, blue-tinted unlike the neutral
    // title's edges), below the logo (whose grey gradient is close to it):
    // within rows 184..201, above the band's bottom line.
    const auto version = inkRows ({ 290, 152, 300, 60 }, [] (juce::Colour c)
    {
        return std::abs (c.getRed() - 0x9a) < 14 && std::abs (c.getGreen() - 0xa3) < 14
            && c.getBlue() - c.getRed() >= 15;
    });
    EXPECT_FALSE (version.isEmpty());
    EXPECT_GE (version.getStart(), 184);
    EXPECT_LE (version.getEnd(), 202);

    // The footer separator at y = 446 and the close mark's centre.
    EXPECT_NE (at (image, 400, 446), at (image, 400, 447));
    EXPECT_TRUE (pixels::near (at (image, 690, 134), juce::Colour (SorvelPalette::textDim), 40));
}

TEST_F (AboutPanelTest, EscapeHidesButShiftEscapeDoesNot)
{
    panel.show();
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (panel.isVisible());

    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (AboutPanelTest, ClicksInsideTheCardKeepItOpenOutsideOrOnTheCloseMarkHideIt)
{
    panel.show();
    release (400, 300);          // on the card's body
    release (270, 114);          // the card's top-left pixel
    release (669, 130);          // just left of the close area
    EXPECT_TRUE (panel.isVisible());

    release (690, 134);          // the close mark
    EXPECT_FALSE (panel.isVisible());

    panel.show();
    release (100, 100);          // the dimmed window
    EXPECT_FALSE (panel.isVisible());

    panel.show();
    release (710, 300);          // one pixel right of the card
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (AboutPanelTest, LinkShowsTheDomainOpensTheWebsiteAndSitsRightInTheFooter)
{
    auto& link = panel.getWebsiteLink();
    EXPECT_EQ (link.getButtonText(), AboutPanel::websiteDomain);
    EXPECT_EQ (link.getURL().toString (false), AboutPanel::websiteUrl);
    EXPECT_EQ (link.getTooltip(), AboutPanel::websiteUrl);
    EXPECT_TRUE (link.isVisible());
    EXPECT_EQ (link.findColour (juce::HyperlinkButton::textColourId), juce::Colour (SorvelPalette::accent));
    EXPECT_EQ (link.getParentComponent(), &panel);
}

TEST_F (AboutPanelTest, TextsAreTheSpecifiedOnes)
{
    // The version is the project's, from the build description; the date is
    // the release's, written as a calendar date.
    const auto versionLine = AboutPanel::getVersionLine();
    const juce::String versionPrefix (juce::CharPointer_UTF8 ("   \xc2\xb7   Built "));
    EXPECT_EQ (versionLine, "Version " + juce::String (sorvel::test::projectVersion()) + versionPrefix
                                + AboutPanel::buildDate);
    const juce::String date (AboutPanel::buildDate);
    const auto parts = juce::StringArray::fromTokens (date, "-", "");
    ASSERT_EQ (parts.size(), 3) << date;
    EXPECT_TRUE (date.length() == 10 && date.removeCharacters ("-").containsOnly ("0123456789")) << date;
    EXPECT_TRUE (parts[0].getIntValue() >= 2026 && juce::isPositiveAndNotGreaterThan (parts[1].getIntValue(), 12)
                 && juce::isPositiveAndNotGreaterThan (parts[2].getIntValue(), 31))
        << date;

    const auto body = AboutPanel::getBodyText (juce::SystemStats::getJUCEVersion());
    EXPECT_TRUE (body.startsWith ("Sorvel is built with " + juce::SystemStats::getJUCEVersion()
                                  + " (juce.com) and contains this third-party software:\n"));
    const juce::String bullet (juce::CharPointer_UTF8 ("\n\xe2\x80\xa2  "));
   #if JUCE_MAC
    const char* const sheenBidi = "SheenBidi, and Apple's AudioUnitSDK on macOS (Apache License 2.0)\n";
    const char* const trademarks = "VST is a registered trademark of Steinberg Media Technologies GmbH. "
                                   "Audio Units is a trademark of Apple Inc.\n\nSorvel ";
   #else
    // No Apple component is in a build for another system, nor named.
    const char* const sheenBidi = "SheenBidi (Apache License 2.0)\n";
    const char* const trademarks = "VST is a registered trademark of Steinberg Media Technologies GmbH.\n\nSorvel ";
    EXPECT_FALSE (body.contains ("Apple")) << body;
   #endif
    for (auto item : { "VST 3 SDK, ", "HarfBuzz (Old MIT licence)\n", "libpng (PNG Reference Library licence)\n",
                       "zlib, ", sheenBidi })
        EXPECT_TRUE (body.contains (bullet + item)) << item;
    EXPECT_TRUE (body.contains ("Steinberg Media Technologies GmbH, All Rights Reserved"));
    EXPECT_TRUE (body.contains ("Jean-loup Gailly and Mark Adler"));
    EXPECT_TRUE (body.contains (juce::String ("\nThis software is based in part on the work of the Independent JPEG Group.\n\n")
                                + trademarks));
    EXPECT_TRUE (body.endsWith (juce::String (juce::CharPointer_UTF8 ("\xc2\xa9 2026 Ostrakel"))));
}

TEST_F (AboutPanelTest, TheLicenceNoticeIsShownOnTheCardAtEverySize)
{
    // What the AGPL asks an interactive program to show: free software,
    // under which licence and version, without warranty, where the source is.
    const auto notice = AboutPanel::getLicenceNotice();
    for (auto part : { "Sorvel is free software", "GNU AGPL, version 3 or later", "without any warranty", "Source: https://" })
        EXPECT_TRUE (notice.contains (part)) << part << " in: " << notice;
    EXPECT_TRUE (notice.contains (AboutPanel::sourceUrl));
    EXPECT_TRUE (AboutPanel::getBodyText ("JUCE v8.0.6").contains ("\n\n" + notice + " "));

    // It is drawn whole above the footer at the default size, as the last
    // lines of the body: the laid-out credits fit the body's row.
    panel.show();
    juce::AttributedString body;
    body.setLineSpacing (3.0f);
    body.append (AboutPanel::getBodyText (juce::SystemStats::getJUCEVersion()), juce::Font (juce::FontOptions (12.0f)));
    const auto rows = panel.getCardRows();
    juce::TextLayout layout;
    layout.createLayout (body, rows.body.getWidth());
    EXPECT_LE (rows.body.getY() + layout.getHeight(), rows.footerTop - 2.0f)
        << "the credits and the notice need " << layout.getHeight() << " px in " << layout.getNumLines() << " lines";

    // The Keys button, in the footer left of the link, shows the keys instead
    // and the credits again; the panel opens on the credits.
    auto& keys = panel.getKeysButton();
    EXPECT_TRUE (keys.isVisible());
    EXPECT_TRUE (keys.getBounds().getRight() <= panel.getWebsiteLink().getX()
                 && keys.getY() >= (int) rows.footerTop && keys.getBottom() <= panel.getCardBounds().getBottom())
        << keys.getBounds().toString();
    EXPECT_TRUE (keys.getTooltip().isNotEmpty());
    const auto credits = pixels::render (panel);
    keys.triggerClick();
    pixels::pump (30);
    EXPECT_TRUE (panel.isShowingKeys());
    EXPECT_EQ (keys.getButtonText(), "Credits");
    EXPECT_GT (pixels::differingPixels (credits, pixels::render (panel)), 500);
    for (auto key : { "Ctrl+Z", "double-click adds or removes a point", "Tab" })
        EXPECT_TRUE (AboutPanel::getKeysText().contains (key)) << key;
    panel.setVisible (false);
    panel.show();
    EXPECT_FALSE (panel.isShowingKeys());
}

TEST_F (AboutPanelTest, ASmallWindowShrinksTheCardAndStillPaints)
{
    panel.setBounds (0, 0, 300, 200);
    EXPECT_EQ (panel.getCardBounds(), juce::Rectangle<int> (8, 8, 284, 184));
    EXPECT_EQ (panel.getCloseBounds(), juce::Rectangle<int> (252, 8, 40, 40));
    EXPECT_EQ (panel.getWebsiteLink().getBounds(), juce::Rectangle<int> (152, 152, 120, 40));
    const auto rows = panel.getCardRows();
    EXPECT_GE (rows.body.getHeight(), 0.0f);
    panel.show();
    pixels::render (panel);

    panel.setBounds (0, 0, 10, 10);
    EXPECT_GE (panel.getCardRows().body.getHeight(), 0.0f);
    pixels::render (panel);
}

TEST (AboutPanelLogoTest, AnUnreadableLogoLeavesTheCardWithoutOne)
{
    AboutPanel panel (unreadableLogo());
    panel.setBounds (0, 0, 980, 600);
    EXPECT_TRUE (panel.getCardRows().logo.isEmpty());
    panel.show();
    const auto image = pixels::render (panel);

    AboutPanel withLogo;
    withLogo.setBounds (0, 0, 980, 600);
    EXPECT_FALSE (withLogo.getCardRows().logo.isEmpty());
    withLogo.show();
    const auto logoImage = pixels::render (withLogo);

    // The logo's place (290, 130 .. 150) is bright only when there is a logo.
    int bright = 0, brightWithLogo = 0;
    for (int y = 130; y < 150; ++y)
        for (int x = 290; x < 350; ++x)
        {
            bright += at (image, x, y).getBrightness() > 0.6f ? 1 : 0;
            brightWithLogo += at (logoImage, x, y).getBrightness() > 0.6f ? 1 : 0;
        }
    EXPECT_EQ (bright, 0);
    EXPECT_GT (brightWithLogo, 20);
}
} // namespace
