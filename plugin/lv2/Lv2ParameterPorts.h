#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2PortLayout.h"

class SorvelAudioProcessor;

// Where the host's control ports and the window's moves meet.
//
// Host to plug-in: run() hands the control ports to takeHostValues(). A port
// whose value differs from the one last seen there (at first, the default the
// data files give it) is the host's change: its plain value (limited to the
// parameter's range and steps) goes straight to
// the value the audio thread reads, so it sounds in this block, and is left
// for the message thread, where applyHostValues() moves the parameter itself
// (the window follows, the saved state has it) without reporting it back.
// A port that keeps its value leaves the parameter as the window, a state or
// a preset set it.
//
// Plug-in to host: every change of a parameter that does not come from the
// host (a move in the window, a preset, a restored state), and every gesture,
// goes to the window's sink, which writes it to the host as a user's change
// (with touch for automation writing). While the window holds a gesture on a
// parameter, the host's echoes of earlier values do not move it back.
class Lv2ParameterPorts final : private juce::AudioProcessorListener
{
public:
    // What the window tells the host (the LV2 UI's port writes and touch).
    struct Sink
    {
        virtual ~Sink() = default;
        virtual void parameterMoved (std::uint32_t port, float plainValue) = 0;
        virtual void parameterTouched (std::uint32_t port, bool grabbed) = 0;
    };

    explicit Lv2ParameterPorts (SorvelAudioProcessor& processor);
    ~Lv2ParameterPorts() override;

    // Audio thread: the control ports' buffers (null where unconnected), by
    // parameter. No allocation, no lock.
    void takeHostValues (const std::array<const float*, Lv2PortLayout::numParameters>& ports) noexcept;

    // Message thread (or a thread the host saves or restores on): moves the
    // parameters the host changed since the last call.
    void applyHostValues();

    // A value the host reports to the window (port_event), taken at once.
    void hostValue (std::uint32_t port, float plainValue);

    // The window's sink, or none. Not the audio thread.
    void setSink (Sink* sink);

    // The plain value of a parameter's port.
    float plainValue (std::uint32_t parameterIndex) const;

    juce::RangedAudioParameter* parameter (std::uint32_t index) const noexcept;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void moveFromHost (std::uint32_t index, float plain);
    float legalValue (std::uint32_t index, float plain) const noexcept;

    SorvelAudioProcessor& processor;
    std::array<juce::RangedAudioParameter*, Lv2PortLayout::numParameters> parameters {};
    std::array<std::atomic<float>*, Lv2PortLayout::numParameters> rawValues {};

    // Audio thread.
    std::array<float, Lv2PortLayout::numParameters> lastPortValues {};

    // Audio thread to message thread: the plain value of each host change
    // and a flag per parameter that one is waiting.
    std::array<std::atomic<float>, Lv2PortLayout::numParameters> pendingValues {};
    std::array<std::atomic<bool>, Lv2PortLayout::numParameters> pending {};

    std::array<std::atomic<bool>, Lv2PortLayout::numParameters> inGesture {};
    std::atomic<int> movingFromHost { 0 };

    juce::CriticalSection sinkLock;
    Sink* sink = nullptr;
};
