#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A short message shown over the window, such as why a paste was refused:
// it stays for a moment, fades out and hides itself. It never takes the
// mouse or the keyboard, and a new message replaces the old one at once.
class FadingNotice : public juce::Component,
                     private juce::Timer
{
public:
    static constexpr int holdMs = 2200;
    static constexpr int fadeMs = 600;

    FadingNotice();
    ~FadingNotice() override;

    void show (const juce::String& message);
    const juce::String& getMessage() const noexcept { return message; }

    // The area (in the parent's coordinates) the notice is shown in: it sits
    // centred at the area's bottom, as wide as its message.
    void placeWithin (juce::Rectangle<int> area);

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;
    void layOut();

    juce::String message;
    juce::Rectangle<int> placement;
    juce::uint32 shownAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FadingNotice)
};
