#pragma once

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The keys of a knob or fader: Up or Right raise its parameter by a step,
// Down or Left lower it (Shift: a fine step), Page Up and Page Down move it
// by a large step, Home and End set the ends of its range. Steps are parts
// of the parameter's normalised range. Each key-driven change is one
// complete change gesture of the parameter, so hosts record automation as
// for a drag; the slider follows through its attachment. Attached to the
// slider as a key listener, it runs before the slider's own key handling.
class ParameterKeys : public juce::KeyListener
{
public:
    static constexpr float step = 0.01f;
    static constexpr float fineStep = 0.001f;
    static constexpr float largeStep = 0.1f;

    // The parameter must outlive the listener.
    explicit ParameterKeys (juce::RangedAudioParameter& parameterToUse) : parameter (parameterToUse) {}

    // The normalised value a key gives from `normalised`, held to 0..1, or
    // nothing when the key is not one of these.
    static std::optional<float> valueAfter (const juce::KeyPress& key, float normalised);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

private:
    juce::RangedAudioParameter& parameter;
};
