#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// The strip across the top of the window: title gradient, the
// maker's logo (a button that opens the about panel) and "SORVEL".
// From the keyboard the logo is the "About Sorvel" button: Enter opens the
// panel (Space goes on to the host); screen readers can press it too.
// Its tooltip tells the logo's use over the logo, and elsewhere that the
// header is the place of whole sounds (the preset bar), not of shapes.
class HeaderBar : public juce::Component,
                  public juce::TooltipClient
{
public:
    // Uses the embedded logo resource.
    HeaderBar();
    // Uses the given outline as the logo (empty: no logo).
    explicit HeaderBar (juce::Path logo);
    ~HeaderBar() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static constexpr const char* logoTooltip = "About Sorvel: the licence, the credits and the keys. "
                                               "Keys: Enter (with the focus on the logo).";
    static constexpr const char* barTooltip = "The header holds whole sounds: the preset bar in it loads, steps through "
                                              "and saves presets of all three envelopes and every control.";
    juce::String getTooltip() override;

    // The logo's hit area as whole pixels: what the focus ring goes around.
    juce::Rectangle<int> getFocusArea() const;

    // Run when the logo is clicked; empty until the owner sets it.
    std::function<void()> onLogoClicked;

    // Where the logo is drawn: 18 px high, 14 px from the left, centred
    // vertically; empty at the origin when there is no logo.
    juce::Rectangle<float> getLogoBounds() const;
    // The logo's hit area: its rectangle grown by 4 px on every side.
    bool isOnLogo (juce::Point<float> position) const;
    bool isLogoHovered() const noexcept { return hover; }

    // Where the title "SORVEL" ends: the header is free from there on.
    float getTitleRight() const;
    bool hasLogo() const noexcept { return ! logoPath.isEmpty(); }

private:
    juce::Path logoPath;
    bool hover = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
