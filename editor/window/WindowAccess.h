#pragma once

#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "FocusRing.h"
#include "ParameterKeys.h"

class SorvelAudioProcessorEditor;

// The plug-in window without a mouse: the order in which Tab and Shift+Tab
// visit its controls, the focus ring, the keys of the knobs, the fader and
// the buttons, and the names screen readers read for the controls that have
// no text of their own.
//
// Tab order, in reading order: Smooth, Loop, the about button (the logo),
// the preset bar, the trigger button and (while its panel is open) the
// panel's source, threshold, hold-off and look-ahead, Length, Length Type, each lane's tab followed by its switch, the shown
// filter's Slope, Cutoff and Resonance, the envelope editor, the twelve
// presets, Dry/Wet. Hidden controls are skipped. While the about panel is
// open, its Keys button and its link are the only stops.
//
// Knobs and the fader take the ParameterKeys; switches, lane tabs, presets
// and the about button are pressed with Enter; the choice rows and the
// envelope editor have keys of their own. No control uses Space: it goes on
// to the host, whose transport key it is in most hosts (screen readers press
// through the accessibility actions, which need no key). Created by the
// window once its controls are set up, destroyed before them. Message
// thread only.
class WindowAccess
{
public:
    WindowAccess (SorvelAudioProcessorEditor& windowToUse, juce::AudioProcessorValueTreeState& state);
    ~WindowAccess();

    // Every control of the window in Tab order, shown now or not (only the
    // about panel's link while the panel is open).
    std::vector<juce::Component*> getTabStops() const;

    // The window's keyboard focus traverser.
    std::unique_ptr<juce::ComponentTraverser> createTraverser() const;

    FocusRing& getFocusRing() noexcept { return ring; }

private:
    // Enter presses the button that has the focus.
    struct ButtonKeys : public juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    };

    void giveKeys (juce::Slider& slider, juce::AudioProcessorValueTreeState& state, const char* parameterId);

    SorvelAudioProcessorEditor& window;
    std::vector<std::pair<juce::Component*, std::unique_ptr<ParameterKeys>>> parameterKeys;
    ButtonKeys buttonKeys;
    std::vector<juce::Button*> pressable;
    FocusRing ring;

    JUCE_DECLARE_NON_COPYABLE (WindowAccess)
};
