// The audio trace recorded by the engine: where in the cycle the bins put a
// known burst, for the input and the output, in loop and one-shot mode, and
// when the picture is kept or started afresh.

#include <gtest/gtest.h>

#include <ostream>

#include "EnvelopeEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// 120 beats per minute at 48 kHz with a cycle of one quarter note: 24000
// samples, 46.875 samples per bin.
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int cycleSamples = 24000;
constexpr int blockSize = 512;

// A burst at 5/16 of the cycle (sample 7500 = bin 160), kept clear of the
// bin edges: samples 7520..7679 lie in bins 160..163.
constexpr int burstStart = 7520;
constexpr int burstEnd = 7680;
constexpr int firstBurstBin = 160;
constexpr int lastBurstBin = 163;

struct Rig
{
    Rig()
    {
        engine.prepare (sampleRate);
        parameters.smoothMs = 0.0f;
        parameters.cycleBeats = 1.0;
        parameters.laneOn = { false, false, false };
    }

    // Renders `numSamples` samples in host blocks: sample i of the run is
    // level (i) on channel 0 and level (i) x rightGain on channel 1.
    template <typename Level>
    void run (int numSamples, Level level, float rightGain = 1.0f)
    {
        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);

            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = level (done + i);
                right[(size_t) i] = level (done + i) * rightGain;
            }

            float* channels[] = { left.data(), right.data() };
            transport.ppqPosition = ppq;
            engine.render (channels, numChannels, n, transport, parameters);
            ppq += n * bpm / (sampleRate * 60.0);
        }
    }

    EnvelopeEngine engine;
    ParameterSnapshot parameters;
    TransportInfo transport;
    double ppq = 0.0;
    int numChannels = 2;
};

// Silence with a burst of 0.5 at the cycle position `at` (in samples) of
// every cycle.
auto burstAt (int at)
{
    return [at] (int i) {
        const int inCycle = i % cycleSamples;
        return inCycle >= at && inCycle < at + (burstEnd - burstStart) ? 0.5f : 0.0f;
    };
}

// The bins as a list; when compared, a failure names the bins that differ.
struct Bins
{
    std::vector<float> values;

    bool operator== (const Bins& other) const { return values == other.values; }
};

void PrintTo (const Bins& bins, std::ostream* out)
{
    *out << "bins that are not 0:";
    for (size_t b = 0; b < bins.values.size(); ++b)
        if (bins.values[b] != 0.0f)
            *out << " " << b << "=" << bins.values[b];
}

// The bins of a burst of `level`, moved by `shiftBins` from 5/16 of the cycle.
Bins expectedBins (float level, int shiftBins = 0)
{
    Bins bins { std::vector<float> ((size_t) AudioTrace::numBins, 0.0f) };
    for (int b = firstBurstBin + shiftBins; b <= lastBurstBin + shiftBins; ++b)
        bins.values[(size_t) b] = level;
    return bins;
}

Bins inputBins (const AudioTrace& trace)
{
    Bins bins;
    for (int b = 0; b < AudioTrace::numBins; ++b)
        bins.values.push_back (trace.getInputPeak (b));
    return bins;
}

Bins outputBins (const AudioTrace& trace)
{
    Bins bins;
    for (int b = 0; b < AudioTrace::numBins; ++b)
        bins.values.push_back (trace.getOutputPeak (b));
    return bins;
}
} // namespace

// Host playing, loop mode: the burst is held at 5/16 of the cycle and nowhere
// else, in the input and the output; the louder channel counts; when the
// burst moves, the next pass refreshes both places.
TEST (AudioTrace, LoopModeHoldsTheBurstAtItsPositionFromTheLatestPass)
{
    struct Case
    {
        int channels;
        float rightGain;
    };

    for (const auto& c : { Case { 1, 1.0f }, Case { 2, 0.5f }, Case { 2, 1.5f }, Case { 2, 0.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.channels << " channels, right gain " << c.rightGain);
        Rig rig;
        rig.numChannels = c.channels;
        rig.transport.isPlaying = rig.transport.hasPpq = true;

        const auto burst = burstAt (burstStart);
        const float louder = c.channels == 1 ? 0.5f : std::max (0.5f, 0.5f * c.rightGain);

        rig.run (cycleSamples + cycleSamples / 2, burst, c.rightGain);
        EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (louder));
        EXPECT_EQ (outputBins (rig.engine.trace), expectedBins (louder));

        // The burst moves to 11/16 of the cycle: one pass later it is there only.
        const auto moved = burstAt (burstStart + cycleSamples * 6 / 16);
        rig.run (cycleSamples * 3 / 2, [&] (int i) { return moved (i + cycleSamples / 2); }, c.rightGain);
        EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (louder, 192));
        EXPECT_EQ (outputBins (rig.engine.trace), expectedBins (louder, 192));
    }
}

// With the Volume lane at 0 around the burst the output bins show the cut
// while the input bins keep the burst.
TEST (AudioTrace, OutputShowsTheCutOfTheVolumeLane)
{
    Rig rig;
    rig.transport.isPlaying = rig.transport.hasPpq = true;
    rig.parameters.laneOn = { true, false, false };

    // Gain 1 except 0 from 0.28 to 0.36 of the cycle (the burst spans 0.3133..0.32).
    for (int j = 0; j < ShapeTable::size; ++j)
    {
        const auto x = (double) j / 4096.0;
        rig.engine.tables[0].set (j, x >= 0.28 && x <= 0.36 ? 0.0f : 1.0f);
    }

    rig.run (cycleSamples, burstAt (burstStart));
    EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (0.5f));
    EXPECT_EQ (outputBins (rig.engine.trace), expectedBins (0.0f));
}

