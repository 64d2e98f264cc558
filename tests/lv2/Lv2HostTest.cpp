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

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>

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
    // Where Ardour sends positions: the position-only port on an audio
    // track, both atom inputs on a MIDI track.
    Lv2Plugin::PositionPort port = Lv2Plugin::PositionPort::time;
    // The host's position at a frame (default: a constant tempo).
    std::function<Lv2Plugin::Position (std::int64_t, bool)> positionOf;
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
                plugin.queuePosition (positionOf ? positionOf (frame, playing)
                                                 : Lv2Plugin::positionAt (frame, rate, timeline.bpm, playing),
                                      0, port);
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

// The fifteen parameters are control input ports in their order, named by
// their IDs, after the free-wheeling and enabled ports, each starting at the
// parameter's default; a value the host sets changes the sound.
TEST (Lv2Controls, TheFifteenParametersArePortsInOrderAndTheHostSetsThem)
{
    auto plugin = makePlugin (1024);
    ASSERT_TRUE (plugin->ok());
    const std::vector<std::string> expected { "freeWheeling", "enabled", "retrigger", "loop", "smooth", "division",
                                              "modifier", "mix", "volOn", "lpOn", "lpFreq", "lpRes", "lpSlope", "hpOn",
                                              "hpFreq", "hpRes", "hpSlope" };
    EXPECT_EQ (plugin->controlSymbols(), expected);
    EXPECT_TRUE (plugin->writableProperties().empty());

    const std::pair<const char*, float> defaults[] = { { "retrigger", 0.0f }, { "loop", 1.0f }, { "smooth", 3.0f },
                                                       { "division", 3.0f }, { "modifier", 0.0f }, { "mix", 100.0f },
                                                       { "volOn", 1.0f }, { "lpOn", 0.0f }, { "lpFreq", 120.0f },
                                                       { "lpRes", 0.71f }, { "lpSlope", 1.0f }, { "hpOn", 0.0f },
                                                       { "hpFreq", 800.0f }, { "hpRes", 0.71f }, { "hpSlope", 1.0f },
                                                       { "enabled", 1.0f } };
    // The default as the parameter's own value (its normalised default
    // read back through the range, a rounding from the table's figure).
    for (const auto& [symbol, value] : defaults)
        EXPECT_NEAR (plugin->control (symbol), value, 1e-6f * std::max (1.0f, value)) << symbol;

    plugin->activate();
    Driver driver (*plugin);
    BoundCheck before;
    driver.play (0, 48000, true, { 1024 }, std::ref (before));

    // Volume lane off: the tone passes unchanged.
    plugin->setControl ("volOn", 0.0f);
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
    Lv2Plugin::PositionPort port = Lv2Plugin::PositionPort::time;
    // The control ports set on the LV2 and the same values as sorvel-render
    // takes them (--set ID=VALUE).
    std::vector<std::pair<std::string, float>> controls = {};
    std::vector<std::string> renderSettings = {};
    // A tempo map of 120 bpm up to bar 8, then 140 (startFrame is then on it).
    bool tempoChange = false;
};

// Where the tempo map of a RenderCase with a tempo change puts a frame.
constexpr std::int64_t changeFrame = 32 * 24000; // bar 8 at 120 bpm
double beatsWithChange (std::int64_t frame)
{
    return frame < changeFrame ? (double) frame / 24000.0
                               : 32.0 + (double) (frame - changeFrame) * 140.0 / (60.0 * rate);
}

