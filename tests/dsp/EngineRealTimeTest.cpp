// Real-time behaviour of the whole engine: no heap allocation while
// rendering, and recovery from non-finite input samples in every lane
// configuration.

#include <gtest/gtest.h>

#include "ChunkKernels.h"
#include "EnvelopeEngine.h"
#include "RealTimeWatch.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// A constant table holds the lane at one value wherever the clock stands, so the results don't
// depend on the cycle position.
void fillTable (EnvelopeEngine& engine, int lane, float value)
{
    for (int j = 0; j < ShapeTable::size; ++j)
        engine.tables[(size_t) lane].set (j, value);
}

std::vector<const ChunkKernels*> kernelSets()
{
    const ChunkKernels* sets[8] {};
    const int n = ChunkKernels::available (sets, 8);
    return { sets, sets + n };
}

// offset is the stream index of x[0]: passing block * size continues one sine across blocks, and a
// few samples more shifts the phase so that the channels differ.
void fillSine (std::vector<float>& x, int offset, float gain)
{
    for (size_t j = 0; j < x.size(); ++j)
        x[j] = gain * std::sin (0.05f * (float) (offset + (int) j));
}
} // namespace

TEST (EngineRealTime, RenderNeverAllocates)
{
    {
        // Proves first that the counter works, since a count of 0 below would mean nothing
        // otherwise. The count is read while the watch is still in scope.
        realtime::resetCounts();
        realtime::WatchThisThread watch;
        std::vector<float> probe (10);
        EXPECT_EQ (realtime::allocationsSeen(), 1) << "the counter must see allocations";
    }

    EnvelopeEngine engine;
    engine.prepare (48000.0);
    // Gives each lane its own sawtooth between 0 and 1. For lane 0, entry 1365 is 4095/4096 and
    // entry 1366 wraps to 1/4096, so the lanes move at different rates and also jump.
    for (int l = 0; l < 3; ++l)
        for (int j = 0; j < ShapeTable::size; ++j)
            engine.tables[(size_t) l].set (j, (float) ((j * (l + 3)) % 4097) / 4096.0f);

    ParameterSnapshot p;
    p.laneOn = { true, true, true };
    p.mix = 0.7f;
    p.smoothMs = 5.0f;
    p.lpSlope24 = true;
    p.hpSlope24 = false;
    TransportInfo transport;
    transport.isPlaying = transport.hasPpq = true;
    std::vector<float> left (512), right (512);
    float* ch[] = { left.data(), right.data() };
    // Quarter notes per sample at 120 bpm, 1/24000.
    const double b = 120.0 / (48000.0 * 60.0);

    // Counting starts only after the engine, tables and buffers exist, because their own
    // allocations are allowed.
    realtime::resetCounts();
    realtime::WatchThisThread watch;
    for (int block = 0; block < 3000; ++block)
    {
        fillSine (left, block * 512, 0.5f);
        fillSine (right, block * 512 + 7, 0.5f);
        // From block 1500 on the host rounds its position to 1/960 of a
        // quarter note, so that the synced clock steers towards it.
        const bool rounding = block >= 1500;
        // Block 1501 starts at 32.02133 quarters, or 30740.48 ticks; rounded to 30740 it reads
        // 32.02083, 12 samples early.
        transport.ppqPosition = rounding ? std::round (block * 512 * b * 960.0) / 960.0 : block * 512 * b;
        // Every fifth block without a position: the clock runs on.
        transport.hasPpq = block % 5 != 3;
        // The settings switch with different periods, so that their changes and the retriggers
        // meet in many combinations instead of always in the same block.
        p.loop = block % 700 < 500;
        p.mix = block % 100 < 50 ? 0.7f : 1.0f;
        p.cycleBeats = block % 300 < 150 ? 1.0 : 0.75;
        p.lpFreq = block % 90 < 45 ? 300.0f : 3000.0f;   // the filters' settings glide
        p.hpRes = block % 60 < 30 ? 0.7071f : 8.0f;
        if (block % 37 == 0)
            engine.retriggerPending = true;
        engine.render (ch, 2, 200, transport, p);
        if (rounding)
            transport.ppqPosition += 200 * b;
        engine.render (ch + 0, 2, 312, transport, p); // second segment of the block
    }
    EXPECT_EQ (realtime::allocationsSeen(), 0);
    EXPECT_EQ (realtime::locksSeen(), 0);

    // Every instruction set's kernels, all lanes moving and both filters on
    // (the paths that work in vectors), mono and stereo.
    for (const auto* kernels : kernelSets())
    {
        // The engine is not prepared again, so each set takes over the running filter and clock
        // state from the one before.
        engine.kernels = kernels;
        // The loop above ends with the mix at 1, so the blend with the dry signal has to be
        // switched back on.
        p.mix = 0.7f;
        // The vector returned by kernelSets() is allocated while the watch is active. Resetting
        // here drops that count and also keeps each set's result separate.
        realtime::resetCounts();
        for (int block = 0; block < 200; ++block)
        {
            fillSine (left, block * 512, 0.5f);
            fillSine (right, block * 512 + 7, 0.5f);
            p.lpFreq = block % 40 < 20 ? 300.0f : 3000.0f;
            engine.retriggerPending = block % 37 == 0;
            engine.render (ch, block % 2 == 0 ? 2 : 1, 512, transport, p);
        }
        EXPECT_EQ (realtime::allocationsSeen(), 0) << kernels->name;
        EXPECT_EQ (realtime::locksSeen(), 0) << kernels->name;
    }
}