// One-shot: what plays before the first trigger is not recorded; after a
// trigger the burst lands at its position counted from the trigger, with or
// without the host's transport; once the cycle has ended nothing more is.
TEST (AudioTrace, OneShotCountsFromTheTrigger)
{
    for (const bool hostPlaying : { false, true })
    {
        SCOPED_TRACE (hostPlaying ? "host playing" : "host stopped");
        Rig rig;
        rig.parameters.loop = false;
        rig.transport.isPlaying = rig.transport.hasPpq = hostPlaying;

        rig.run (3001, [] (int) { return 0.25f; });
        EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (0.0f));

        rig.engine.retriggerPending = true;
        const auto burst = burstAt (burstStart);
        rig.run (cycleSamples + 5000, [&] (int i) { return i < cycleSamples ? burst (i) : 0.9f; });
        EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (0.5f));
        EXPECT_EQ (outputBins (rig.engine.trace), expectedBins (0.5f));
    }
}

// Without a host transport the engine's own clock is the timeline, and it
// always runs: loop mode records from the first block, at the positions of
// that clock, and a trigger, which restarts the clock, restarts the positions.
TEST (AudioTrace, WithoutAHostTransportLoopModeRecordsOnTheOwnClock)
{
    Rig rig;
    rig.transport.hasTransport = false;

    rig.run (cycleSamples + cycleSamples / 2, burstAt (burstStart));
    EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (0.5f));
    EXPECT_EQ (outputBins (rig.engine.trace), expectedBins (0.5f));

    rig.run (3001, [] (int) { return 0.0f; });
    rig.engine.retriggerPending = true;
    rig.run (cycleSamples, [] (int i) { return i < burstStart || i >= burstEnd ? 0.0f : 0.25f; });
    EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (0.25f));
    EXPECT_EQ (outputBins (rig.engine.trace), expectedBins (0.25f));
}

// When the host stops the picture stays; a new cycle length starts it afresh;
// with recording off it is left as it is.
TEST (AudioTrace, KeptWhileStoppedOrSwitchedOffClearedByANewLength)
{
    Rig rig;
    rig.transport.isPlaying = rig.transport.hasPpq = true;
    rig.run (cycleSamples, burstAt (burstStart));
    const auto picture = inputBins (rig.engine.trace);
    ASSERT_EQ (picture, expectedBins (0.5f));

    rig.transport.isPlaying = false;
    rig.run (cycleSamples * 2, [] (int) { return 0.7f; });
    EXPECT_EQ (inputBins (rig.engine.trace), picture);

    rig.transport.isPlaying = true;
    rig.engine.trace.setRecording (false);
    rig.run (cycleSamples * 2, [] (int) { return 0.7f; });
    EXPECT_EQ (inputBins (rig.engine.trace), picture);
    rig.engine.trace.setRecording (true);

    const auto clears = rig.engine.trace.getClearCount();
    rig.parameters.cycleBeats = 2.0;
    rig.run (1, [] (int) { return 0.0f; });
    EXPECT_NE (rig.engine.trace.getClearCount(), clears);
    EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (0.0f));
    EXPECT_EQ (outputBins (rig.engine.trace), expectedBins (0.0f));
}

// Short cycles put many bins into one chunk: each bin gets the peak of its
// own samples.
TEST (AudioTrace, ShortCyclesSplitChunksAtTheBinEdges)
{
    struct Case
    {
        double cycleBeats; // 0.03125 quarter notes = 750 samples, 1/32 = 3000 samples
        int samples;
    };

    for (const auto& c : { Case { 0.03125, 750 }, Case { 0.125, 3000 } })
    {
        SCOPED_TRACE (c.cycleBeats);
        Rig rig;
        rig.transport.isPlaying = rig.transport.hasPpq = true;
        rig.parameters.cycleBeats = c.cycleBeats;

        // A ramp over each cycle: the level is the position in the cycle.
        rig.run (c.samples * 3, [&] (int i) { return (float) (i % c.samples + 1) / (float) c.samples; });

        float previous = 0.0f;
        for (int b = 0; b < AudioTrace::numBins; ++b)
        {
            const auto peak = rig.engine.trace.getInputPeak (b);
            EXPECT_GT (peak, previous) << "bin " << b;
            // The bin's last sample: the level at its end edge.
            const auto sampleAtEnd = std::ceil ((double) (b + 1) * c.samples / AudioTrace::numBins) - 1;
            EXPECT_NEAR (peak, (float) (sampleAtEnd + 1) / (float) c.samples, 1.01f / (float) c.samples) << "bin " << b;
            previous = peak;
        }
    }
}

// NaN samples (a broken input upstream) are passed over: the bins keep the
// peaks of the finite samples around them.
TEST (AudioTrace, NaNSamplesArePassedOver)
{
    Rig rig;
    rig.transport.isPlaying = rig.transport.hasPpq = true;
    const auto burst = burstAt (burstStart);
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    rig.run (cycleSamples, [&] (int i) { return i % 3 == 0 ? nan : burst (i); });
    EXPECT_EQ (inputBins (rig.engine.trace), expectedBins (0.5f));
}