Lv2Plugin::Position positionWithChange (std::int64_t frame, bool playing)
{
    const double beats = beatsWithChange (frame);
    Lv2Plugin::Position p;
    p.frame = frame;
    p.speed = playing ? 1.0f : 0.0f;
    p.bar = (std::int64_t) std::floor (beats / 4.0);
    p.barBeat = (float) (beats - 4.0 * (double) p.bar);
    p.beatsPerMinute = frame < changeFrame ? 120.0f : 140.0f;
    return p;
}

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

    const double startPpq = c.tempoChange ? beatsWithChange (c.startFrame) : (double) c.startFrame * 120.0 / (60.0 * rate);
    char start[64];
    std::snprintf (start, sizeof (start), "%.17g", startPpq);
    std::string settings;
    for (const auto& setting : c.renderSettings)
        settings += " --set " + quoted (setting);
    const std::string command = quoted (sorvel::test::renderTool()) + " -q --bpm " + (c.tempoChange ? "140" : "120")
                                + " --start " + start + " --block " + std::to_string (c.block)
                                + (c.playing ? "" : " --stopped") + settings + " "
                                + quoted (folder + "/in.wav") + " " + quoted (folder + "/vst3.wav");
    ASSERT_EQ (std::system (command.c_str()), 0) << command;

    FloatWav vst3;
    ASSERT_TRUE (vst3.read (folder + "/vst3.wav"));
    ASSERT_EQ (vst3.channels.size(), 2u);
    ASSERT_EQ (vst3.channels[0].size(), (std::size_t) length);

    auto plugin = makePlugin ((int) c.block);
    ASSERT_TRUE (plugin->ok());
    for (const auto& [symbol, value] : c.controls)
        plugin->setControl (symbol, value);
    plugin->activate();
    Driver driver (*plugin);
    driver.port = c.port;
    if (c.tempoChange)
    {
        driver.timeline.bpm = 140.0;
        driver.positionOf = positionWithChange;
    }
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
                                             RenderCase { "Stopped1024", 14400, false, 1024 },
                                             // A MIDI track: positions on both inputs, each counted once.
                                             RenderCase { "PositionsOnBothPorts", 14400, true, 1024, Lv2Plugin::PositionPort::both },
                                             // jalv and MIDI-only hosts: the event port alone.
                                             RenderCase { "PositionsOnTheEventPort", 200017, true, 1024, Lv2Plugin::PositionPort::events },
                                             // Located to bar 12 after the tempo changed at bar 8.
                                             RenderCase { "LocatedPastATempoChange", changeFrame + 329143, true, 1024,
                                                          Lv2Plugin::PositionPort::time, {}, {}, true },
                                             // Every parameter through its port, as sorvel-render sets it.
                                             RenderCase { "FifteenControls", 14400, true, 1024, Lv2Plugin::PositionPort::time,
                                                          { { "division", 5.0f }, { "modifier", 2.0f }, { "smooth", 10.0f },
                                                            { "mix", 70.0f }, { "lpOn", 1.0f }, { "lpFreq", 2000.0f },
                                                            { "lpRes", 2.0f }, { "lpSlope", 0.0f }, { "hpOn", 1.0f },
                                                            { "hpFreq", 150.0f }, { "hpRes", 1.2f }, { "hpSlope", 0.0f },
                                                            { "loop", 1.0f }, { "volOn", 1.0f }, { "retrigger", 0.0f } },
                                                          { "division=1 bar", "modifier=Triplet", "smooth=10", "mix=70",
                                                            "lpOn=on", "lpFreq=2000", "lpRes=2", "lpSlope=12 dB", "hpOn=on",
                                                            "hpFreq=150", "hpRes=1.2", "hpSlope=12 dB" } }),
                          describeRender);

namespace
{
// Runs a fresh stretch of the tone from frame 0 and returns the left output.
std::vector<float> renderLeft (Lv2Plugin& plugin, std::int64_t length)
{
    Driver driver (plugin);
    std::vector<float> left;
    driver.play (0, length, true, { 1024 }, [&] (std::int64_t, const float* l, const float*, std::uint32_t n)
    { left.insert (left.end(), l, l + n); });
    return left;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = a.size() == b.size() ? 0.0f : INFINITY;
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

std::string readFile (const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen (path.c_str(), "rb"))
    {
        char chunk[4096];
        for (std::size_t got; (got = std::fread (chunk, 1, sizeof (chunk), f)) > 0;)
            text.append (chunk, got);
        std::fclose (f);
    }
    return text;
}

const std::vector<std::pair<std::string, float>> savedSound { { "division", 5.0f }, { "modifier", 2.0f },
                                                              { "lpOn", 1.0f }, { "lpFreq", 2000.0f },
                                                              { "mix", 80.0f }, { "smooth", 7.5f } };
} // namespace

// A state saved by one instance, restored into a new one (whose ports stay
// at their defaults, as lilv restores without port values): the new one
// sounds the same. So does a session saved by the 0.2.0 build, whose state
// the framework's wrapper wrote.
TEST (Lv2State, RestoresTheSoundOfThisBuildsAndOfThe020States)
{
    auto reference = makePlugin (1024);
    ASSERT_TRUE (reference->ok());
    for (const auto& [symbol, value] : savedSound)
        reference->setControl (symbol, value);
    reference->activate();
    const auto expected = renderLeft (*reference, 96000);

    auto saved = reference->saveState();
    ASSERT_NE (saved, nullptr);
    EXPECT_NE (reference->stateText (*saved).find ("urn:ostrakel:sorvel:StateString"), std::string::npos);

    auto restored = makePlugin (1024);
    ASSERT_TRUE (restored->restoreState (*saved));
    restored->activate();
    EXPECT_LE (largestDifference (renderLeft (*restored, 96000), expected), 1e-7f);

    const auto fixture = readFile (std::string (sorvel::test::sourceFolder()) + "/tests/lv2/data/state-0.2.0.ttl");
    ASSERT_FALSE (fixture.empty());
    auto old = makePlugin (1024);
    ASSERT_TRUE (old->restoreStateFromText (fixture));
    old->activate();
    EXPECT_LE (largestDifference (renderLeft (*old, 96000), expected), 1e-7f);
    saved.reset();
}

