// The built LV2 bundle driven as Ardour drives it: instantiated through lilv,
// audio in separate input and output buffers, the host's position sent as
// time:Position objects when the transport moves (not every block), locates,
// exports from a position, blocks of 1024 and 2048 samples and split cycles.
// Every output sample must be finite and within the input's level, and the
// output must match the VST3 build rendered by sorvel-render at the same
// position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FloatWav.h"
#include "Lv2Plugin.h"
#include "TestPaths.h"

namespace
{
constexpr double rate = 48000.0;
constexpr const char* pluginUri = "urn:ostrakel:sorvel";
constexpr double pi = 3.14159265358979323846;

// Ardour's test signal: a 220 Hz tone at -12 dBFS on both channels.
constexpr float toneLevel = 0.25118864f;

float tone (std::int64_t frame)
{
    return toneLevel * (float) std::sin (2.0 * pi * 220.0 * (double) frame / rate);
}

std::string propertyUri (const char* parameterId) { return std::string (pluginUri) + ":" + parameterId; }

std::unique_ptr<Lv2Plugin> makePlugin (int maxBlockLength)
{
    auto plugin = std::make_unique<Lv2Plugin> (sorvel::test::lv2Bundle(), pluginUri, rate, maxBlockLength);
    if (! plugin->ok())
        ADD_FAILURE() << plugin->error();
    return plugin;
}

// Ardour's rule for sending the position (libs/ardour/lv2_plugin.cc): at the
// first cycle, and whenever the cycle does not start where the previous one
// ended, the speed or tempo changed, or the beat position it computes from its
// tempo map (whole ticks of 1/1920 beat) rounds to another thousandth of a
// beat than the one it predicted from the previous cycle. The last condition
// fires now and then while playing steadily.
class ArdourTimeline
{
public:
    explicit ArdourTimeline (double bpmIn) : bpm (bpmIn) {}

    bool needsPosition (std::int64_t frame, bool playing) const
    {
        const double beat = std::floor (beatsAt (frame) * 1920.0) / 1920.0;
        return first || frame != nextStart || playing != wasPlaying
            || std::rint (1000.0 * beat) != std::rint (1000.0 * nextBeat);
    }

    void ran (std::int64_t frame, std::uint32_t n, bool playing)
    {
        const double beat = std::floor (beatsAt (frame) * 1920.0) / 1920.0;
        first = false;
        wasPlaying = playing;
        nextStart = playing ? frame + n : frame;
        nextBeat = playing ? beat + (double) n * bpm / (60.0 * rate) : beat;
    }

    double bpm;

private:
    double beatsAt (std::int64_t frame) const { return (double) frame * bpm / (60.0 * rate); }

    bool first = true;
    bool wasPlaying = false;
    std::int64_t nextStart = 0;
    double nextBeat = 0.0;
};

// Runs the plug-in over a stretch of the timeline as Ardour's export does:
// the tone (from the stretch's first sample on, whether the transport
// moves or not) in separate input buffers, output buffers filled with garbage
// before every run (what an unwritten sample would leave), positions by
// Ardour's rule. Calls check (frame, left, right, n) after every run.
struct Driver
{
    Lv2Plugin& plugin;
    ArdourTimeline timeline { 120.0 };
    std::vector<float> in[2], out[2];
    int sent = 0;

    explicit Driver (Lv2Plugin& p) : plugin (p) {}

    void play (std::int64_t frame, std::int64_t length, bool playing, const std::vector<std::uint32_t>& blocks,
               const std::function<void (std::int64_t, const float*, const float*, std::uint32_t)>& check)
    {
        std::size_t b = 0;
        const std::int64_t toneStart = frame;

        for (std::int64_t done = 0; done < length;)
        {
            const auto n = (std::uint32_t) std::min<std::int64_t> (blocks[b++ % blocks.size()], length - done);

            for (auto& buffer : in)
                buffer.resize (n);
            for (auto& buffer : out)
                buffer.assign (n, 8.7e31f);
            for (std::uint32_t i = 0; i < n; ++i)
                in[0][i] = in[1][i] = tone (toneStart + done + i);

            if (timeline.needsPosition (frame, playing))
            {
                plugin.queuePosition (Lv2Plugin::positionAt (frame, rate, timeline.bpm, playing));
                ++sent;
            }

            const float* inputs[2] = { in[0].data(), in[1].data() };
            float* outputs[2] = { out[0].data(), out[1].data() };
            plugin.run (inputs, outputs, n);
            timeline.ran (frame, n, playing);

            check (frame, out[0].data(), out[1].data(), n);

            if (playing)
                frame += n;
            done += n;
        }
    }
};

// Every sample finite and at most the input's level (the default settings
// only ever attenuate); records the first offence.
struct BoundCheck
{
    float bound = toneLevel * 1.001f;
    std::int64_t samples = 0;
    std::string firstOffence;
    float largest = 0.0f;

