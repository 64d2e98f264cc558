#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The overlay with the product's credits: it dims the whole
// window and shows a centred card; Escape, the close mark or a click outside
// the card hides it. While visible it takes every click in the window.
class AboutPanel : public juce::Component
{
public:
    // The maker's settings shown by the panel.
    static constexpr const char* makerName = "Ostrakel";
    static constexpr const char* websiteUrl = "https://ostrakel.audio";
    static constexpr const char* websiteDomain = "ostrakel.audio";

    // Fixed texts.
    static constexpr const char* productName = "Sorvel";
    static constexpr const char* productTitle = "SORVEL";
    // The plug-in's version and release date, both set by the build
    // description with the project's version.
    static constexpr const char* version = JucePlugin_VersionString;
    static constexpr const char* buildDate = SORVEL_RELEASE_DATE;
    static constexpr const char* frameworkDomain = "juce.com";
    // Where the program's complete source is offered: the maker's website.
    static constexpr const char* sourceUrl = websiteUrl;

    // Uses the embedded logo resource.
    AboutPanel();
    // Uses the given outline as the logo (empty: no logo).
    explicit AboutPanel (juce::Path logo);
    ~AboutPanel() override;

    // Shows the panel, brings it to the front and gives it keyboard focus.
    void show();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    // "Version 0.2.0   ·   Built 2026-12-16".
    static juce::String getVersionLine();
    // The credits text of the card's body, for the given framework version
    // text (as juce::SystemStats::getJUCEVersion gives it).
    static juce::String getBodyText (const juce::String& frameworkVersion);

    // The closing lines of the credits: Sorvel is free software under the
    // GNU AGPL version 3 or later, without warranty, and where its source is.
    static juce::String getLicenceNotice();
    // The window's keys and gestures, which the Keys button shows in place of
    // the credits.
    static juce::String getKeysText();
    // The body now shown: the credits, or the keys.
    bool isShowingKeys() const noexcept { return showingKeys; }
    void showKeys (bool shouldShowKeys);
    juce::TextButton& getKeysButton() noexcept { return keysButton; }

    // The rows of the card, derived from cardBounds (float pixels).
    struct CardRows
    {
        juce::Rectangle<float> logo, title, version, body;
        float footerTop = 0.0f;
    };
    CardRows getCardRows() const;

    juce::Rectangle<int> getCardBounds() const noexcept { return cardBounds; }
    juce::Rectangle<int> getCloseBounds() const noexcept { return closeBounds; }
    juce::HyperlinkButton& getWebsiteLink() noexcept { return websiteLink; }

private:
    juce::Rectangle<int> cardBounds;
    juce::Rectangle<int> closeBounds;
    juce::Path logoPath;
    juce::HyperlinkButton websiteLink;
    juce::TextButton keysButton;
    bool showingKeys = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