// Malformed events, positions with absurd values and an unconnected
// position port: every output sample finite, and the clock holds (the
// output is what the same run without the bad events gives).
TEST (Lv2BadInput, MalformedEventsAndAbsurdPositionsAreTakenSafely)
{
    auto clean = makePlugin (1024);
    auto dirty = makePlugin (1024);
    ASSERT_TRUE (clean->ok() && dirty->ok());
    dirty->disconnectTimePort();
    clean->activate();
    dirty->activate();

    const std::uint8_t garbage[40] = { 0xff, 0xff, 0xff, 0x7f, 1, 2, 3, 4, 0xff, 0xff, 0xff, 0xff };
    std::vector<float> in (1024), outClean[2], outDirty[2];
    for (auto* outs : { outClean, outDirty })
        for (int c = 0; c < 2; ++c)
            outs[c].resize (1024);
    float largest = 0.0f;
    bool finite = true;

    for (int block = 0; block < 200; ++block)
    {
        const std::int64_t frame = (std::int64_t) block * 1024;
        for (int i = 0; i < 1024; ++i)
            in[(std::size_t) i] = tone (frame + i);
        const auto good = Lv2Plugin::positionAt (frame, rate, 120.0, true);
        clean->queuePosition (good, 0, Lv2Plugin::PositionPort::events);
        dirty->queuePosition (good, 0, Lv2Plugin::PositionPort::events);

        if (block % 3 == 0)
        {
            auto bad = good;
            const float nan = std::nanf ("");
            switch (block % 5)
            {
                case 0: bad.beatsPerMinute = -140.0f; bad.bar = -1; bad.barBeat = nan; bad.beatUnit = 0; break;
                case 1: bad.beatsPerMinute = nan; bad.beatsPerBar = 0.0f; bad.frame = -5; break;
                case 2: bad.beatsPerMinute = 1.0e30f; bad.barBeat = -3.0f; bad.beatUnit = -4; break;
                case 3: bad.beatsPerMinute = 0.0f; bad.barBeat = INFINITY; bad.beatsPerBar = nan; break;
                default: bad.beatsPerMinute = INFINITY; bad.beatsPerBar = -4.0f; break;
            }
            // What the absurd keys leave standing is the good report's.
            bad.speed = 1.0f;
            bad.frame = good.frame;
            if (block % 5 != 1)
                dirty->queuePosition (bad, 0, Lv2Plugin::PositionPort::events);
            dirty->queueRawEvent (0, LV2_ATOM__Object, garbage, sizeof (garbage));
            dirty->queueRawEvent (10, LV2_MIDI__MidiEvent, garbage, sizeof (garbage));
            dirty->queueRawEvent (20, LV2_ATOM__Float, garbage, 2);
        }

        const float* inputs[2] = { in.data(), in.data() };
        float* outC[2] = { outClean[0].data(), outClean[1].data() };
        float* outD[2] = { outDirty[0].data(), outDirty[1].data() };
        clean->run (inputs, outC, 1024);
        dirty->run (inputs, outD, 1024);

        for (int i = 0; i < 1024; ++i)
        {
            finite = finite && std::isfinite (outDirty[0][(std::size_t) i]) && std::isfinite (outDirty[1][(std::size_t) i]);
            largest = std::max (largest, std::abs (outDirty[0][(std::size_t) i] - outClean[0][(std::size_t) i]));
        }
    }

    EXPECT_TRUE (finite);
    EXPECT_LE (largest, 1e-6f);
}

// A factory preset chosen in the host's preset menu (a pset:Preset of the
// bundle, with its port values) sounds as sorvel-render's --preset.
TEST (Lv2Presets, AFactoryPresetSoundsAsThePresetBarLoadsIt)
{
    const char* name = "Pump 1/8";
    auto plugin = makePlugin (1024);
    ASSERT_TRUE (plugin->ok());
    ASSERT_TRUE (plugin->restorePreset (std::string (pluginUri) + ":preset:Pump_1_8"));
    EXPECT_EQ (plugin->control ("division"), 2.0f);

    const std::int64_t length = 96000;
    const std::string folder = std::string (sorvel::test::outputFolder()) + "/lv2-preset";
    ::mkdir (sorvel::test::outputFolder(), 0755);
    ::mkdir (folder.c_str(), 0755);
    FloatWav input;
    input.channels.assign (2, std::vector<float> ((std::size_t) length));
    for (std::int64_t i = 0; i < length; ++i)
        input.channels[0][(std::size_t) i] = input.channels[1][(std::size_t) i] = tone (i);
    ASSERT_TRUE (input.write (folder + "/in.wav"));
    const std::string command = quoted (sorvel::test::renderTool()) + " -q --bpm 120 --start 0 --block 1024 --preset "
                                + quoted (name) + " " + quoted (folder + "/in.wav") + " " + quoted (folder + "/vst3.wav");
    ASSERT_EQ (std::system (command.c_str()), 0) << command;
    FloatWav vst3;
    ASSERT_TRUE (vst3.read (folder + "/vst3.wav"));

    plugin->activate();
    plugin->setFreeWheeling (true);
    // The preset's port values are the state's own numbers, and the host's
    // float bar-and-beat reports do not move the play head off its running
    // position: the preset sounds as the VST3's (measured: identical).
    EXPECT_LE (largestDifference (renderLeft (*plugin, length), vst3.channels[0]), 1e-6f);
}

