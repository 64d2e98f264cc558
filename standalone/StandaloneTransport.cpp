/*
 * Keeps a song position that the device callback moves on while the plug-in and the window read
 * it, shared through atomics. The device's start stores the sample rate, each callback passes its
 * block length and that rate to advance, and getPosition turns the counters into play head data.
 * The playing flag gates both advance and getPosition.
 */
#include "StandaloneTransport.h"

#include <cmath>

void StandaloneTransport::setTempo (double bpm) noexcept
{
    // NaN and infinity leave the old tempo in place; a finite 500 becomes 300.
    if (std::isfinite (bpm))
        tempo.store (juce::jlimit (minimumTempo, maximumTempo, bpm));
}

void StandaloneTransport::play() noexcept
{
    playing.store (true);
}

void StandaloneTransport::stop() noexcept
{
    // Cleared first, so that a block starting after this leaves the zeroed counters alone.
    playing.store (false);
    quarterNotes.store (0.0);
    samples.store (0);
}

juce::String StandaloneTransport::describePosition (double position)
{
    // Position 5.5 gives 5 whole beats: bar 2, beat 2. Negative and non-finite positions show as
    // the start.
    const auto beats = std::isfinite (position) && position > 0.0 ? std::floor (position) : 0.0;
    const auto bar = (juce::int64) (beats / 4.0) + 1;
    const auto beat = (juce::int64) std::fmod (beats, 4.0) + 1;
    return "bar " + juce::String (bar) + ", beat " + juce::String (beat);
}

void StandaloneTransport::advance (int numSamples, double sampleRate) noexcept
{
    if (! playing.load() || numSamples <= 0 || ! (sampleRate > 0.0))
        return;

    // A stop that comes in between wins: the position it set stays.
    auto now = quarterNotes.load();
    // At 120 bpm, 480 samples at 48000 Hz add 0.02 quarter notes. The weak form could fail for no
    // reason and lose a block.
    quarterNotes.compare_exchange_strong (now, now + (double) numSamples / sampleRate * tempo.load() / 60.0);
    samples.fetch_add (numSamples);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> StandaloneTransport::getPosition() const
{
    // Stopped, there is no transport: the plug-in keeps its own clock.
    if (! playing.load())
        return {};

    const auto position = quarterNotes.load();
    PositionInfo info;
    info.setIsPlaying (true);
    info.setBpm (tempo.load());
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPosition (position);
    // Position 5.5 lies in the bar that began at 4.
    info.setPpqPositionOfLastBarStart (std::floor (position / 4.0) * 4.0);
    info.setTimeInSamples (samples.load());
    info.setTimeInSeconds ((double) samples.load() / deviceRate.load());
    return info;
}

void StandaloneTransport::audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                                            int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    for (int channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputs[channel], numSamples);

    advance (numSamples, deviceRate.load());
}

void StandaloneTransport::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // Only a positive rate is stored, since getPosition divides by it.
    if (device != nullptr && device->getCurrentSampleRate() > 0.0)
        deviceRate.store (device->getCurrentSampleRate());
}
