// Sweep filters switched in and out while audio runs: a lane switched off or
// on and a slope change cross-fade between the outgoing and the incoming path
// over 8 ms instead of switching in one sample, and a Low Pass that starts
// again is primed with its input. The engine is driven block by block as the
// processor drives it.

#include <gtest/gtest.h>

#include "EnvelopeEngine.h"
#include "RealTimeWatch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr double pi = 3.141592653589793;
constexpr double cycleBeats = 0.5;              // an eighth note...
constexpr int cycleSamples = 12000;             // ...at 120 bpm
constexpr int changeAt = cycleSamples * 3 / 2;  // half way through the second cycle
constexpr int afterChange = 12000;              // how long the change is watched (0.25 s)

enum class Change { laneOff, laneOn, slopeTo12, slopeTo24 };
enum class Shape { top, vee };
enum class Signal { lowTone, dcAndTone };

const char* nameOf (Change c)
{
    switch (c)
    {
        case Change::laneOff: return "lane off";
        case Change::laneOn: return "lane on";
        case Change::slopeTo12: return "slope 24 -> 12";
        case Change::slopeTo24: return "slope 12 -> 24";
    }
    return "";
}

// Channel 1 runs a little ahead of channel 0, so that the two differ.
float inputSample (Signal signal, int n, int channel)
{
    const double t = (double) (n + 7 * channel) / fs;
    if (signal == Signal::lowTone)
        return (float) std::sin (2.0 * pi * 20.0 * t);                 // 20 Hz at full scale
    return (float) (0.5 + 0.5 * std::sin (2.0 * pi * 20.0 * t));       // DC and the tone
}

void fillShape (ShapeTable& table, Shape shape)
{
    for (int j = 0; j < ShapeTable::size; ++j)
    {
        const float x = (float) j / (float) ShapeTable::lastIndex;
        table.set (j, shape == Shape::top ? 1.0f : std::abs (1.0f - 2.0f * x));
    }
}

struct Steps
{
    float output = 0.0f;    // largest one-sample step of the output around the change
    float input = 0.0f;     // the input's own largest step over the same samples
};

// One filter lane (1 = Low Pass, 2 = High Pass) through a change at the
// first block boundary from half way through the second cycle on, stereo,
// Volume lane off, free-running at 120 bpm with an eighth-note cycle,
// default settings otherwise.
Steps stepsAroundChange (int lane, Change change, Shape shape, Signal signal, int blockSize)
{
    EnvelopeEngine engine;
    engine.prepare (fs);
    fillShape (engine.tables[(size_t) lane], shape);

    ParameterSnapshot p;
    p.cycleBeats = cycleBeats;
    p.laneOn = { false, false, false };
    p.laneOn[(size_t) lane] = change != Change::laneOn;
    bool& slope24 = lane == 1 ? p.lpSlope24 : p.hpSlope24;
    slope24 = change != Change::slopeTo24;

    TransportInfo transport; // stopped: the engine's own clock

    const int total = ((changeAt + afterChange) / blockSize + 2) * blockSize;
    std::vector<float> out[2] { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
    float* channels[] = { left.data(), right.data() };
    int changedAt = -1;

    for (int start = 0; start + blockSize <= total; start += blockSize)
    {
        if (changedAt < 0 && start >= changeAt)
        {
            changedAt = start;
            if (change == Change::laneOff || change == Change::laneOn)
                p.laneOn[(size_t) lane] = change == Change::laneOn;
            else
                slope24 = change == Change::slopeTo24;
        }

        for (int i = 0; i < blockSize; ++i)
        {
            left[(size_t) i] = inputSample (signal, start + i, 0);
            right[(size_t) i] = inputSample (signal, start + i, 1);
        }
        engine.render (channels, 2, blockSize, transport, p);
        std::copy (left.begin(), left.end(), out[0].begin() + start);
        std::copy (right.begin(), right.end(), out[1].begin() + start);
    }

    Steps steps;
    for (int ch = 0; ch < 2; ++ch)
        for (int n = changedAt; n < changedAt + afterChange; ++n)
        {
            steps.output = std::max (steps.output, std::abs (out[ch][(size_t) n] - out[ch][(size_t) n - 1]));
            steps.input = std::max (steps.input, std::abs (inputSample (signal, n, ch) - inputSample (signal, n - 1, ch)));
        }
    return steps;
}
} // namespace

// Every change of each filter lane, on a flat shape at the top and on a V
// (the change half way, where the V is at the bottom), with a low loud tone
// and with DC plus the tone, at several block sizes: no one-sample step above
// 1 % of full scale or above 1.5 times the input's own largest step,
// whichever is larger. Switched in one sample, the High Pass lane switched off
// on the V stepped by 0.98, the Low Pass slope 12 -> 24 dB on the V by 0.93,
// the High Pass lane switched off at the top by 0.59.
TEST (SweepFilterTransition, NoChangeStepsMoreThanTheSignalItself)
{
    for (const int lane : { 1, 2 })
        for (const Change change : { Change::laneOff, Change::laneOn, Change::slopeTo12, Change::slopeTo24 })
            for (const Shape shape : { Shape::top, Shape::vee })
                for (const Signal signal : { Signal::lowTone, Signal::dcAndTone })
                    for (const int blockSize : { 17, 100, 512, 1024 })
                    {
                        const Steps steps = stepsAroundChange (lane, change, shape, signal, blockSize);
                        const float limit = std::max (0.01f, 1.5f * steps.input);
                        EXPECT_LE (steps.output, limit)
                            << (lane == 1 ? "Low Pass " : "High Pass ") << nameOf (change)
                            << (shape == Shape::top ? ", flat at the top" : ", V") << ", "
                            << (signal == Signal::lowTone ? "20 Hz tone" : "DC and tone") << ", blocks of " << blockSize;
                    }
}