namespace
{
// Ardour 7's positions while it plays through a tempo change (120 bpm up to
// quarter note 28, then 140; its session's bar 8) in cycles of 1024 samples:
// one at the start of every cycle, its beat counted in whole ticks of 1/1920
// beat, with the tempo at the cycle's first sample; none at the change,
// which falls 256 samples into a cycle.
constexpr std::int64_t changeInACycle = 28 * 24000;
constexpr std::uint32_t ardourCycle = 1024;

std::int64_t ardourTicksAt (std::int64_t frame)
{
    const double beats = frame < changeInACycle ? (double) frame / 24000.0
                                                : 28.0 + (double) (frame - changeInACycle) * 140.0 / (60.0 * rate);
    return (std::int64_t) std::nearbyint (beats * 1920.0);
}

// time:barBeat as Ardour 7.3 computes it, in floats: the beat in the bar
// plus the ticks times 1/1920 (a float too). It lies up to 1.4 float steps
// from the tick (measured in Ardour's own positions: the same floats).
float ardourBarBeat (std::int64_t ticks)
{
    const auto inBar = ticks % (4 * 1920);
    const float beat = (float) (inBar / 1920), tick = (float) (inBar % 1920);
    const float perTick = 1.0f / 1920.0f;
    return beat + tick * perTick;
}

// The output of 22 s of the tone played from the start with Ardour's
// positions: its bar and beat as Ardour writes them (time:barBeat a float),
// or the same ticks as a double time:beat (what its VST3 host reports).
std::vector<float> playThroughTheChange (bool barBeatAsFloat)
{
    auto plugin = makePlugin ((int) ardourCycle);
    std::vector<float> left;
    if (! plugin->ok())
        return left;

    plugin->activate();
    plugin->setFreeWheeling (true);
    std::vector<float> in (ardourCycle), out[2] { std::vector<float> (ardourCycle), std::vector<float> (ardourCycle) };

    for (std::int64_t frame = 0; frame < 22 * (std::int64_t) rate; frame += ardourCycle)
    {
        const auto ticks = ardourTicksAt (frame);
        const float bpm = frame < changeInACycle ? 120.0f : 140.0f;

        if (barBeatAsFloat)
        {
            Lv2Plugin::Position p;
            p.frame = frame;
            p.bar = ticks / (4 * 1920);
            p.barBeat = ardourBarBeat (ticks);
            p.beatsPerMinute = bpm;
            plugin->queuePosition (p);
        }
        else
        {
            plugin->queueBeatPosition ((double) ticks / 1920.0, bpm, 1.0f, 0, Lv2Plugin::PositionPort::time);
        }

        for (std::uint32_t i = 0; i < ardourCycle; ++i)
            in[i] = tone (frame + i);
        const float* inputs[2] = { in.data(), in.data() };
        float* outputs[2] = { out[0].data(), out[1].data() };
        plugin->run (inputs, outputs, ardourCycle);
        left.insert (left.end(), out[0].begin(), out[0].end());
    }

    return left;
}
} // namespace

// Ardour's float holds its ticks only to within a small part of one (late
// in a bar of four, 1/3000 of a tick), off the grid the steered clock looks
// for: the play head must give it the host's ticks, so that it follows the
// host through a tempo change inside a cycle as it follows the VST3 host's
// exact ticks.
TEST (Lv2Tempo, ArdoursFloatTicksThroughATempoChangeInACycleSoundAsTheSameTicksInDoubles)
{
    const auto exact = playThroughTheChange (false);
    const auto floats = playThroughTheChange (true);
    ASSERT_EQ (exact.size(), floats.size());
    ASSERT_FALSE (exact.empty());

    float largest = 0.0f;
    std::size_t worstAt = 0;
    for (std::size_t i = 0; i < exact.size(); ++i)
        if (const float d = std::abs (floats[i] - exact[i]); d > largest)
        {
            largest = d;
            worstAt = i;
        }

    EXPECT_LE (largest, 1e-6f) << "at " << (double) worstAt / rate << " s (the change at 14 s)";
}
