#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "TriggerSettings.h"

class SorvelAudioProcessor;

// The audio trigger's settings in the window: a button in the header that
// names the trigger source ("MIDI", "Audio", "MIDI + Audio") and opens a
// small panel under it with the source, the threshold, the hold-off and the
// look-ahead. Every change goes to the processor at once; a change from
// elsewhere (a preset, a restored state) shows within a tenth of a second.
//
// Keyboard: Enter on the button opens the panel and puts the focus on its
// first control; Tab goes through the panel's controls (they follow the
// button in the window's Tab order while the panel is open); Escape in the
// panel, or the button again, closes it. Each control has a title for
// screen readers and a tooltip. The owner adds `button` and `panel` as its
// children (the panel hidden) and places them with place(). Message thread.
class TriggerControls : private juce::Timer
{
public:
    explicit TriggerControls (SorvelAudioProcessor& processorToUse);
    ~TriggerControls() override;

    static constexpr int buttonWidth = 86, buttonHeight = 22;
    static constexpr int panelWidth = 280, panelHeight = 152;

    // The button's text for a source.
    static juce::String describe (TriggerSettings::Source source);

    // The button at `buttonBounds`; the panel under it, right-aligned with
    // it and kept inside `window`.
    void place (juce::Rectangle<int> buttonBounds, juce::Rectangle<int> window);

    void open();
    void close();
    bool isOpen() const { return panel.isVisible(); }

    // Shows the processor's settings now (the timer does it on its own).
    void refresh();

    class Panel : public juce::Component
    {
    public:
        explicit Panel (TriggerControls& ownerToUse);
        void paint (juce::Graphics&) override;
        void resized() override;
        bool keyPressed (const juce::KeyPress&) override;

        juce::Label sourceLabel, thresholdLabel, holdOffLabel;
        juce::ComboBox source;
        juce::Slider threshold, holdOff;
        juce::ToggleButton lookAhead;

    private:
        TriggerControls& owner;
    };

    // A text button in a panel well, lit while its panel is open.
    class OpenButton : public juce::TextButton
    {
    public:
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    OpenButton button;
    Panel panel;

    // The panel's controls in Tab order.
    std::vector<juce::Component*> getPanelStops();

private:
    void timerCallback() override;
    void send();

    SorvelAudioProcessor& processor;
    int shownVersion = -1;
    bool refreshing = false;
};
