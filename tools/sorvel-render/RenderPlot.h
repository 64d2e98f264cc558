#pragma once

#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>
#include <juce_audio_basics/juce_audio_basics.h>

// One envelope lane drawn above the waveforms: a value per audio sample,
// normalised to 0 (panel bottom) .. 1 (panel top), with labelled grid lines.
struct LanePlot
{
    juce::String title;
    juce::Colour colour;
    std::vector<float> values;
    std::vector<std::pair<float, juce::String>> gridLines;
};

// A render at a glance: the active lanes' envelopes, then the input and the
// output waveforms, all on one time axis with the beat grid.
struct RenderPlotData
{
    juce::String title, subtitle;
    const juce::AudioBuffer<float>* input = nullptr;
    const juce::AudioBuffer<float>* output = nullptr;
    juce::String inputTitle, outputTitle;
    double sampleRate = 48000.0;
    double bpm = 120.0;
    int beatsPerBar = 4;
    std::vector<LanePlot> lanes;
};

juce::Image drawRenderPlot (const RenderPlotData& data, int width);
