#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

class SorvelAudioProcessor;

// The preset bar in the middle of the header: the name of the preset the
// sound was loaded or saved as, with a mark when the sound has changed
// since, between arrows to the previous and the next preset. A click on the
// name opens the browser menu. From the keyboard the bar is one Tab stop:
// Left and Right step through the presets, Enter or Down opens the menu
// (Space goes on to the host). Screen readers read it as, for example,
// "Preset: Pump 1/4, changed"; pressing it opens the menu, and the arrows
// are buttons of their own. What the arrows and the menu do is the owner's
// (see PresetBrowser). It follows the processor by polling. Message thread.
class PresetBar : public juce::Component,
                  public juce::SettableTooltipClient,
                  private juce::Timer
{
public:
    static constexpr int arrowWidth = 22;
    static constexpr int refreshIntervalMs = 100;

    explicit PresetBar (SorvelAudioProcessor& processorToUse);
    ~PresetBar() override;

    std::function<void()> onPrevious, onNext, onOpenMenu;

    // Reads the preset's name and mark from the processor now.
    void refresh();

    const juce::String& getShownName() const noexcept { return shownName; }
    bool isShownChanged() const noexcept { return shownChanged; }

    // What screen readers read: "Preset: <name>" plus ", changed".
    juce::String getSpokenText() const;

    // The area of the name (what a click opens the menu from).
    juce::Rectangle<int> getNameArea() const;
    juce::Button& getPreviousButton() noexcept { return previous; }
    juce::Button& getNextButton() noexcept { return next; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

private:
    class Arrow;
    class Accessibility;

    void timerCallback() override;
    void openMenu();

    SorvelAudioProcessor& processor;
    std::unique_ptr<juce::Button> previousHolder, nextHolder;
    juce::Button& previous;
    juce::Button& next;
    juce::String shownName;
    bool shownChanged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
