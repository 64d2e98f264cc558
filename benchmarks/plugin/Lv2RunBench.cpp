// The LV2 client's run against the processor's processBlock (what the VST3
// wrapper calls) on the same work: stereo, 48 kHz, 512-sample blocks, the
// three lanes' shapes, both 24 dB filters, noise in, the transport playing at
// 120 bpm. run adds what the LV2 client does around processBlock: the
// control ports, the atom inputs, the copies between the host's buffers and
// the processor's. Real-time factors as in ProcessBlockBench.
#include <benchmark/benchmark.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

// The LV2 headers' own macros trip this warning in C++.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#pragma GCC diagnostic pop
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include "FakePlayHead.h"
#include "Lv2Instance.h"
#include "Lv2PortLayout.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr std::uint32_t blockSize = 512;

void setShapes (SorvelAudioProcessor& processor)
{
    processor.setShape (0, makePresetShape (3));
    processor.setShape (1, makePresetShape (6));
    processor.setShape (2, makePresetShape (9));
}

// The fixed seed gives both benchmarks the same samples, in the range -1 to just under 1, so their
// figures can be compared.
juce::AudioBuffer<float> noise()
{
    juce::AudioBuffer<float> source (2, (int) blockSize);
    juce::Random random (1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < (int) blockSize; ++i)
            source.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return source;
}

void reportRealTimeFactor (benchmark::State& state)
{
    // Each iteration handles one block, so iterations times 512 / 48000 is the audio rendered.
    // This is read after the loop, when the count is final.
    state.counters["rtf"] = benchmark::Counter (double (state.iterations()) * blockSize / sampleRate,
                                                benchmark::Counter::kIsRate);
}

// The baseline for lv2RunBench. Shapes, filter switches and resonance must match the values given
// to the control ports there, or the two no longer measure the same work.
void BM_SameWork_ProcessBlock (benchmark::State& state)
{
    SorvelAudioProcessor processor;
    FakePlayHead head;
    processor.setPlayHead (&head);
    setShapes (processor);
    for (const auto* id : { "lpOn", "hpOn" })
        processor.valueTreeState.getParameter (id)->setValueNotifyingHost (1.0f);
    for (const auto* id : { "lpRes", "hpRes" })
    {
        // setValueNotifyingHost takes a normalised value, so the plain resonance of 2 goes through
        // the parameter's own range first.
        auto* p = processor.valueTreeState.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (2.0f));
    }
    processor.prepareToPlay (sampleRate, (int) blockSize);

    const auto source = noise();
    juce::AudioBuffer<float> buffer (2, (int) blockSize);
    juce::MidiBuffer midi;
    double ppq = 0.0;

    for (auto _ : state)
    {
        // The position is set before the block that reads it, then moved on by 512 * 120 /
        // 2,880,000, about 0.0213 beats.
        head.set (true, ppq, 120.0);
        ppq += blockSize * 120.0 / (sampleRate * 60.0);
        // processBlock overwrites the buffer, so the noise is copied in again each time. The flag
        // lets the copy reuse the memory already allocated.
        buffer.makeCopyOf (source, true);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTimeFactor (state);
}

// A small host-side URI map. An LV2 host must give the same URI the same number for as long as the
// plug-in lives, and 0 is reserved to mean no URID.
struct UridMap
{
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        const std::lock_guard<std::mutex> lock (self.mutex);
        // The new number is worked out before the insertion, so the first URI gets 1 and the
        // second 2. For a known URI emplace changes nothing and returns the entry that is there,
        // with its old number.
        return self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1).first->second;
    }
};

