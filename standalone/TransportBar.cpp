/*
 * Connects three controls to a transport held by reference, which must outlive the bar. Edits and
 * clicks go straight to the transport; refresh brings its state back to the button and the label,
 * but not to the tempo slider.
 */
#include "TransportBar.h"

TransportBar::TransportBar (StandaloneTransport& transportToUse) : transport (transportToUse)
{
    tempo.setSliderStyle (juce::Slider::LinearBar);
    tempo.setRange (StandaloneTransport::minimumTempo, StandaloneTransport::maximumTempo, 0.1);
    // Set after the range, which would otherwise limit the value to the slider's initial one, and
    // without a notification, as this value came from the transport.
    tempo.setValue (transport.getTempo(), juce::dontSendNotification);
    tempo.setTextValueSuffix (" bpm");
    tempo.setNumDecimalPlacesToDisplay (1);
    tempo.setTitle ("Tempo");
    tempo.setTooltip ("Tempo of the song the envelopes follow while playing, in beats per minute: drag, or "
                      "click it and type a number.");
    tempo.onValueChange = [this] { transport.setTempo (tempo.getValue()); };
    addAndMakeVisible (tempo);

    playButton.setButtonText ("Play");
    playButton.setTooltip ("Plays the song from its start, so that the envelopes follow its bars as in a host; "
                           "Stop goes back to the start. Keys: Enter (with the focus on it).");
    playButton.onClick = [this] {
        if (transport.isPlaying())
            transport.stop();
        else
            transport.play();
        // Shows the click at once instead of at the next timer tick, up to about 67 ms later.
        refresh();
    };
    addAndMakeVisible (playButton);

    position.setJustificationType (juce::Justification::centredLeft);
    position.setTooltip ("Where the song is: bar and beat, four beats a bar.");
    addAndMakeVisible (position);

    refresh();
    startTimerHz (15);
}

TransportBar::~TransportBar() = default;

void TransportBar::refresh()
{
    playButton.setButtonText (transport.isPlaying() ? "Stop" : "Play");
    position.setText (StandaloneTransport::describePosition (transport.getQuarterNotes()), juce::dontSendNotification);
}

void TransportBar::resized()
{
    auto r = getLocalBounds();
    // The fixed parts take 144 pixels, so at the preferred width of 250 the position label gets
    // 106.
    tempo.setBounds (r.removeFromLeft (80));
    r.removeFromLeft (6);
    playButton.setBounds (r.removeFromLeft (50));
    r.removeFromLeft (8);
    position.setBounds (r);
}
