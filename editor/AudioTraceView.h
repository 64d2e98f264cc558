#pragma once

#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "AudioTrace.h"
#include "SorvelPalette.h"

// Draws the recorded audio of the cycle behind the envelope: per pixel
// column the peak level of the bins the column covers, symmetric about the
// middle line, on a decibel scale (0 dBFS fills the half height, -24 dBFS
// half of it, -48 dBFS and below nothing). Two layers: the input in a dim
// neutral tone, the output over it in the lane colour at low alpha, so what
// the lanes take away shows as input without output. Drawn in whole pixels
// on the plot's dark panel, before the grid. A silent trace draws nothing.
// Message thread; reads the bins without a lock.
class AudioTraceView
{
public:
    static constexpr float floorDb = -48.0f;
    static constexpr juce::uint32 inputArgb = SorvelPalette::shapeIdle;
    static constexpr float inputAlpha = 0.22f;
    static constexpr float outputAlpha = 0.34f;

    explicit AudioTraceView (const AudioTrace& traceToShow) noexcept : trace (traceToShow) {}

    // A peak's share of the half height: 0..1.
    static float levelOf (float peak) noexcept;

    // Whether any bin holds a level that would be drawn.
    bool hasAudio() const noexcept;

    // Draws both layers over `area` (the plot area), limited to the
    // graphics context's clip.
    void paint (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour laneColour) const;

    // Repaints the columns of `area` the play position passed going from
    // phase `from` to phase `to` (0..1; a step back wraps round the end),
    // where the bins were refreshed.
    static void repaintPassed (juce::Component& component, juce::Rectangle<float> area, float from, float to);

    // True once after each clearing of the trace (a new cycle length): the
    // whole picture is then due for a repaint.
    bool takeClearing() noexcept;

private:
    const AudioTrace& trace;
    std::uint32_t seenClears = 0;
};
