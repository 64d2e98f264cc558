// The LV2 instance among a host's threads: the audio thread runs it with the
// control ports moving, the host's own thread saves and restores its state,
// and the instance's message thread takes the host's values to the
// parameters meanwhile; then the host deletes it while that thread runs on.
// A host value sounds in the very block it arrives, with no message thread
// involved (headless hosts), and a saved state holds it. Run under TSan too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "Lv2Instance.h"
#include "Lv2PortLayout.h"
#include "SorvelAudioProcessor.h"

namespace
{
struct Map
{
    std::mutex mutex;
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<Map*> (handle);
        const std::lock_guard<std::mutex> lock (self.mutex);
        return self.ids.emplace (uri, (LV2_URID) self.ids.size() + 1).first->second;
    }
};

// What a host keeps of a saved state: its properties by key.
struct Store
{
    struct Value
    {
        std::vector<char> bytes;
        std::uint32_t type = 0;
    };
    std::map<std::uint32_t, Value> values;

    static LV2_State_Status store (LV2_State_Handle h, std::uint32_t key, const void* value, size_t size,
                                   std::uint32_t type, std::uint32_t)
    {
        auto& v = static_cast<Store*> (h)->values[key];
        v.bytes.assign ((const char*) value, (const char*) value + size);
        v.type = type;
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle h, std::uint32_t key, size_t* size, std::uint32_t* type,
                                 std::uint32_t* flags)
    {
        const auto& values = static_cast<Store*> (h)->values;
        const auto found = values.find (key);
        if (found == values.end())
            return nullptr;
        *size = found->second.bytes.size();
        *type = found->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return found->second.bytes.data();
    }
};

template <typename Condition>
bool waitFor (Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

struct Host
{
    Host()
    {
        handle = descriptor.instantiate (&descriptor, 48000.0, "", features);
        if (handle == nullptr)
            return;
        using namespace Lv2PortLayout;
        for (int c = 0; c < 2; ++c)
        {
            descriptor.connect_port (handle, audioInLeft + (std::uint32_t) c, in[c].data());
            descriptor.connect_port (handle, audioOutLeft + (std::uint32_t) c, out[c].data());
        }
        descriptor.connect_port (handle, latency, &latencyValue);
        for (std::uint32_t i = 0; i < numParameters; ++i)
            descriptor.connect_port (handle, firstParameter + i, &controls[i]);
        descriptor.activate (handle);
    }

    ~Host()
    {
        if (handle != nullptr)
            descriptor.cleanup (handle);
    }

    void run()
    {
        for (int c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < n; ++i)
                in[c][i] = 0.25f * (float) std::sin (0.05 * (double) i);
        descriptor.run (handle, n);
    }

    Store save()
    {
        Store saved;
        const auto* state = static_cast<const LV2_State_Interface*> (descriptor.extension_data (LV2_STATE__interface));
        EXPECT_EQ (state->save (handle, &Store::store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
        return saved;
    }

    SorvelAudioProcessor& processor() { return static_cast<Lv2Instance*> (handle)->getProcessor(); }
    float raw (const char* id) { return processor().valueTreeState.getRawParameterValue (id)->load(); }

    static constexpr std::uint32_t n = 256;
    Map uris;
    LV2_URID_Map map { &uris, &Map::map };
    LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature* features[2] = { &mapFeature, nullptr };
    const LV2_Descriptor& descriptor = Lv2Instance::descriptor();
    LV2_Handle handle = nullptr;
    std::vector<float> in[2] = { std::vector<float> (n), std::vector<float> (n) };
    std::vector<float> out[2] = { std::vector<float> (n), std::vector<float> (n) };
    float latencyValue = 0.0f;
    float controls[Lv2PortLayout::numParameters] = { 0, 1, 3, 3, 0, 100, 1, 0, 120, 0.71f, 1, 0, 800, 0.71f, 1 };
};

constexpr std::uint32_t lpFreqIndex = 8;
} // namespace

TEST (Lv2HostThreads, AHostValueSoundsInItsOwnBlockAndASavedStateHoldsIt)
{
    Host host;
    ASSERT_NE (host.handle, nullptr);

    // The host's default leaves the processor's own value, as a new instance
    // of the VST3 has it.
    host.run();
    const auto* parameter = host.processor().valueTreeState.getParameter ("lpFreq");
    EXPECT_EQ (host.raw ("lpFreq"), parameter->convertFrom0to1 (parameter->getDefaultValue()));

    // A value of the host: the audio has it at once, exactly as given; the
    // parameter has it by the time the host saves (the message thread may
    // have moved it already).
    for (const float value : { 500.0f, 1234.5f, 20.0f, 20000.0f })
    {
        host.controls[lpFreqIndex] = value;
        host.run();
        EXPECT_EQ (host.raw ("lpFreq"), value);
        host.save();
        EXPECT_EQ (parameter->getValue(), parameter->convertTo0to1 (value)) << value;
        EXPECT_EQ (host.raw ("lpFreq"), value);
    }

    // Out of range: the range's end.
    host.controls[lpFreqIndex] = 99999.0f;
    host.run();
    EXPECT_EQ (host.raw ("lpFreq"), 20000.0f);
    host.controls[lpFreqIndex] = 0.0f;
    host.run();
    EXPECT_EQ (host.raw ("lpFreq"), 20.0f);
    host.save();
    EXPECT_EQ (parameter->getValue(), 0.0f);
    EXPECT_EQ (host.raw ("lpFreq"), 20.0f);
}

TEST (Lv2HostThreads, SavesRestoresAndDeletionMeetTheAudioAndMessageThreadsSafely)
{
    // Another instance of the session keeps the plug-in's message thread
    // running while the others come and go.
    Host keeper;
    ASSERT_NE (keeper.handle, nullptr);

    for (int instance = 0; instance < 3; ++instance)
    {
        auto host = std::make_unique<Host>();
        ASSERT_NE (host->handle, nullptr);
        const auto* state = static_cast<const LV2_State_Interface*> (host->descriptor.extension_data (LV2_STATE__interface));
        ASSERT_NE (state, nullptr);

        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&] {
            for (int b = 0; ! stop; ++b)
            {
                // Automation of the cutoff and of the length.
                host->controls[lpFreqIndex] = 100.0f + (float) (b % 400) * 10.0f;
                host->controls[3] = (float) ((b / 50) % 8);
                host->run();
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });

        for (int round = 0; round < 20; ++round)
        {
            Store saved;
            ASSERT_EQ (state->save (host->handle, &Store::store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
            ASSERT_FALSE (saved.values.empty());
            EXPECT_EQ (state->restore (host->handle, &Store::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
        }

        const int before = blocks;
        EXPECT_TRUE (waitFor ([&] { return blocks > before + 20; }));
        stop = true;
        audio.join();

        // The state saved now holds the last host value; then the host
        // deletes the instance while the message thread runs on.
        const float last = host->controls[lpFreqIndex];
        host->save();
        EXPECT_EQ (host->processor().valueTreeState.state.getChildWithProperty ("id", "lpFreq").getProperty ("value"),
                   juce::var (last));
        host.reset();
    }
}