    void operator() (std::int64_t frame, const float* left, const float* right, std::uint32_t n)
    {
        for (const float* channel : { left, right })
        {
            for (std::uint32_t i = 0; i < n; ++i)
            {
                const float y = channel[i];
                if (std::isfinite (y))
                    largest = std::max (largest, std::abs (y));
                if ((! std::isfinite (y) || std::abs (y) > bound) && firstOffence.empty())
                {
                    std::ostringstream s;
                    s << "sample " << i << " of the run at frame " << frame << " (" << n << " samples): " << y;
                    firstOffence = s.str();
                }
            }
        }
        samples += n;
    }
};

struct Scenario
{
    const char* name;
    int maxBlockLength;
    std::vector<std::uint32_t> blocks;
    bool reopened = false;  // the session saved and reopened before the run
};

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list;

    list.push_back ({ "ExportFromZeroIn1024", 1024, { 1024 } });
    list.push_back ({ "ExportFromAPositionIn2048", 2048, { 2048 } });
    list.push_back ({ "SplitCycles", 1024, { 1024, 300, 724, 1, 1023, 512, 512 } });
    list.push_back ({ "RunsLongerThanTheInstanceWasToldOf", 1024, { 2048 } });
    list.push_back ({ "AfterTheSessionIsSavedAndReopened", 2048, { 2048 }, true });
    return list;
}

std::string describe (const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; }

void PrintTo (const Scenario& s, std::ostream* os) { *os << s.name; }

class Lv2AsArdourDrivesIt : public ::testing::TestWithParam<Scenario>
{
};
} // namespace

// Ardour's sequence for one export: the session plays a little, stops,
// locates to the range start, exports it (free-wheeling) and locates back;
// then a second export from 0.3 s. Output garbage in any run, any block
// pattern, or after a save and reopen fails.
TEST_P (Lv2AsArdourDrivesIt, EveryOutputSampleIsFiniteAndWithinTheInputsLevel)
{
    const auto& scenario = GetParam();
    auto plugin = makePlugin (scenario.maxBlockLength);
    ASSERT_TRUE (plugin->ok());
    ASSERT_EQ (plugin->numAudioInputs(), 2);
    ASSERT_EQ (plugin->numAudioOutputs(), 2);

    if (scenario.reopened)
    {
        plugin->activate();
        Driver warmUp (*plugin);
        BoundCheck ignored;
        warmUp.play (0, 48000, true, scenario.blocks, std::ref (ignored));
        auto saved = plugin->saveState();
        ASSERT_NE (saved, nullptr);
        auto reopened = makePlugin (scenario.maxBlockLength);
        ASSERT_TRUE (reopened->restoreState (*saved));
        saved.reset();
        plugin = std::move (reopened);
    }

    plugin->activate();
    Driver driver (*plugin);
    BoundCheck check;

    driver.play (0, 4096, true, scenario.blocks, std::ref (check));          // a little playback
    driver.play (4096, 8192, false, scenario.blocks, std::ref (check));      // stopped
    plugin->setFreeWheeling (true);
    driver.play (0, 4 * 48000, true, scenario.blocks, std::ref (check));     // export from the start
    plugin->setFreeWheeling (false);
    driver.play (0, 4096, false, scenario.blocks, std::ref (check));         // located back, stopped
    plugin->setFreeWheeling (true);
    driver.play (14400, 4 * 48000, true, scenario.blocks, std::ref (check)); // export from 0.3 s
    plugin->setFreeWheeling (false);

    EXPECT_TRUE (check.firstOffence.empty()) << check.firstOffence;
    EXPECT_GT (check.samples, 8 * 48000);
    // The default envelope lets the tone through at full level once a cycle.
    EXPECT_GT (check.largest, toneLevel * 0.9f);
    EXPECT_GT (driver.sent, 5);
}

INSTANTIATE_TEST_SUITE_P (Scenarios, Lv2AsArdourDrivesIt, ::testing::ValuesIn (scenarios()), describe);

// The fifteen parameters are properties (patch:writable), not control ports:
// the only control ports are the latency, free-wheeling and enabled ports.
// A property set by the host is taken and echoed back, and changes the sound.
TEST (Lv2Properties, TheParametersArePropertiesTheHostCanSet)
{
    auto plugin = makePlugin (1024);
    ASSERT_TRUE (plugin->ok());
    EXPECT_EQ (plugin->numControlPorts(), 3);

    const auto properties = plugin->writableProperties();
    EXPECT_EQ (properties.size(), 15u);
    for (const char* id : { "volOn", "lpOn", "hpOn", "division", "modifier", "mix", "retrigger", "loop", "smooth",
                            "lpFreq", "lpRes", "lpSlope", "hpFreq", "hpRes", "hpSlope" })
        EXPECT_NE (std::find (properties.begin(), properties.end(), propertyUri (id)), properties.end()) << id;

    plugin->activate();
    Driver driver (*plugin);
    BoundCheck before;
    driver.play (0, 48000, true, { 1024 }, std::ref (before));

    // Volume lane off: the tone passes unchanged.
    plugin->queueProperty (propertyUri ("volOn"), 0.0f);
    float largestChange = 0.0f;
    std::int64_t checked = 0;
    driver.play (48000, 48000, true, { 1024 }, [&] (std::int64_t frame, const float* left, const float*, std::uint32_t n)
    {
        // After the 8 ms change ramp and the smoother have settled.
        if (frame < 48000 + 4096)
            return;
        for (std::uint32_t i = 0; i < n; ++i)
            largestChange = std::max (largestChange, std::abs (left[i] - tone (frame + i)));
        checked += n;
    });
    EXPECT_GT (checked, 40000);
    EXPECT_LT (largestChange, 1e-6f);
    EXPECT_TRUE (before.firstOffence.empty()) << before.firstOffence;
}

