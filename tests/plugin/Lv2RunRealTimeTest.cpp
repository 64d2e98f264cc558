// The LV2 plug-in's run() never allocates or takes a lock: the instance is
// driven in this process through its descriptor, with positions on both atom
// inputs, notes, control-port moves, free-wheeling and bypass, and the
// message thread taking the host's values meanwhile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The LV2 headers' own macros trip this warning in C++.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wparentheses"
#include <lv2/atom/forge.h>
#pragma GCC diagnostic pop
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include "Lv2Instance.h"
#include "Lv2PortLayout.h"
#include "RealTimeWatch.h"

namespace
{
// Drives the plug-in through its C descriptor for 3000 cycles and counts what run() does on the
// calling thread. Map numbers URIs for both the plug-in and the test, and Sequence writes atom
// events into a fixed buffer that stays connected to one input port. Each cycle first writes the
// signal, both sequences and the control values, then calls run() inside a watch, then takes the
// output peak. The ports point into these locals, so they must keep their addresses until cleanup.
struct Map
{
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;

    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The size is read before the insertion, so ids start at 1 and 0, which LV2 reserves for
        // "no id", is never given out; a URI already known keeps its first id.
        return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
    }
};

struct Sequence
{
    // 64-bit words give the 8-byte alignment atoms need, 32768 bytes in all. The port is connected
    // to this storage once, so the vector must not be resized.
    std::vector<std::uint64_t> words = std::vector<std::uint64_t> (4096);
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame frame {};

    explicit Sequence (LV2_URID_Map& map) { lv2_atom_forge_init (&forge, &map); }

    void open()
    {
        // Setting the buffer again rewinds the forge, so every cycle overwrites the last one's
        // events. The 0 unit in the head means that timestamps are in frames.
        lv2_atom_forge_set_buffer (&forge, (std::uint8_t*) words.data(), words.size() * 8);
        lv2_atom_forge_sequence_head (&forge, &frame, 0);
    }

