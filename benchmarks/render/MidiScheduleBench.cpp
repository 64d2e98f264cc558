// sorvel-render with many MIDI events at one position. The schedule alone
// (reading the file, ordering it, handing it out block by block over ten
// seconds) for 25,000 to 200,000 note-ons at one tick, which must grow
// linearly (the reported complexity is O(N)); the same with the note-ons
// spread four to a sample; the same with each note-on's note-off at its tick
// (triggers of no length, which a reader that finds each note-on its
// note-off takes in quadratic time); and whole renders of two seconds of
// stereo audio through the built Sorvel.vst3, the way the tool renders:
// 200,000 note-ons at one position must stay under a second.
#include <benchmark/benchmark.h>

#include <map>
#include <tuple>

#include <juce_events/juce_events.h>

#include "MidiSchedule.h"
#include "OfflineRenderer.h"
#include "PluginLoader.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
// At 120 bpm and 48 kHz a quarter note is 24000 samples: one tick a sample.
constexpr int ticksPerQuarterNote = 24000;

// A MIDI file of `count` note-ons, `perSample` to a sample from the first
// (all of them at the first when perSample == count), notes 0 to 127 in turn;
// with `noteOffs`, each note ends where it starts (a trigger of no length).
juce::File notesFile (int count, int perSample, bool noteOffs = false)
{
    static std::map<std::tuple<int, int, bool>, juce::File> made;
    auto& file = made[{ count, perSample, noteOffs }];

    if (file == juce::File())
    {
        juce::MidiMessageSequence track;

        for (int i = 0; i < count; ++i)
        {
            track.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), (double) (i / perSample));

            if (noteOffs)
                track.addEvent (juce::MidiMessage::noteOff (1, i % 128), (double) (i / perSample));
        }

        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerQuarterNote);
        midi.addTrack (track);

        file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("sorvel-bench-notes-" + juce::String (count) + "-" + juce::String (perSample)
                                  + (noteOffs ? "-offs" : "") + ".mid");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        midi.writeTo (stream);
    }

    return file;
}

MidiSchedule scheduleOf (const juce::File& file)
{
    MidiSchedule schedule;
    schedule.addMidiFile (file, bpm, sampleRate);
    schedule.finish();
    return schedule;
}

void handOut (benchmark::State& state, int perSample, bool noteOffs = false)
{
    const auto count = (int) state.range (0);
    const auto file = notesFile (count, perSample == 0 ? count : perSample, noteOffs);
    juce::MidiBuffer block;

    for (auto _ : state)
    {
        const auto schedule = scheduleOf (file);
        int blocks = 0;

        for (juce::int64 position = 0; position < (juce::int64) (10 * sampleRate); ++blocks)
            position += schedule.fillBlock (block, position, 512);

        benchmark::DoNotOptimize (blocks);
    }

    state.SetComplexityN (count);
}

void scheduleAtOnePosition (benchmark::State& state) { handOut (state, 0); }
void scheduleFourToASample (benchmark::State& state) { handOut (state, 4); }
void scheduleTriggersAtOnePosition (benchmark::State& state) { handOut (state, 0, true); }

class NullSource : public SampleSource
{
public:
    void read (juce::AudioBuffer<float>& dest, int numChannels, juce::int64, int numSamples) override
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (dest.getWritePointer (c), 0.25f, numSamples);
    }
};

class CountingSink : public SampleSink
{
public:
    void write (const juce::AudioBuffer<float>& source, int offset, int numSamples) override
    {
        benchmark::DoNotOptimize (source.getReadPointer (0, offset));
        written += numSamples;
    }

    juce::int64 written = 0;
};

void renderThroughSorvel (benchmark::State& state, int perSample)
{
    constexpr int blockSize = 512;
    const auto file = notesFile (200000, perSample == 0 ? 200000 : perSample);
    auto plugin = loadPlugin (juce::File (SORVEL_BENCH_VST3), {}, sampleRate, blockSize);
    configureChannels (*plugin, 2);
    OfflineRenderer::prepare (*plugin, sampleRate, blockSize);

    TransportSettings transport;
    transport.bpm = bpm;

    for (auto _ : state)
    {
        const auto schedule = scheduleOf (file);
        NullSource source;
        CountingSink sink;
        OfflineRenderer renderer (*plugin, transport, sampleRate, blockSize, 2, 2);
        renderer.render (source, (juce::int64) (2 * sampleRate), schedule, sink);

        if (sink.written != (juce::int64) (2 * sampleRate))
            state.SkipWithError ("the render did not write every sample");
    }

    plugin->releaseResources();
}

void renderAtOnePosition (benchmark::State& state) { renderThroughSorvel (state, 0); }
void renderFourToASample (benchmark::State& state) { renderThroughSorvel (state, 4); }
} // namespace

BENCHMARK (scheduleAtOnePosition)->RangeMultiplier (2)->Range (25000, 200000)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);
BENCHMARK (scheduleFourToASample)->RangeMultiplier (2)->Range (25000, 200000)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);
BENCHMARK (scheduleTriggersAtOnePosition)->RangeMultiplier (2)->Range (25000, 200000)->Complexity (benchmark::oN)->Unit (benchmark::kMillisecond);
BENCHMARK (renderAtOnePosition)->Unit (benchmark::kMillisecond);
BENCHMARK (renderFourToASample)->Unit (benchmark::kMillisecond);
