/*
 * Shows a short message near the bottom of a given area, holds it at full strength, fades it out
 * and hides it. Calling show starts the sequence or restarts it in mid-fade, and the timer derives
 * the opacity from the time elapsed since then, so late ticks do not lengthen the fade.
 */
#include "FadingNotice.h"

#include "SorvelPalette.h"

namespace
{
constexpr float fontHeight = 13.0f;
constexpr int horizontalPadding = 14;
constexpr int height = 28;
constexpr int bottomGap = 20;

juce::Font noticeFont()
{
    return juce::Font (juce::FontOptions (fontHeight));
}
} // namespace

FadingNotice::FadingNotice()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setVisible (false);
}

FadingNotice::~FadingNotice()
{
    stopTimer();
}

void FadingNotice::show (const juce::String& newMessage)
{
    // Set before layOut, which measures this text.
    message = newMessage;
    layOut();
    shownAt = juce::Time::getMillisecondCounter();
    setAlpha (1.0f);
    setVisible (true);
    toFront (false);
    repaint();
    startTimerHz (30);
}

void FadingNotice::placeWithin (juce::Rectangle<int> area)
{
    placement = area;
    layOut();
}

void FadingNotice::layOut()
{
    const auto textWidth = juce::GlyphArrangement::getStringWidthInt (noticeFont(), message);
    // A text 100 pixels wide gives 128, unless the area less 24 is narrower. An area under 24 wide
    // makes this negative, hence the floor at 0 below.
    const auto width = juce::jmin (placement.getWidth() - 24, textWidth + 2 * horizontalPadding);
    setBounds (placement.getCentreX() - width / 2, placement.getBottom() - bottomGap - height, juce::jmax (0, width), height);
}

void FadingNotice::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (SorvelPalette::colour (SorvelPalette::surface).withAlpha (0.94f));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (SorvelPalette::colour (SorvelPalette::outline));
    g.drawRoundedRectangle (area, 5.0f, 1.0f);

    g.setColour (SorvelPalette::colour (SorvelPalette::textBright));
    g.setFont (noticeFont());
    g.drawFittedText (message, getLocalBounds().reduced (horizontalPadding, 0), juce::Justification::centred, 1);
}

void FadingNotice::timerCallback()
{
    // The unsigned subtraction stays right when the millisecond counter wraps round.
    const auto elapsed = (int) (juce::Time::getMillisecondCounter() - shownAt);

    if (elapsed < holdMs)
        return;

    if (elapsed >= holdMs + fadeMs)
    {
        stopTimer();
        setVisible (false);
        return;
    }

    setAlpha (1.0f - (float) (elapsed - holdMs) / (float) fadeMs);
}
