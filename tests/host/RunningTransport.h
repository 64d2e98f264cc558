#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A host's transport playing from the start of the song in 4/4; the caller
// advances `samples` by each block it processes.
class RunningTransport : public juce::AudioPlayHead
{
public:
    RunningTransport (double sampleRateToUse, double bpmToUse) : sampleRate (sampleRateToUse), bpm (bpmToUse) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / sampleRate);
        info.setPpqPosition ((double) samples / sampleRate * bpm / 60.0);
        return info;
    }

    const double sampleRate, bpm;
    juce::int64 samples = 0;
};