// Switches flipped faster than a fade takes, flat shape at the top (so that
// a lane switched off fades out at once): a lane flipped every block turns
// its fade back from where it is, a slope flipped every block turns the slope
// fade back, a slope change during a fade in or out waits for its end, and a
// lane switched off during a slope fade waits for that. No one-sample step
// stands out, and none of it allocates or locks.
TEST (SweepFilterTransition, SwitchesFlippedWithinAFadeTurnItBackWithoutAStep)
{
    for (const int lane : { 1, 2 })
        for (const Signal signal : { Signal::lowTone, Signal::dcAndTone })
            for (const int blockSize : { 50, 100, 300 })
            {
                SCOPED_TRACE (testing::Message() << (lane == 1 ? "Low Pass" : "High Pass") << ", blocks of " << blockSize
                                                 << (signal == Signal::lowTone ? ", 20 Hz tone" : ", DC and tone"));
                EnvelopeEngine engine;
                engine.prepare (fs);
                fillShape (engine.tables[(size_t) lane], Shape::top);

                ParameterSnapshot p;
                p.laneOn = { false, false, false };
                bool& on = p.laneOn[(size_t) lane];
                bool& slope24 = lane == 1 ? p.lpSlope24 : p.hpSlope24;
                const TransportInfo transport;

                std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
                float* channels[] = { left.data(), right.data() };
                float previous[2] {};
                float largest = 0.0f, inputLargest = 0.0f;

                realtime::resetCounts();
                realtime::WatchThisThread watch;
                for (int block = 0; block < 400; ++block)
                {
                    // A pattern of flips: the lane alone, the slope alone,
                    // both, each for a while, with steady stretches between.
                    const int phase = (block / 40) % 5;
                    if (phase == 1)
                        on = ! on;
                    else if (phase == 2)
                        slope24 = ! slope24;
                    else if (phase == 3 || (phase == 4 && block % 3 == 0))
                    {
                        on = ! on;
                        slope24 = block % 2 == 0;
                    }
                    else if (block % 40 == 0)
                        on = true;

                    const int start = block * blockSize;
                    for (int i = 0; i < blockSize; ++i)
                    {
                        left[(size_t) i] = inputSample (signal, start + i, 0);
                        right[(size_t) i] = inputSample (signal, start + i, 1);
                    }
                    engine.render (channels, 2, blockSize, transport, p);

                    // (The stream's first blocks start the filter from
                    // silence, at once: not watched.)
                    for (int ch = 0; ch < 2 && block >= 40; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float y = channels[ch][i];
                            if (block > 40 || i > 0)
                                largest = std::max (largest, std::abs (y - previous[ch]));
                            previous[ch] = y;
                            inputLargest = std::max (inputLargest, std::abs (inputSample (signal, start + i, ch)
                                                                             - inputSample (signal, start + i - 1, ch)));
                        }
                }
                EXPECT_EQ (realtime::allocationsSeen(), 0);
                EXPECT_EQ (realtime::locksSeen(), 0);
                EXPECT_LE (largest, std::max (0.01f, 1.5f * inputLargest));
            }
}

// A Low Pass switched on starts primed with its input: on a constant input
// it puts out that constant from the switch on, while its lane sweeps it
// down to the V's bottom (a Low Pass passes a constant unchanged). Started
// from silence it would dip.
TEST (SweepFilterTransition, ALowPassSwitchedOnStartsWhereItsInputIs)
{
    for (const bool slope24 : { false, true })
        for (const float level : { 0.5f, -1.0f })
        {
            EnvelopeEngine engine;
            engine.prepare (fs);
            fillShape (engine.tables[1], Shape::vee);
            ParameterSnapshot p;
            p.laneOn = { false, false, false };
            p.lpSlope24 = slope24;
            const TransportInfo transport;

            std::vector<float> left (256), right (256);
            float* channels[] = { left.data(), right.data() };
            float worst = 0.0f;
            for (int block = 0; block < 200; ++block)
            {
                p.laneOn[1] = block >= 100;
                std::fill (left.begin(), left.end(), level);
                std::fill (right.begin(), right.end(), level);
                engine.render (channels, 2, 256, transport, p);
                for (int i = 0; i < 256; ++i)
                    worst = std::max ({ worst, std::abs (left[(size_t) i] - level), std::abs (right[(size_t) i] - level) });
            }
            EXPECT_LT (worst, 1e-6f) << "slope 24: " << slope24 << ", level " << level;
        }
}
