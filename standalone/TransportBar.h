#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "StandaloneTransport.h"

// The Standalone window's small transport, in its title bar: the tempo (a
// number to drag or type, in beats per minute), Play / Stop, and the bar and
// beat the song is at. Message thread only; it shows the position by polling.
class TransportBar : public juce::Component,
                     private juce::Timer
{
public:
    static constexpr int preferredWidth = 250;

    explicit TransportBar (StandaloneTransport& transportToUse);
    ~TransportBar() override;

    void resized() override;

    juce::Slider& getTempo() noexcept { return tempo; }
    juce::TextButton& getPlayButton() noexcept { return playButton; }
    juce::Label& getPositionLabel() noexcept { return position; }

    // Reads the transport now (the timer does so 15 times a second).
    void refresh();

private:
    void timerCallback() override { refresh(); }

    StandaloneTransport& transport;
    juce::Slider tempo;
    juce::TextButton playButton;
    juce::Label position;
};
