#pragma once

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "AudioTrace.h"
#include "SorvelPalette.h"

// Draws the recorded audio of the cycle behind the envelope: per pixel
// column the peak level of the bins the column covers, symmetric about the
// middle line, as the square root of the peak (0 dBFS fills the half height,
// -12 dBFS half of it, -24 dBFS a quarter; below -60 dBFS nothing), so a
// quiet hi-hat shows and a kick still stands out. Two layers: the input in a dim
// neutral tone, the output over it in the lane colour at low alpha, so what
// the lanes take away shows as input without output. Drawn in whole pixels
// on the plot's dark panel, before the grid. A silent trace draws nothing.
// Message thread; reads the bins without a lock.
class AudioTraceView
{
public:
    static constexpr float quietest = 0.001f; // -60 dBFS
    static constexpr juce::uint32 inputArgb = SorvelPalette::shapeIdle;
    static constexpr float inputAlpha = 0.18f;
    static constexpr float outputAlpha = 0.3f;

    explicit AudioTraceView (const AudioTrace& traceToShow) noexcept : trace (traceToShow) {}

    // A peak's share of the half height: 0..1.
    static float levelOf (float peak) noexcept;

    // Whether any bin holds a level that would be drawn.
    bool hasAudio() const noexcept;

    // Draws both layers over `area` (the plot area), limited to the
    // graphics context's clip.
    void paint (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour laneColour) const;

    // Repaints what the recording changed since the previous call: the
    // columns of `area` over the bins entered since then, or the whole of it
    // after a clearing or a full cycle. Called by the owner's timer.
    void repaintChanges (juce::Component& component, juce::Rectangle<float> area);

private:
    const AudioTrace& trace;
    std::uint32_t seenClears = 0;
    std::uint32_t seenEntries = 0;
    int seenBin = -1;
};