namespace
{
struct RenderCase
{
    const char* name;
    std::int64_t startFrame;
    bool playing;
    std::uint32_t block;
};

std::string describeRender (const ::testing::TestParamInfo<RenderCase>& info) { return info.param.name; }

void PrintTo (const RenderCase& c, std::ostream* os) { *os << c.name; }

class Lv2MatchesTheVst3 : public ::testing::TestWithParam<RenderCase>
{
};

std::string quoted (const std::string& s) { return "'" + s + "'"; }
} // namespace

// Ardour exporting a range that starts at a position: the LV2 build, fed
// Ardour's time:Position objects, renders what the VST3 build renders through
// sorvel-render at the same musical position, with the transport playing and
// stopped.
TEST_P (Lv2MatchesTheVst3, AtTheSamePositionWithinFloatRounding)
{
    const auto& c = GetParam();
    const std::int64_t length = 3 * 48000;
    const std::string folder = std::string (sorvel::test::outputFolder()) + "/lv2-" + c.name;
    ::mkdir (sorvel::test::outputFolder(), 0755);
    ::mkdir (folder.c_str(), 0755);

    FloatWav input;
    input.channels.assign (2, std::vector<float> ((std::size_t) length));
    for (std::int64_t i = 0; i < length; ++i)
        input.channels[0][(std::size_t) i] = input.channels[1][(std::size_t) i] = tone (c.startFrame + i);
    ASSERT_TRUE (input.write (folder + "/in.wav"));

    const double startPpq = (double) c.startFrame * 120.0 / (60.0 * rate);
    char start[64];
    std::snprintf (start, sizeof (start), "%.17g", startPpq);
    const std::string command = quoted (sorvel::test::renderTool()) + " -q --bpm 120 --start " + start
                                + " --block " + std::to_string (c.block) + (c.playing ? "" : " --stopped") + " "
                                + quoted (folder + "/in.wav") + " " + quoted (folder + "/vst3.wav");
    ASSERT_EQ (std::system (command.c_str()), 0) << command;

    FloatWav vst3;
    ASSERT_TRUE (vst3.read (folder + "/vst3.wav"));
    ASSERT_EQ (vst3.channels.size(), 2u);
    ASSERT_EQ (vst3.channels[0].size(), (std::size_t) length);

    auto plugin = makePlugin ((int) c.block);
    ASSERT_TRUE (plugin->ok());
    plugin->activate();
    Driver driver (*plugin);
    plugin->setFreeWheeling (true);

    float largest = 0.0f;
    std::int64_t worstAt = -1;
    std::int64_t done = 0;
    FloatWav lv2;
    lv2.channels.assign (2, std::vector<float> ((std::size_t) length));

    driver.play (c.startFrame, length, c.playing, { c.block },
                 [&] (std::int64_t, const float* left, const float* right, std::uint32_t n)
    {
        for (std::uint32_t i = 0; i < n; ++i, ++done)
        {
            lv2.channels[0][(std::size_t) done] = left[i];
            lv2.channels[1][(std::size_t) done] = right[i];
            for (int ch = 0; ch < 2; ++ch)
            {
                const float d = std::abs ((ch == 0 ? left : right)[i] - vst3.channels[(std::size_t) ch][(std::size_t) done]);
                if (! (d <= largest))
                {
                    largest = d;
                    worstAt = done;
                }
            }
        }
    });
    lv2.write (folder + "/lv2.wav");

    EXPECT_EQ (done, length);
    EXPECT_LE (largest, 1e-6f) << "largest difference at sample " << worstAt << " (files in " << folder << ")";
}

INSTANTIATE_TEST_SUITE_P (Positions, Lv2MatchesTheVst3,
                          ::testing::Values (RenderCase { "PlayingFromZero1024", 0, true, 1024 },
                                             RenderCase { "PlayingFrom300ms2048", 14400, true, 2048 },
                                             RenderCase { "PlayingFromBar3Off1024", 200017, true, 1024 },
                                             RenderCase { "Stopped1024", 14400, false, 1024 }),
                          describeRender);
