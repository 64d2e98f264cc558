/*
 * Shows the processor's trigger settings in a button and a drop-down panel and writes the user's
 * edits back. An edit runs from a control's callback through send(), which hands a full set of
 * settings to the processor, and then through refresh(), which reads them back into the controls.
 * Changes made elsewhere arrive by polling: the timer compares the processor's version counter
 * with the one last shown and refreshes when they differ. The panel's visibility is the one record
 * of whether it is open.
 */
#include "TriggerControls.h"

#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"
#include "SorvelLookAndFeel.h"

namespace
{
// Ten polls a second, so an outside change waits about 100 ms at most.
constexpr int refreshHz = 10;
// Four rows and the three gaps between them take 4 * 24 + 3 * 8 = 120 pixels; with the inset above
// and below that is 140, which fits the panel height of 152. Adding a row means raising
// panelHeight too.
constexpr int inset = 10, rowHeight = 24, rowGap = 8, labelWidth = 74;

// The order must match the numeric values of the enumerators: refresh() selects the box item by
// the enum value plus 1, while send() turns the item id back into a source through this array.
const TriggerSettings::Source sources[] = { TriggerSettings::Source::midi, TriggerSettings::Source::audio,
                                            TriggerSettings::Source::both };
} // namespace

juce::String TriggerControls::describe (TriggerSettings::Source source)
{
    switch (source)
    {
        case TriggerSettings::Source::audio: return "Audio";
        case TriggerSettings::Source::both: return "MIDI + Audio";
        case TriggerSettings::Source::midi: break;
    }
    // The midi case breaks out to here, so a value outside the enumerators also reads as MIDI and
    // the function returns text on every path.
    return "MIDI";
}

// Members are initialised in the order they are declared, so the panel is built before the
// processor reference is bound. The panel's constructor may therefore store its owner and set up
// callbacks, but must not call send() or refresh().
TriggerControls::TriggerControls (SorvelAudioProcessor& processorToUse)
    : panel (*this), processor (processorToUse)
{
    button.setTooltip ("What restarts the envelopes: MIDI notes, the hits in the audio, or both. "
                       "Click, or Enter, for the threshold, hold-off and look-ahead; Escape closes them.");
    button.setWantsKeyboardFocus (true);
    button.onClick = [this] {
        if (isOpen())
            close();
        else
            open();
    };

    // Fills the controls and replaces the initial shownVersion of -1 before the first timer tick
    // compares it.
    refresh();
    startTimerHz (refreshHz);
}

TriggerControls::~TriggerControls() { stopTimer(); }

TriggerControls::Panel::Panel (TriggerControls& ownerToUse) : owner (ownerToUse)
{
    setTitle ("Trigger settings");
    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    setWantsKeyboardFocus (false);

    styleLabel (sourceLabel, "Trigger", juce::Justification::centredLeft);
    styleLabel (thresholdLabel, "Threshold", juce::Justification::centredLeft);
    styleLabel (holdOffLabel, "Hold-off", juce::Justification::centredLeft);

    // Item ids start at 1 because a ComboBox reserves 0 for "nothing selected".
    for (int k = 0; k < 3; ++k)
        source.addItem (describe (sources[k]), k + 1);

    source.setTitle ("Trigger source");
    source.setTooltip ("MIDI: note-ons restart the envelopes. Audio: the hits in the input do. MIDI + Audio: both. "
                       "Keys: Up and Down choose.");
    source.setWantsKeyboardFocus (true);
    source.onChange = [this] { owner.send(); };

    // Tooltips before the style, whose text box is made with the slider's tooltip.
    threshold.setTooltip ("How loud a hit must get to trigger, in dBFS (the louder channel's peak). Keys: the arrows "
                          "step it by 0.5 dB.");
    threshold.setSliderStyle (juce::Slider::LinearBar);
    threshold.setRange (TriggerSettings::lowestThresholdDb, TriggerSettings::highestThresholdDb, 0.5);
    threshold.setTextValueSuffix (" dBFS");
    threshold.setNumDecimalPlacesToDisplay (1);
    threshold.setTitle ("Threshold");
    threshold.setWantsKeyboardFocus (true);
    threshold.onValueChange = [this] { owner.send(); };

    holdOff.setTooltip ("The shortest time between two hits, so that a decay or a flam triggers once. Keys: the arrows "
                        "step it by 1 ms.");
    holdOff.setSliderStyle (juce::Slider::LinearBar);
    holdOff.setRange (TriggerSettings::shortestHoldOffMs, TriggerSettings::longestHoldOffMs, 1.0);
    // Puts 100 ms at the middle of the bar, which gives the short times more travel. The skew is
    // worked out from the current range, so this has to follow setRange().
    holdOff.setSkewFactorFromMidPoint (100.0);
    holdOff.setTextValueSuffix (" ms");
    holdOff.setNumDecimalPlacesToDisplay (0);
    holdOff.setTitle ("Hold-off");
    holdOff.setWantsKeyboardFocus (true);
    holdOff.onValueChange = [this] { owner.send(); };

    lookAhead.setButtonText ("Look-ahead (5 ms latency)");
    lookAhead.setTitle ("Look-ahead");
    lookAhead.setTooltip ("Delays the audio by 5 ms, reported to the host, so that each restart lands on its hit's "
                          "first sample. Keys: Enter switches it.");
    lookAhead.setWantsKeyboardFocus (true);
    lookAhead.onClick = [this] { owner.send(); };

    // The children are made visible here while the panel itself stays hidden, so showing or hiding
    // the panel is enough to switch them all.
    for (auto* c : std::initializer_list<juce::Component*> { &sourceLabel, &source, &thresholdLabel, &threshold,
                                                            &holdOffLabel, &holdOff, &lookAhead })
        addAndMakeVisible (c);
}

