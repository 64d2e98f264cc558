#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

#include "HitMarkQueue.h"

// The audio trigger's hits on the audio view: each hit that restarted the
// envelopes leaves a small tick on the time axis (the plot's bottom edge)
// where it cut the running cycle, which fades out over two seconds. The
// newest few are kept. Message thread: the owner's timer calls take(), its
// paint() calls paint().
class HitTicks
{
public:
    static constexpr int maxTicks = 16;
    static constexpr double fadeMs = 2000.0;
    static constexpr float tickHeight = 7.0f, tickWidth = 2.0f;

    // Takes the new marks from `queue` and repaints what changed over
    // `area` of `component` (new ticks, fading ones, expired ones).
    void take (HitMarkQueue& queue, double nowMs, juce::Component& component, juce::Rectangle<float> area);

    void paint (juce::Graphics& g, juce::Rectangle<float> area, double nowMs) const;

    // How many ticks show now.
    int numShown (double nowMs) const;

    // The tick's rectangle for a cycle position.
    static juce::Rectangle<float> tickBounds (juce::Rectangle<float> area, float position);

private:
    struct Tick
    {
        float position = 0.0f;
        double bornMs = -1.0e12;
    };

    std::array<Tick, maxTicks> ticks {};
    int next = 0;
};