// positionEveryBlock: a time:Position on the position port before every
// block (the most a host sends); else only before the first, as Ardour plays
// on steadily.
void lv2RunBench (benchmark::State& state, bool positionEveryBlock)
{
    // The map and the feature structs are locals of the whole function, so they outlive the
    // instance, which is given pointers to them. The feature list ends with a null pointer, as LV2
    // requires.
    UridMap uris;
    LV2_URID_Map map { &uris, &UridMap::map };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature* features[] = { &mapFeature, nullptr };
    const auto& descriptor = Lv2Instance::descriptor();
    LV2_Handle handle = descriptor.instantiate (&descriptor, sampleRate, "", features);
    // The shapes have no control port, so they are set directly on the processor inside the
    // instance.
    setShapes (static_cast<Lv2Instance*> (handle)->getProcessor());

    using namespace Lv2PortLayout;
    const auto source = noise();
    // connect_port hands over addresses, so these vectors must not be resized after this loop.
    // Input and output are separate buffers, so the noise needs no fresh copy per block.
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c)
    {
        in[c].assign (source.getReadPointer (c), source.getReadPointer (c) + blockSize);
        out[c].resize (blockSize);
        // Adding c relies on the right channel's port coming directly after the left one's, for
        // input and output alike.
        descriptor.connect_port (handle, audioInLeft + (std::uint32_t) c, in[c].data());
        descriptor.connect_port (handle, audioOutLeft + (std::uint32_t) c, out[c].data());
    }

    // 64-bit words give the 8-byte alignment that atoms need. Each buffer holds 512 * 8 = 4096
    // bytes.
    std::vector<std::uint64_t> events (512), time (512);
    // The qualifier is needed here because the local vector named events hides the port index of
    // the same name.
    descriptor.connect_port (handle, Lv2PortLayout::events, events.data());
    descriptor.connect_port (handle, transport, time.data());
    float latencyValue = 0.0f, freeWheel = 0.0f, enabledValue = 1.0f;
    descriptor.connect_port (handle, latency, &latencyValue);
    descriptor.connect_port (handle, freeWheeling, &freeWheel);
    descriptor.connect_port (handle, enabled, &enabledValue);
    // The defaults with both filters on at resonance 2, in port order.
    float controls[numParameters] = { 0, 1, 3, 3, 0, 100, 1, 1, 120, 2, 1, 1, 800, 2, 1 };
    // The parameter ports are consecutive, so the array's order decides which port gets which
    // value. An array with too few initialisers would still compile and fill the rest with zeros.
    for (std::uint32_t i = 0; i < numParameters; ++i)
        descriptor.connect_port (handle, firstParameter + i, &controls[i]);
    descriptor.activate (handle);

    LV2_Atom_Forge forge;
    lv2_atom_forge_init (&forge, &map);
    const auto u = [&map] (const char* uri) { return map.map (map.handle, uri); };
    // Mapped once before the timed loop, so that building a position costs no string lookups for
    // these keys.
    const LV2_URID position = u (LV2_TIME__Position), frameKey = u (LV2_TIME__frame), speedKey = u (LV2_TIME__speed),
                   barKey = u (LV2_TIME__bar), barBeatKey = u (LV2_TIME__barBeat), unitKey = u (LV2_TIME__beatUnit),
                   perBarKey = u (LV2_TIME__beatsPerBar), bpmKey = u (LV2_TIME__beatsPerMinute);

    // Writes a sequence without events. An atom's size leaves out its own header, so an empty
    // sequence still counts its 8-byte body header. The zeroed body sets the unit to 0, which
    // means time stamps in frames.
    const auto emptySequence = [&] (std::vector<std::uint64_t>& words) {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (words.data());
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->atom.type = u (LV2_ATOM__Sequence);
        sequence->body = {};
    };

    std::int64_t frame = 0;
    long block = 0;

    for (auto _ : state)
    {
        emptySequence (events);

        if (positionEveryBlock || block == 0)
        {
            // Derived from the frame count so that all fields agree: frame 240,000 is 10 beats,
            // which gives bar 2 and beat 2.0 within it, both counted from 0.
            const double beats = (double) frame * 120.0 / (60.0 * sampleRate);
            LV2_Atom_Forge_Frame sequenceFrame, object;
            // Setting the buffer again starts the forge at its beginning, so each position
            // replaces the last one. The size is given in bytes, hence the factor of 8.
            lv2_atom_forge_set_buffer (&forge, (std::uint8_t*) time.data(), time.size() * 8);
            lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
            // Every event in a sequence starts with its time stamp. Frame 0 makes the position
            // hold from the first sample of the block.
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, position);
            // An object's body is a run of pairs, so each key must be followed directly by its
            // value.
            lv2_atom_forge_key (&forge, frameKey);
            lv2_atom_forge_long (&forge, frame);
            lv2_atom_forge_key (&forge, speedKey);
            lv2_atom_forge_float (&forge, 1.0f);
            lv2_atom_forge_key (&forge, barKey);
            lv2_atom_forge_long (&forge, (std::int64_t) (beats / 4.0));
            lv2_atom_forge_key (&forge, barBeatKey);
            lv2_atom_forge_float (&forge, (float) std::fmod (beats, 4.0));
            lv2_atom_forge_key (&forge, unitKey);
            lv2_atom_forge_int (&forge, 4);
            lv2_atom_forge_key (&forge, perBarKey);
            lv2_atom_forge_float (&forge, 4.0f);
            lv2_atom_forge_key (&forge, bpmKey);
            lv2_atom_forge_float (&forge, 120.0f);
            // Closed from the inside out: the object lies within the sequence, and the forge keeps
            // its open frames as a stack.
            lv2_atom_forge_pop (&forge, &object);
            lv2_atom_forge_pop (&forge, &sequenceFrame);
        }
        else
        {
            // Without this the position written for the first block would still be in the buffer,
            // and each run would read it again as a jump back to frame 0.
            emptySequence (time);
        }

        descriptor.run (handle, blockSize);
        benchmark::DoNotOptimize (out[0].data());
        frame += blockSize;
        ++block;
    }

    reportRealTimeFactor (state);
    descriptor.cleanup (handle);
}

// Both variants run the same loop, so the difference between them is the cost of writing and
// reading a position in each block.
void BM_SameWork_Lv2Run_PositionEveryBlock (benchmark::State& s) { lv2RunBench (s, true); }
void BM_SameWork_Lv2Run_PositionOnce (benchmark::State& s) { lv2RunBench (s, false); }
} // namespace

BENCHMARK (BM_SameWork_ProcessBlock);
BENCHMARK (BM_SameWork_Lv2Run_PositionEveryBlock);
BENCHMARK (BM_SameWork_Lv2Run_PositionOnce);
