/*
 * Answers each query from one stored PositionInfo; clearing hasPosition makes it return nothing,
 * like a host without a transport.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host transport whose answers a test sets directly.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};
        return info;
    }

    void set (bool playing, std::optional<double> ppq, std::optional<double> bpm)
    {
        hasPosition = true;
        // Starts from an empty PositionInfo, so a ppq or bpm left out is absent, not carried over
        // from an earlier call.
        info = {};
        info.setIsPlaying (playing);
        if (ppq)
            info.setPpqPosition (*ppq);
        if (bpm)
            info.setBpm (*bpm);
    }

    bool hasPosition = true;
    PositionInfo info;
};
