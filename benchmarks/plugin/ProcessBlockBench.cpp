// Real-time factors of processBlock (seconds of audio per second of CPU),
// stereo, 48 kHz, 512-sample blocks, loop on, host playing; and a reference
// chain of the framework's state-variable filters doing the same sweep.
#include <benchmark/benchmark.h>

#include <juce_dsp/juce_dsp.h>

#include "FakePlayHead.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

enum class Input { noise, silence, denormal };

// A processor with its play head, input and song position, ready to run block after block. The
// constructor sets shapes and parameters before prepareToPlay, so the timed blocks start from a
// finished set-up.
struct Rig
{
    explicit Rig (bool filters, Input input = Input::noise)
    {
        processor.setPlayHead (&head);
        processor.setShape (0, makePresetShape (3));
        processor.setShape (1, makePresetShape (6));
        processor.setShape (2, makePresetShape (9));
        set ("lpOn", filters ? 1.0f : 0.0f);
        set ("hpOn", filters ? 1.0f : 0.0f);
        // Set whether or not the filters are on; only the two switches above tell the variants
        // apart.
        set ("lpRes", 2.0f);
        set ("hpRes", 2.0f);
        processor.prepareToPlay (sampleRate, blockSize);

        // Filled once, with a fixed seed, so each block and each run gets the same input. The
        // denormal case repeats -1e-40, 0 and 1e-40, so every third sample is a true zero.
        juce::Random random (1);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                source.setSample (c, i, input == Input::noise      ? random.nextFloat() * 2.0f - 1.0f
                                        : input == Input::denormal ? 1.0e-40f * float ((i % 3) - 1)
                                                                   : 0.0f);
    }