// A NaN or infinite sample on channel 0 in every lane configuration, with
// every instruction set's kernels: channel 1 (which shares channel 0's
// vectors) is unaffected, channel 0 is unaffected before the fault and finite
// again from the next chunk on.
TEST (EngineRealTime, RecoversFromNonFiniteInputInEveryLaneConfiguration)
{
    const float badValues[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };
    // The fault falls in the chunk that ends before sample 128. Channel 0 may be damaged from
    // sample 100 to 127, so nothing is asserted about it there.
    const int faultAt = 100, blockSize = 512, chunkEnd = 128;

    for (const auto* kernels : kernelSets())
    for (int config = 0; config < 128; ++config)
        for (const float bad : badValues)
        {
            // Seven independent switches packed into the bits of config, hence 128 runs. Config 70
            // = 64 + 4 + 2 turns both filters on, leaves Volume off and the mix fully wet, and
            // switches the filters off at the fault.
            const bool volOn = config & 1, lpOn = config & 2, hpOn = config & 4;
            const bool lp24 = config & 8, hp24 = config & 16;
            const bool halfWet = config & 32;
            const bool filtersSwitchedOffAtFault = config & 64; // still running while they glide open
            SCOPED_TRACE (testing::Message() << kernels->name << " config " << config << " bad " << bad);

            ParameterSnapshot p;
            p.laneOn = { volOn, lpOn, hpOn };
            p.lpSlope24 = lp24;
            p.hpSlope24 = hp24;
            p.lpRes = 6.0f;
            p.hpRes = 6.0f;
            p.mix = halfWet ? 0.5f : 1.0f;
            TransportInfo transport;

            // Two engines set up alike and fed the same input, apart from one sample, must agree
            // bit for bit wherever the fault has no influence.
            EnvelopeEngine faulty, clean;
            for (auto* e : { &faulty, &clean })
            {
                e->kernels = kernels;
                e->prepare (48000.0);
                fillTable (*e, 0, 0.8f);
                fillTable (*e, 1, 0.3f);
                fillTable (*e, 2, 0.2f);
            }

            std::vector<float> fl (blockSize), fr (blockSize), cl (blockSize), cr (blockSize);
            float* fch[] = { fl.data(), fr.data() };
            float* cch[] = { cl.data(), cr.data() };
            for (int block = 0; block < 12; ++block)
            {
                fillSine (fl, block * blockSize, 0.5f);
                fillSine (fr, block * blockSize + 3, 0.5f);
                // The clean copies must be taken before the bad value is written below, or both
                // engines would receive it.
                cl = fl;
                cr = fr;
                // Ten ordinary blocks come first, so the fault hits filters that are already
                // running.
                const bool faultBlock = block == 10;
                if (faultBlock)
                {
                    fl[(size_t) faultAt] = bad;
                    // p outlives the block loop, so the lanes stay off in the last block too.
                    if (filtersSwitchedOffAtFault)
                        p.laneOn[1] = p.laneOn[2] = false;
                }
                faulty.render (fch, 2, blockSize, transport, p);
                clean.render (cch, 2, blockSize, transport, p);

                // Checked in all blocks, including the one with the fault and the one after it.
                ASSERT_EQ (fr, cr) << "channel 1 is independent of channel 0, block " << block;
                if (block < 10)
                {
                    ASSERT_EQ (fl, cl);
                }
                else if (faultBlock)
                {
                    for (int j = 0; j < faultAt; ++j)
                        ASSERT_EQ (fl[(size_t) j], cl[(size_t) j]) << j;
                    for (int j = chunkEnd; j < blockSize; ++j)
                        ASSERT_TRUE (std::isfinite (fl[(size_t) j])) << j;
                }
                else
                {
                    // After the fault the channel need not match the clean engine, as its state
                    // may have been rebuilt. The bounds only rule out a channel gone silent and a
                    // filter running away from an input of 0.5.
                    float peak = 0.0f;
                    for (float v : fl)
                    {
                        ASSERT_TRUE (std::isfinite (v));
                        peak = std::max (peak, std::abs (v));
                    }
                    EXPECT_GT (peak, 0.01f) << "still producing sound";
                    EXPECT_LT (peak, 20.0f);
                }
            }
        }
}

TEST (EngineRealTime, DenormalAndSilentInputStayTinyAndFinite)
{
    // The nonzero levels lie below the smallest normal float, about 1.2e-38.
    for (const float level : { 0.0f, 1e-40f, -3e-39f, std::numeric_limits<float>::denorm_min() })
    {
        EnvelopeEngine engine;
        engine.prepare (44100.0);
        fillTable (engine, 1, 0.1f);
        fillTable (engine, 2, 0.1f);
        ParameterSnapshot p;
        p.laneOn = { true, true, true };
        p.mix = 0.5f;
        TransportInfo transport;
        std::vector<float> l (512), r (512);
        float* ch[] = { l.data(), r.data() };
        for (int block = 0; block < 50; ++block)
        {
            fillSine (l, block * 512, 0.5f);
            fillSine (r, block * 512, 0.5f);
            // Ten loud blocks charge the filters; the 40 quiet ones, about 0.46 s at 44.1 kHz,
            // leave them time to decay through very small values.
            if (block >= 10) // loud first, then denormal-range or silent input
                std::fill (l.begin(), l.end(), level), std::fill (r.begin(), r.end(), level);
            engine.render (ch, 2, 512, transport, p);
        }
        // l still holds the output of the final block, so the limit applies to the decayed tail
        // and not to the moment the input drops.
        for (float v : l)
        {
            ASSERT_TRUE (std::isfinite (v));
            EXPECT_LT (std::abs (v), 1e-3f) << level;
        }
    }
}
