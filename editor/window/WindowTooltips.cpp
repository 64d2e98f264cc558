/*
 * Sets the help texts of the window's controls in one pass. Most texts join a description of what
 * the control does with the keys that work on it, and knobs and choice rows share one key text
 * each, so a change to their keys is worded in a single place. giveTo() needs the controls to
 * exist already, because it reaches them through the window's getters.
 */
#include "WindowTooltips.h"

#include "ShapePresets.h"
#include "SorvelAudioProcessorEditor.h"

namespace WindowTooltips
{
namespace
{
// Starts with a space because it is appended straight after a sentence; the same holds for
// choiceKeys.
const juce::String knobKeys = " Keys: Up and Down step it (Shift: finer), Page Up and Page Down in large steps, Home and End "
                              "to the ends.";
const juce::String choiceKeys = " Keys: Left and Right choose, Home and End the first and the last.";

// The order matters: the new text box takes the tooltip the slider has at that moment, so
// rebuilding it before setTooltip() would leave the box with the old text.
void setSliderTooltip (juce::Slider& slider, const juce::String& text)
{
    slider.setTooltip (text);
    // The text box is made anew so that it shows the tooltip too.
    slider.lookAndFeelChanged();
}
} // namespace

void giveTo (SorvelAudioProcessorEditor& window)
{
    setSliderTooltip (window.getSmoothKnob().slider,
                      "Smooth: how softly the envelopes round their corners. Drag up or down, or click the number to "
                      "type one." + knobKeys);
    setSliderTooltip (window.getMixKnob().slider,
                      "Dry/Wet: how much of the shaped sound is heard beside the input (0 %: the input alone). Drag up "
                      "or down." + knobKeys);

    window.getDivisionButtons().setTooltip ("Length: how long one cycle of the envelopes is, from a 1/32 note to 4 bars "
                                            "(a bar is always four quarter notes)." + choiceKeys);
    window.getModifierButtons().setTooltip ("Length type: the Length straight, dotted (one and a half times as long) or "
                                            "as a triplet (two thirds as long)." + choiceKeys);

    // The order must follow the lane index of getLaneTab(). The names are plain character
    // pointers, so each is wrapped in a juce::String below; two such pointers cannot be joined
    // with a plus.
    const char* const laneNames[] = { "Volume", "Low Pass", "High Pass" };

    for (int i = 0; i < 3; ++i)
        window.getLaneTab (i).tab.setTooltip ("Show and edit the " + juce::String (laneNames[i])
                                              + " envelope. Keys: Enter (with the focus on the tab).");

    // Both filters get the same texts, since the wording holds for low pass and high pass alike.
    for (int j = 0; j < 2; ++j)
    {
        auto& filter = window.getFilterControls (j);
        filter.slope->setTooltip ("Slope: how steeply the filter cuts beyond its cutoff, 12 or 24 dB per octave." + choiceKeys);
        // The cutoff knob keeps the window's own tooltip; its text box is made anew to show it.
        filter.cutoff.slider.lookAndFeelChanged();
        // Unlike the cutoff, the resonance has its tooltip replaced here, so it goes through the
        // helper that sets the text and rebuilds the box together.
        setSliderTooltip (filter.resonance.slider,
                          "Resonance: how strongly the filter rings at its cutoff. Drag up or down, or click the number "
                          "to type one." + knobKeys);
    }

    window.getPresetsLabel().setTooltip ("Presets here are shapes for the shown lane: a click replaces that lane's "
                                         "envelope (Ctrl+Z takes it back). Whole sounds are in the preset bar at the top.");

    const auto& presets = window.getPresetButtons();

    // Numbers shown to the user start at 1, so index 0 reads "Shape 1"; describePreset() gets the
    // index itself. WindowAccess numbers the buttons' titles the same way, which keeps the spoken
    // and the shown number equal.
    for (int k = 0; k < presets.size(); ++k)
        presets[k]->setTooltip ("Shape " + juce::String (k + 1) + ", " + describePreset (k)
                                + ": replaces the shown lane's envelope (Ctrl+Z takes it back). "
                                  "Keys: Enter (with the focus on the shape).");

    auto& bar = window.getPresetBar();
    bar.setTooltip ("Presets of whole sounds: all three envelopes and every control. Click the name for the preset menu "
                    "(save, rename, import, export). Keys: Left and Right step through the presets, Enter opens the menu.");
    // The arrow buttons name keys that act with the focus on the bar, as the bar is the Tab stop
    // and these two buttons are not in the list of stops.
    bar.getPreviousButton().setTooltip ("Previous preset (whole sound). Keys: Left, with the focus on the preset bar.");
    bar.getNextButton().setTooltip ("Next preset (whole sound). Keys: Right, with the focus on the preset bar.");
}
} // namespace WindowTooltips
