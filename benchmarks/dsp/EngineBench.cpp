// Engine render cost as real-time factors (seconds of audio per CPU second):
// stereo, 48 kHz, 512-sample blocks, loop on, host playing.
// Denormals are flushed (FTZ/DAZ) as the processor does around its block.

#include <benchmark/benchmark.h>

#include "EnvelopeEngine.h"

#include <cmath>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
 #define SORVEL_HAS_MXCSR 1
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

class ScopedFlushDenormals
{
public:
    // Turns on flushing of denormals for the object's lifetime, when asked, on the calling thread
    // only. Where there is no MXCSR register it does nothing.
    explicit ScopedFlushDenormals (bool enable)
    {
#if SORVEL_HAS_MXCSR
        // Saved even when enable is false, because the destructor restores it in either case. The
        // OR adds only the two flush bits, so rounding mode and exception masks stay as they were.
        previous = _mm_getcsr();
        if (enable)
            _mm_setcsr (previous | 0x8040); // FTZ | DAZ
#else
        (void) enable;
#endif
    }
    ~ScopedFlushDenormals()
    {
#if SORVEL_HAS_MXCSR
        _mm_setcsr (previous);
#endif
    }

private:
    unsigned int previous = 0;
};

enum class Input { normal, silence, denormal };

void runEngine (benchmark::State& state, bool volume, bool lowPass, bool highPass, Input input, bool flush)
{
    ScopedFlushDenormals ftz (flush);

    EnvelopeEngine engine;
    engine.prepare (sampleRate);
    // The values stay within 0 to 1, and lane l runs through its sine l + 1 times as fast, so the
    // three lanes never share one curve.
    for (int l = 0; l < 3; ++l)
        for (int j = 0; j < ShapeTable::size; ++j)
            engine.tables[(size_t) l].set (j, 0.5f + 0.5f * std::sin (0.003f * (float) (j * (l + 1))));

    ParameterSnapshot p;
    p.loop = true;
    p.laneOn = { volume, lowPass, highPass };
    p.lpSlope24 = p.hpSlope24 = true;
    p.mix = 1.0f;

    TransportInfo transport;
    transport.isPlaying = transport.hasPpq = true;
    // At 120 bpm this would be 120 / 2,880,000 beats per sample, or about 0.0213 beats per block.
    const double beatsPerSample = transport.bpm / (sampleRate * 60.0);

    // 1e-40 lies below the smallest normal float (about 1.18e-38), so each denormal sample is a
    // subnormal number, with the sign alternating.
    std::vector<float> source (blockSize);
    for (int j = 0; j < blockSize; ++j)
        source[(size_t) j] = input == Input::normal ? 0.5f * std::sin (0.05f * (float) j)
                           : input == Input::denormal ? 1e-40f * (j % 2 ? 1.0f : -1.0f)
                           : 0.0f;
    std::vector<float> left (blockSize), right (blockSize);
    float* channels[] = { left.data(), right.data() };

    long long block = 0;
    for (auto _ : state)
    {
        // The engine renders in place, so the input is restored before each block. The sizes
        // match, so the assignment keeps the storage and the pointers in channels stay valid.
        left = source;
        right = source;
        // Worked out from the block count instead of summed up, so rounding errors do not pile up
        // over a long run.
        transport.ppqPosition = (double) (block * blockSize) * beatsPerSample;
        engine.render (channels, 2, blockSize, transport, p);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
        ++block;
    }

    // kIsRate divides by the measured time: 1,000 blocks are 10.67 s of audio, so 0.1 s of CPU
    // time gives a factor of about 107.
    state.counters["rtf"] = benchmark::Counter ((double) block * blockSize / sampleRate, benchmark::Counter::kIsRate);
}
} // namespace

static void BM_VolumeOnly (benchmark::State& s) { runEngine (s, true, false, false, Input::normal, true); }
static void BM_AllLanes_Filters24dB (benchmark::State& s) { runEngine (s, true, true, true, Input::normal, true); }
static void BM_LowPass24dB_Normal (benchmark::State& s) { runEngine (s, false, true, false, Input::normal, true); }
static void BM_LowPass24dB_Silence (benchmark::State& s) { runEngine (s, false, true, false, Input::silence, true); }
static void BM_LowPass24dB_Denormal (benchmark::State& s) { runEngine (s, false, true, false, Input::denormal, true); }
static void BM_LowPass24dB_Denormal_NoFlush (benchmark::State& s) { runEngine (s, false, true, false, Input::denormal, false); }

BENCHMARK (BM_VolumeOnly);
BENCHMARK (BM_AllLanes_Filters24dB);
BENCHMARK (BM_LowPass24dB_Normal);
BENCHMARK (BM_LowPass24dB_Silence);
BENCHMARK (BM_LowPass24dB_Denormal);
BENCHMARK (BM_LowPass24dB_Denormal_NoFlush);
