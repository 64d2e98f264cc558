#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "RenderOptions.h"

// The host transport of an offline render. Sample 0 of the input sits at
// the start position; while playing, the position of a block's first sample
// s is startPpq + s * bpm / (60 * sampleRate) quarter notes, computed afresh
// for every block (no running sum, so long files do not drift), and rounded
// to the nearest tick when the settings give a PPQ resolution (the time in
// samples stays exact). While stopped the position stays at the start, as a
// DAW's does.
class OfflinePlayHead : public juce::AudioPlayHead
{
public:
    OfflinePlayHead (const TransportSettings& settings, double sampleRate);

    // The input sample at which the next block starts.
    void setBlockStart (juce::int64 sampleIndex) noexcept { blockStart = sampleIndex; }

    juce::Optional<PositionInfo> getPosition() const override;

    // Quarter notes per sample at the render tempo.
    double beatsPerSample() const noexcept;

private:
    TransportSettings settings;
    double sampleRate;
    juce::int64 blockStart = 0;
};
