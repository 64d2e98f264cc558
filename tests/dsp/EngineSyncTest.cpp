// The engine synced to hosts that report the song position rounded to a tick
// grid: the Volume lane's gain against the same render with exact positions.

#include <gtest/gtest.h>

#include "EnvelopeEngine.h"
#include "NewVolumeLane.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;

// The Volume lane of a new instance: preset 0, Length 1/4, Smooth 3 ms.
std::vector<float> renderGain (double bpm, int ticks, int blockSize, double seconds)
{
    EnvelopeEngine engine;
    const auto p = prepareNewVolumeLane (engine, sampleRate);

    TransportInfo transport;
    transport.isPlaying = transport.hasPpq = true;
    transport.bpm = bpm;
    const double b = bpm / (60.0 * sampleRate);

    const int total = (int) (seconds * sampleRate);
    std::vector<float> gain ((size_t) total, 1.0f);

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        const double exact = start * b;
        transport.ppqPosition = ticks > 0 ? std::round (exact * ticks) / ticks : exact;
        float* channels[] = { gain.data() + start };
        engine.render (channels, 1, n, transport, p);
    }

    return gain;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    float largest = 0.0f;

    for (size_t i = from; i < a.size(); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));

    return largest;
}
} // namespace

// Rounded to 1/480 .. 1/1920 of a quarter note the host's position is off by
// up to 32 samples; taken as it came that moved the gain by up to 0.03. At
// 1/48 and 1/24 half a tick is more than the clock's step limit (up to 1250
// samples). After the first cycle the gain stays within 4e-4 of the exact
// render (a tone at 0.25 within 1e-4), whatever the block size.
TEST (EngineSync, RoundedHostPositionsGiveTheExactRendersGain)
{
    for (double bpm : { 120.0, 93.75, 174.0 })
    {
        const auto cycle = (size_t) std::ceil (60.0 / bpm * sampleRate);
        const auto exact = renderGain (bpm, 0, 512, 12.0);

        for (int ticks : { 1920, 960, 480, 48, 24 })
        {
            const auto blocks1024 = renderGain (bpm, ticks, 1024, 12.0);
            const auto blocks441 = renderGain (bpm, ticks, 441, 12.0);
            SCOPED_TRACE (testing::Message() << bpm << " bpm, 1/" << ticks);
            EXPECT_LE (largestDifference (blocks1024, exact, cycle), 4e-4f);
            EXPECT_LE (largestDifference (blocks441, exact, cycle), 4e-4f);
            EXPECT_LE (largestDifference (blocks1024, blocks441, cycle), 4e-4f);
        }
    }
}