    // Takes a value in the parameter's own units and normalises it, since setValueNotifyingHost
    // expects 0 to 1. A switch passes through the same way as 0 or 1.
    void set (const char* id, float plain)
    {
        auto* parameter = processor.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    void processOneBlock (const juce::MidiBuffer& midi)
    {
        // The play head must hold this block's start before processBlock reads it. The position
        // then advances by about 0.0213 beats, so consecutive blocks join without a jump.
        head.set (true, ppq, 120.0);
        ppq += blockSize * 120.0 / (sampleRate * 60.0);
        // The processor writes its output over the input, so the source is copied in again for
        // each block, without a new allocation.
        buffer.makeCopyOf (source, true);
        // processBlock takes the MIDI buffer by reference and may change it. Working on a copy
        // keeps the caller's notes for the next block; the copy is part of the measured time.
        auto m = midi;
        processor.processBlock (buffer, m);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    SorvelAudioProcessor processor;
    FakePlayHead head;
    juce::AudioBuffer<float> source { 2, blockSize };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    double ppq = 0.0;
};

void reportRealTimeFactor (benchmark::State& state)
{
    state.counters["rtf"] = benchmark::Counter (double (state.iterations()) * blockSize / sampleRate,
                                                benchmark::Counter::kIsRate);
}

// Runs one Rig with the same MIDI in each block. With notes above 0 they all sit at sample 200,
// which divides the 512 samples into 200 and 312.
void processBlockBench (benchmark::State& state, bool filters, int notes, Input input)
{
    Rig rig (filters, input);
    juce::MidiBuffer midi;
    // The modulo keeps note numbers in MIDI's range of 0 to 127 when there are more notes than
    // that.
    for (int i = 0; i < notes; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1, i % 128, (juce::uint8) 100), 200);

    for (auto _ : state)
        rig.processOneBlock (midi);

    reportRealTimeFactor (state);
}

void BM_ProcessBlock_VolumeOnly (benchmark::State& s) { processBlockBench (s, false, 0, Input::noise); }
void BM_ProcessBlock_VolumeOnly_NoteEveryBlock (benchmark::State& s) { processBlockBench (s, false, 1, Input::noise); }
// The most note-ons a VST3 host passes in one block, all at one sample: the
// block is split there once, so this costs about what one note does.
void BM_ProcessBlock_VolumeOnly_2048NotesAtOneSample (benchmark::State& s) { processBlockBench (s, false, 2048, Input::noise); }
void BM_ProcessBlock_BothFilters24 (benchmark::State& s) { processBlockBench (s, true, 0, Input::noise); }
void BM_ProcessBlock_BothFilters24_Silence (benchmark::State& s) { processBlockBench (s, true, 0, Input::silence); }
void BM_ProcessBlock_BothFilters24_Denormals (benchmark::State& s) { processBlockBench (s, true, 0, Input::denormal); }

// The same two 24 dB sweeps built from the framework's TPT state-variable
// filter: two sections per filter, cutoff set every sample from the
// envelope, plus the Volume gain.
void BM_ReferenceChain_JuceStateVariableTPT (benchmark::State& state)
{
    // Only lends its noise and its envelope tables here; its processBlock is never called.
    Rig rig (true);
    // The filters below run outside the processor, so this loop has to turn on the flushing of
    // denormals itself.
    juce::ScopedNoDenormals noDenormals;

    std::array<juce::dsp::StateVariableTPTFilter<float>, 4> sections;
    // A fourth-order Butterworth filter is two sections with Q 0.541 and 1.307. Here the second
    // one is raised by 2 / 1.414 to about 1.848, which adds the resonance. The low pass takes the
    // first two entries and the high pass the last two.
    const float qs[] = { 0.5411961f, 2.0f * 1.306563f / 1.4142135f, 0.5411961f, 2.0f * 1.306563f / 1.4142135f };
    for (size_t i = 0; i < sections.size(); ++i)
    {
        // Prepared for two channels, because each section keeps separate state per channel and
        // processSample picks it by channel index.
        sections[i].prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        sections[i].setType (i < 2 ? juce::dsp::StateVariableTPTFilterType::lowpass
                                   : juce::dsp::StateVariableTPTFilterType::highpass);
        sections[i].setResonance (qs[i]);
    }

    // One cycle of envelope values per lane, as the tables hold them.
    std::array<std::vector<float>, 3> envelope;
    // Copied out before timing starts, so the loop reads plain vectors and not the processor's
    // tables.
    for (int lane = 0; lane < 3; ++lane)
        for (int j = 0; j < ShapeTable::size; ++j)
            envelope[(size_t) lane].push_back (rig.processor.engine.tables[(size_t) lane].get (j));

    // An exponential sweep from base at 0 to top at 1. The low pass goes from 120 Hz to 23,520 Hz
    // and is at 1,680 Hz halfway; the high pass goes down from 800 Hz to 2 Hz and is at 40 Hz
    // halfway. The factor 0.49 keeps the cutoff below half the sample rate, which the filter
    // requires.
    const auto cutoff = [] (float position, float base, bool lowPass) {
        const auto top = lowPass ? 0.49 * sampleRate : 2.0;
        return float (base * std::pow (top / base, (double) position));
    };

    juce::AudioBuffer<float> buffer (2, blockSize);
    // Lives outside the loop so the envelope carries on from block to block. It moves one table
    // entry per sample and wraps at the table's end.
    size_t index = 0;

    for (auto _ : state)
    {
        buffer.makeCopyOf (rig.source, true);
        for (int i = 0; i < blockSize; ++i)
        {
            index = (index + 1) % (size_t) ShapeTable::size;
            const auto lp = cutoff (envelope[1][index], 120.0f, true);
            const auto hp = cutoff (envelope[2][index], 800.0f, false);
            // Both sections of a filter must get the same cutoff, and they get it before either
            // channel is processed, so left and right use equal coefficients.
            sections[0].setCutoffFrequency (lp);
            sections[1].setCutoffFrequency (lp);
            sections[2].setCutoffFrequency (hp);
            sections[3].setCutoffFrequency (hp);

            for (int c = 0; c < 2; ++c)
            {
                auto x = buffer.getSample (c, i);
                // The sections run in series, low pass first and then high pass, and lane 0 is
                // applied last as the gain.
                for (auto& section : sections)
                    x = section.processSample (c, x);
                buffer.setSample (c, i, x * envelope[0][index]);
            }
        }
        // processSample does not clear tiny leftovers in the filter state by itself, so this is
        // done once per block.
        for (auto& section : sections)
            section.snapToZero();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTimeFactor (state);
}

// A new instance's settings and shapes, host playing: with the window
// closed (the audio under the curve is not recorded), and with the audio
// recorded as while the window shows it.
void processBlockDefaults (benchmark::State& state, bool audioRecorded)
{
    SorvelAudioProcessor processor;
    FakePlayHead head;
    processor.setPlayHead (&head);
    // Chosen before prepareToPlay and left alone during the loop, so it is the one difference
    // between the two variants.
    processor.watchAudioTrace (audioRecorded);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

    juce::MidiBuffer midi;
    double ppq = 0.0;

    for (auto _ : state)
    {
        // Position first, then fresh noise, then the block, as in Rig::processOneBlock. No MIDI
        // events are ever added here.
        head.set (true, ppq, 120.0);
        ppq += blockSize * 120.0 / (sampleRate * 60.0);
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTimeFactor (state);
}

void BM_ProcessBlock_Defaults (benchmark::State& s) { processBlockDefaults (s, false); }
void BM_ProcessBlock_Defaults_AudioRecorded (benchmark::State& s) { processBlockDefaults (s, true); }
} // namespace

BENCHMARK (BM_ProcessBlock_Defaults);
BENCHMARK (BM_ProcessBlock_Defaults_AudioRecorded);
BENCHMARK (BM_ProcessBlock_VolumeOnly);
BENCHMARK (BM_ProcessBlock_VolumeOnly_NoteEveryBlock);
BENCHMARK (BM_ProcessBlock_VolumeOnly_2048NotesAtOneSample);
BENCHMARK (BM_ProcessBlock_BothFilters24);
// Registered next to the benchmark it is compared with, so that the two figures appear together in
// the usual output.
BENCHMARK (BM_ReferenceChain_JuceStateVariableTPT);
BENCHMARK (BM_ProcessBlock_BothFilters24_Silence);
BENCHMARK (BM_ProcessBlock_BothFilters24_Denormals);
