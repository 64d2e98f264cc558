/*
 * Runs the input through the plug-in block by block and hands the sink as many samples as the
 * input has, lined up with it. render() feeds `latency` extra samples at the end to push out the
 * delayed tail, and drops as many from the start of the output. It does not call prepare(), so the
 * caller must have prepared the plug-in with the same rate and block size.
 */
#include "OfflineRenderer.h"

OfflineRenderer::OfflineRenderer (juce::AudioPluginInstance& p, const TransportSettings& transport,
                                  double sampleRate, int block, int inputChannels, int processedChannels)
    : plugin (p), playHead (transport, sampleRate), blockSize (block), fileChannels (inputChannels),
      pluginChannels (processedChannels)
{
}

// The offline flag is set first, so that the plug-in can already see it while it prepares.
void OfflineRenderer::prepare (juce::AudioPluginInstance& instance, double sampleRate, int block)
{
    instance.setNonRealtime (true);
    instance.prepareToPlay (sampleRate, block);
}

void OfflineRenderer::render (SampleSource& source, juce::int64 length, const MidiSchedule& midi, SampleSink& sink,
                              const std::function<void (double)>& progress)
{
    plugin.setPlayHead (&playHead);

    const auto latency = (juce::int64) juce::jmax (0, plugin.getLatencySamples());
    const auto total = length + latency;
    // The plug-in works in place, so the buffer needs room for its inputs or its outputs,
    // whichever are more.
    const auto bufferChannels = juce::jmax (pluginChannels, plugin.getTotalNumInputChannels(),
                                            plugin.getTotalNumOutputChannels());

    juce::AudioBuffer<float> io (bufferChannels, blockSize);
    juce::AudioBuffer<float> out (fileChannels, blockSize);
    juce::MidiBuffer events;
    juce::int64 written = 0;

    for (juce::int64 position = 0; position < total;)
    {
        // A block that would carry too many MIDI events ends early, before
        // the sample that would take it past them.
        const auto n = midi.fillBlock (events, position, (int) juce::jmin<juce::int64> (blockSize, total - position));

        // The buffer still holds the last block's output. Clearing it leaves silence wherever the
        // source writes nothing.
        io.clear();
        source.read (io, fileChannels, position, n);

        // A mono file feeds both sides of a stereo plug-in; the two outputs are averaged back to
        // one channel below.
        if (fileChannels == 1 && pluginChannels == 2)
            io.copyFrom (1, 0, io, 0, 0, n);

        playHead.setBlockStart (position);

        // A view of the first n samples of `io`, not a copy, so the plug-in's output lands in
        // `io`.
        juce::AudioBuffer<float> block (io.getArrayOfWritePointers(), bufferChannels, n);
        plugin.processBlock (block, events);

        // The first `latency` samples out are the plug-in's delay line.
        const auto skip = (int) juce::jlimit<juce::int64> (0, n, latency - position);
        // With a latency of 1000 and blocks of 512, the first block is skipped whole; the second
        // skips 488 and keeps 24, and later ones skip nothing.
        const auto keep = (int) juce::jmin<juce::int64> (n - skip, length - written);

        if (keep > 0)
        {
            if (fileChannels == 1 && pluginChannels == 2)
            {
                out.copyFrom (0, 0, io.getReadPointer (0, skip), keep, 0.5f);
                out.addFrom (0, 0, io.getReadPointer (1, skip), keep, 0.5f);
            }
            else
            {
                for (int c = 0; c < fileChannels; ++c)
                    out.copyFrom (c, 0, io, c, skip, keep);
            }

            sink.write (out, 0, keep);
            written += keep;
        }

        position += n;

        if (progress)
            progress ((double) position / (double) juce::jmax<juce::int64> (1, total));
    }

    // The play head belongs to this object, which the plug-in may outlive.
    plugin.setPlayHead (nullptr);
}
