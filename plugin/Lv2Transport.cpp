/*
 * Extends the host's occasional position reports to each block after the first report. The musical
 * position is not summed block by block but computed from an anchor, a sample and its beat, at the
 * current tempo; the anchor moves when a report brings a musical position, a jump or a new tempo.
 * The sample at which the next block should start is carried over and tells whether a report
 * continues the timeline.
 */
#include "Lv2Transport.h"

#include <cmath>

void Lv2Transport::reset() noexcept
{
    *this = Lv2Transport();
}

juce::Optional<Lv2Transport::PositionInfo> Lv2Transport::follow (const juce::Optional<PositionInfo>& reported,
                                                                 int numSamples, double sampleRate) noexcept
{
    const double beatsPerSamplePerBpm = sampleRate > 0.0 ? 1.0 / (60.0 * sampleRate) : 0.0;
    const auto positionAt = [&] (juce::int64 sample, double tempo) noexcept
    {
        return anchorPpq + (double) (sample - anchorSample) * tempo * beatsPerSamplePerBpm;
    };

    juce::int64 sample = nextSample;

    if (reported.hasValue())
    {
        const auto& report = *reported;
        const auto reportedSample = report.getTimeInSamples();
        const bool continues = known && (! reportedSample || *reportedSample == nextSample);
        const double previousBpm = bpm;

        if (reportedSample)
            sample = *reportedSample;

        hasSamples = reportedSample.hasValue();
        playing = report.getIsPlaying();

        if (const auto tempo = report.getBpm(); tempo && *tempo > 0.0 && std::isfinite (*tempo))
            bpm = *tempo;

        if (const auto ppq = report.getPpqPosition())
        {
            hasPpq = true;
            anchorSample = sample;
            anchorPpq = *ppq;
        }
        else if (continues && hasPpq)
        {
            // The timeline runs on; a new tempo applies from here.
            if (bpm != previousBpm)
            {
                // Beats so far are counted at the old tempo, and before anchorSample moves, since
                // positionAt reads it. At 48 kHz, a change from 120 to 60 after 48000 samples
                // anchors at beat 2.
                anchorPpq = positionAt (sample, previousBpm);
                anchorSample = sample;
            }
        }
        else if (reportedSample && bpm > 0.0)
        {
            hasPpq = true;
            anchorSample = sample;
            anchorPpq = (double) sample * bpm * beatsPerSamplePerBpm;
        }
        else
        {
            hasPpq = false;
        }

        known = true;
    }
    else if (! known)
    {
        return {};
    }

    PositionInfo info;
    info.setIsPlaying (playing);

    if (bpm > 0.0)
        info.setBpm (bpm);

    if (hasPpq)
        info.setPpqPosition (positionAt (sample, bpm));

    // Without reported samples the count is internal and is not passed on.
    if (hasSamples && sampleRate > 0.0)
    {
        info.setTimeInSamples (sample);
        info.setTimeInSeconds ((double) sample / sampleRate);
    }

    // While stopped the sample stays put, so a repeated report of it still continues the timeline.
    nextSample = sample + (playing ? numSamples : 0);
    return info;
}