    // Call between open() and close(), with `at` no earlier than the event before it, as a
    // sequence must be in time order. The metre is fixed at 4/4.
    void position (LV2_URID_Map& map, std::uint32_t at, std::int64_t frameNo, float bpm, float speed, std::int64_t bar,
                   float barBeat)
    {
        const auto u = [&map] (const char* uri) { return map.map (map.handle, uri); };
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time (&forge, at);
        lv2_atom_forge_object (&forge, &object, 0, u (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, u (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, frameNo);
        lv2_atom_forge_key (&forge, u (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, speed);
        lv2_atom_forge_key (&forge, u (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, bar);
        lv2_atom_forge_key (&forge, u (LV2_TIME__barBeat));
        lv2_atom_forge_float (&forge, barBeat);
        lv2_atom_forge_key (&forge, u (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, 4);
        lv2_atom_forge_key (&forge, u (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, 4.0f);
        lv2_atom_forge_key (&forge, u (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, bpm);
        lv2_atom_forge_pop (&forge, &object);
    }

    void note (LV2_URID_Map& map, std::uint32_t at)
    {
        const std::uint8_t bytes[3] = { 0x90, 60, 100 };
        lv2_atom_forge_frame_time (&forge, at);
        lv2_atom_forge_atom (&forge, 3, map.map (map.handle, LV2_MIDI__MidiEvent));
        lv2_atom_forge_write (&forge, bytes, 3);
    }

    void close() { lv2_atom_forge_pop (&forge, &frame); }
};
} // namespace

TEST (Lv2RealTimeSafety, RunNeverAllocatesOrLocks)
{
    Map uris;
    LV2_URID_Map map { &uris, [] (LV2_URID_Map_Handle h, const char* uri) { return ((Map*) h)->map (uri); } };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature* features[] = { &mapFeature, nullptr };

    const auto& descriptor = Lv2Instance::descriptor();
    constexpr double rate = 48000.0;
    LV2_Handle handle = descriptor.instantiate (&descriptor, rate, "", features);
    ASSERT_NE (handle, nullptr);

    using namespace Lv2PortLayout;
    constexpr std::uint32_t n = 512;
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c)
    {
        // Room for 4096 frames; the longest cycle has 512 * 6 = 3072.
        in[c].resize (n * 8);
        out[c].resize (n * 8);
        descriptor.connect_port (handle, audioInLeft + (std::uint32_t) c, in[c].data());
        descriptor.connect_port (handle, audioOutLeft + (std::uint32_t) c, out[c].data());
    }

    Sequence events (map), time (map);
    descriptor.connect_port (handle, Lv2PortLayout::events, events.words.data());
    descriptor.connect_port (handle, transport, time.words.data());
    // Latency starts at -1, so the 0 expected at the end must have been written by the plug-in.
    float latencyValue = -1.0f, freeWheel = 0.0f, enabledValue = 1.0f;
    descriptor.connect_port (handle, latency, &latencyValue);
    descriptor.connect_port (handle, freeWheeling, &freeWheel);
    descriptor.connect_port (handle, enabled, &enabledValue);
    // In port order. Entries 7 and 11 switch on both filters, which a fresh instance has off.
    const float defaults[numParameters] = { 0, 1, 3, 3, 0, 100, 1, 1, 120, 0.71f, 1, 1, 800, 0.71f, 1 };
    float controls[numParameters];
    for (std::uint32_t i = 0; i < numParameters; ++i)
    {
        controls[i] = defaults[i];
        descriptor.connect_port (handle, firstParameter + i, &controls[i]);
    }
    descriptor.activate (handle);

    realtime::resetCounts();
    std::int64_t frame = 0;
    float largest = 0.0f;

    for (int cycle = 0; cycle < 3000; ++cycle)
    {
        // Longer cycles than the instance was told of now and then.
        const std::uint32_t length = cycle % 97 == 0 ? n * 6 : n;
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < length; ++i)
                in[c][i] = 0.5f * (float) std::sin (0.03 * (double) (frame + i) + c);

        events.open();
        time.open();
        const float bpm = cycle < 1500 ? 120.0f : 140.0f;
        // The whole timeline is counted at the current tempo, so the change at cycle 1500 is also
        // a jump: frame 808960 is beat 33.7 at 120 bpm but 39.3 at 140.
        const double beats = (double) frame * bpm / (60.0 * rate);
        if (cycle % 7 == 0)
        {
            time.position (map, 0, frame, bpm, 1.0f, (std::int64_t) (beats / 4), (float) std::fmod (beats, 4.0));
            events.position (map, 0, frame, bpm, 1.0f, (std::int64_t) (beats / 4), (float) std::fmod (beats, 4.0));
        }
        // Bar 3, beat 1.5 is sent whatever the frame, so the musical position also jumps in
        // mid-cycle.
        if (cycle % 11 == 0)
            time.position (map, length / 2, frame + length / 2, bpm, 1.0f, 3, 1.5f);
        if (cycle % 13 == 0)
            events.note (map, length / 3);
        events.close();
        time.close();

        controls[3] = (float) ((cycle / 40) % 8);      // division
        controls[5] = (float) (50 + (cycle % 50));     // mix
        controls[0] = (float) ((cycle / 25) % 2);      // retrigger
        controls[8] = 100.0f + (float) (cycle % 500);  // lpFreq
        freeWheel = (cycle / 300) % 2 ? 1.0f : 0.0f;
        enabledValue = cycle % 500 < 20 ? 0.0f : 1.0f;

        {
            // Only run() is inside the watch's scope: the forging above locks the map's mutex and
            // may allocate.
            realtime::WatchThisThread watch;
            descriptor.run (handle, length);
        }

        for (std::uint32_t i = 0; i < length; ++i)
            largest = std::max ({ largest, std::abs (out[0][i]), std::abs (out[1][i]) });
        frame += length;
    }

    EXPECT_EQ (realtime::allocationsSeen(), 0);
    EXPECT_EQ (realtime::locksSeen(), 0);
    EXPECT_EQ (latencyValue, 0.0f);
    EXPECT_TRUE (std::isfinite (largest));
    // A silent output would mean that the counts above say little about real processing.
    EXPECT_GT (largest, 0.1f);
    descriptor.cleanup (handle);
}
