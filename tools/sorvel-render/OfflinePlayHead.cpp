/*
 * Answers the plug-in's transport queries from fixed settings and the start of the current block,
 * so the render loop must call setBlockStart() before it processes each block.
 */
#include "OfflinePlayHead.h"

#include <cmath>

OfflinePlayHead::OfflinePlayHead (const TransportSettings& transport, double rate)
    : settings (transport), sampleRate (rate)
{
}

double OfflinePlayHead::beatsPerSample() const noexcept
{
    return settings.bpm / (60.0 * sampleRate);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> OfflinePlayHead::getPosition() const
{
    const auto elapsed = settings.playing ? blockStart : juce::int64 { 0 };
    auto ppq = settings.startPpq + (double) elapsed * settings.bpm / (60.0 * sampleRate);

    // At a resolution of 960, position 1.0004 is 960.384 ticks, which rounds to 960 and gives 1.0.
    // The bar values below use the rounded position.
    if (settings.ppqResolution > 0)
        ppq = std::round (ppq * settings.ppqResolution) / settings.ppqResolution;

    // The timeline in samples counts from quarter note 0 at the render tempo.
    const auto startSamples = (juce::int64) std::llround (settings.startPpq * 60.0 / settings.bpm * sampleRate);
    const auto timeInSamples = startSamples + elapsed;

    // In quarter notes: 6/8 gives 4 * 6 / 8 = 3.
    const auto barLength = 4.0 * settings.timeSigNumerator / settings.timeSigDenominator;

    PositionInfo info;
    info.setBpm (settings.bpm);
    info.setTimeSignature (TimeSignature { settings.timeSigNumerator, settings.timeSigDenominator });
    info.setPpqPosition (ppq);
    // Rounding down also holds before quarter note 0: in 4/4, position -1 lies in bar -1, which
    // starts at -4.
    info.setPpqPositionOfLastBarStart (std::floor (ppq / barLength) * barLength);
    info.setBarCount ((juce::int64) std::floor (ppq / barLength));
    info.setTimeInSamples (timeInSamples);
    info.setTimeInSeconds ((double) timeInSamples / sampleRate);
    info.setIsPlaying (settings.playing);
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}