void TriggerControls::OpenButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawPanel (g, getLocalBounds().toFloat(), 4.0f);
    juce::TextButton::paintButton (g, highlighted, down);
}

void TriggerControls::Panel::paint (juce::Graphics& g)
{
    drawPanel (g, getLocalBounds().toFloat(), 6.0f);
}

void TriggerControls::Panel::resized()
{
    // At the full 280 by 152 pixels the inner width is 260: 74 for a label and 186 for its
    // control. The rows start at y = 10, 42, 74 and 106, as each call of row() also takes the gap
    // below it.
    auto area = getLocalBounds().reduced (inset);
    const auto row = [&area] {
        auto r = area.removeFromTop (rowHeight);
        area.removeFromTop (rowGap);
        return r;
    };

    auto r = row();
    sourceLabel.setBounds (r.removeFromLeft (labelWidth));
    source.setBounds (r);
    r = row();
    thresholdLabel.setBounds (r.removeFromLeft (labelWidth));
    threshold.setBounds (r);
    r = row();
    holdOffLabel.setBounds (r.removeFromLeft (labelWidth));
    holdOff.setBounds (r);
    lookAhead.setBounds (row());
}

bool TriggerControls::Panel::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unused, so they travel on to the parent components.
    if (key != juce::KeyPress::escapeKey)
        return false;

    owner.close();
    return true;
}

void TriggerControls::place (juce::Rectangle<int> buttonBounds, juce::Rectangle<int> window)
{
    button.setBounds (buttonBounds);
    // A button whose right edge is at 500 puts the panel at x = 500 - 280 = 220, with 8 pixels
    // between the two. If that would leave the window, constrainedWithin() moves the panel back
    // inside.
    auto bounds = juce::Rectangle<int> (buttonBounds.getRight() - panelWidth, buttonBounds.getBottom() + 8, panelWidth,
                                        panelHeight);
    panel.setBounds (bounds.constrainedWithin (window));
}

void TriggerControls::open()
{
    refresh();
    panel.setVisible (true);
    // False keeps toFront() from taking the keyboard focus; the focus is set below, on the first
    // control.
    panel.toFront (false);
    button.setToggleState (true, juce::dontSendNotification);

    // A component can take the focus only while it is on screen, so opening the panel in a window
    // that is not showing just skips this.
    if (panel.isShowing())
        panel.source.grabKeyboardFocus();
}

void TriggerControls::close()
{
    // Has to be asked before the panel is hidden, because a hidden component loses the focus. True
    // includes the panel's children, where the focus normally sits.
    const auto hadFocus = panel.hasKeyboardFocus (true);
    panel.setVisible (false);
    button.setToggleState (false, juce::dontSendNotification);

    // The focus goes back to the button just when the panel had it, so closing the panel does not
    // pull the focus away from some other control.
    if (hadFocus && button.isShowing())
        button.grabKeyboardFocus();
}

std::vector<juce::Component*> TriggerControls::getPanelStops()
{
    return { &panel.source, &panel.threshold, &panel.holdOff, &panel.lookAhead };
}

void TriggerControls::refresh()
{
    const auto settings = processor.getTriggerSettings();
    shownVersion = processor.triggerVersion.load();
    // Makes send() return at once while the controls are being filled, so that a half-filled panel
    // cannot be written back to the processor. The old value returns when the function ends, on
    // any path.
    const juce::ScopedValueSetter<bool> quiet (refreshing, true);

    const auto text = describe (settings.source);
    button.setButtonText (text);
    button.setTitle ("Trigger: " + text);
    panel.source.setSelectedId ((int) settings.source + 1, juce::dontSendNotification);
    panel.threshold.setValue (settings.thresholdDb, juce::dontSendNotification);
    panel.holdOff.setValue (settings.holdOffMs, juce::dontSendNotification);
    panel.lookAhead.setToggleState (settings.lookAhead, juce::dontSendNotification);
}

void TriggerControls::send()
{
    if (refreshing)
        return;

    // One changed control sends all four values, read from the panel as it stands now.
    TriggerSettings settings;
    const auto id = panel.source.getSelectedId();
    // Id 3 gives sources[2], both; an id of 0, when nothing is selected, falls back to midi
    // instead of indexing before the array.
    settings.source = id >= 1 && id <= 3 ? sources[id - 1] : TriggerSettings::Source::midi;
    settings.thresholdDb = (float) panel.threshold.getValue();
    settings.holdOffMs = (float) panel.holdOff.getValue();
    settings.lookAhead = panel.lookAhead.getToggleState();
    processor.setTriggerSettings (settings);
    // Brings the button's text up to date and shows the settings as the processor now holds them,
    // without waiting for the timer.
    refresh();
}

void TriggerControls::timerCallback()
{
    if (processor.triggerVersion.load() != shownVersion)
        refresh();
}
