#pragma once

#include <atomic>

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The Standalone application's transport: a tempo, play and stop, and a
// song position in quarter notes (a bar is four of them) that runs while
// playing, so that the envelopes follow a timeline as in a host. It is the
// plug-in's play head, and an audio callback of the device after the
// plug-in's player: each block the device plays moves it on, after the
// plug-in has read where the block starts. Stopped, it reports no transport,
// and the plug-in runs on its own clock as without a host. Stop goes back to
// the start. Tempo, play and stop are set on the message thread; the
// position is read there for display.
class StandaloneTransport : public juce::AudioPlayHead,
                            public juce::AudioIODeviceCallback
{
public:
    static constexpr double defaultTempo = 120.0, minimumTempo = 20.0, maximumTempo = 300.0;

    void setTempo (double bpm) noexcept;
    double getTempo() const noexcept { return tempo.load(); }

    void play() noexcept;
    void stop() noexcept;
    bool isPlaying() const noexcept { return playing.load(); }

    // Where the song is, in quarter notes from its start.
    double getQuarterNotes() const noexcept { return quarterNotes.load(); }

    // "bar 1, beat 1" at the start; bars and beats counted from 1, four beats a bar.
    static juce::String describePosition (double quarterNotes);

    // Moves the position on by a block of that many samples at that rate, if playing.
    void advance (int numSamples, double sampleRate) noexcept;

    // juce::AudioPlayHead
    juce::Optional<PositionInfo> getPosition() const override;

    // juce::AudioIODeviceCallback: moves on by each block; writes silence
    // (the device adds what its callbacks write).
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}

private:
    std::atomic<double> tempo { defaultTempo };
    std::atomic<double> quarterNotes { 0.0 };
    std::atomic<double> deviceRate { 48000.0 };
    std::atomic<juce::int64> samples { 0 };
    std::atomic<bool> playing { false };
};
