#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "MidiSchedule.h"
#include "OfflinePlayHead.h"
#include "SampleStreams.h"

// Runs audio through a hosted plug-in block by block, as a DAW's offline
// export does: the plug-in is told it is not real-time, sees the host
// transport through a play head and the MIDI events at their samples, and
// its latency is compensated so that the output lines up with the input and
// has the input's length.
class OfflineRenderer
{
public:
    // `fileChannels` is the input's channel count (1 or 2);
    // `pluginChannels` what configureChannels() returned (a mono file in a
    // stereo-only effect is fed to both sides and the two outputs averaged).
    OfflineRenderer (juce::AudioPluginInstance& plugin, const TransportSettings& transport, double sampleRate,
                     int blockSize, int fileChannels, int pluginChannels);

    // Puts the plug-in into offline mode and prepares it for playback.
    static void prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize);

    // Renders `length` samples in blocks of the block size, cut shorter
    // where MIDI events crowd (see MidiSchedule::fillBlock). `progress` is
    // called after every block with the fraction done.
    void render (SampleSource& source, juce::int64 length, const MidiSchedule& midi, SampleSink& sink,
                 const std::function<void (double)>& progress = {});

private:
    juce::AudioPluginInstance& plugin;
    OfflinePlayHead playHead;
    int blockSize, fileChannels, pluginChannels;
};
