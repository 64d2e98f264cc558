// The audio trigger's cost per stereo frame at 48 kHz in 512-sample blocks,
// on the synthetic drum loop: the detector alone, and the whole trigger of
// a processor block (detection, the look-ahead's delay, the restarts taken
// out). It runs only when the trigger source is Audio or MIDI + Audio; with
// MIDI the processor does none of it.

#include <benchmark/benchmark.h>

#include <vector>

#include "AudioTrigger.h"
#include "DrumLoop.h"
#include "TransientDetector.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

const DrumLoop::Loop& drumLoop()
{
    static const auto loop = DrumLoop::make (sampleRate);
    return loop;
}

// Items are stereo frames: items_per_second is frames per CPU second, its
// inverse the cost of one frame.
void perFrame (benchmark::State& state, std::int64_t frames)
{
    state.SetItemsProcessed (frames);
}

void BM_TransientDetector (benchmark::State& state)
{
    const auto& loop = drumLoop();
    TransientDetector detector;
    detector.prepare (sampleRate);
    const auto length = (size_t) loop.length() / blockSize * blockSize;
    size_t position = 0;
    int hits = 0;
    std::int64_t frames = 0;

    for (auto _ : state)
    {
        detector.detect (loop.left.data() + position, loop.right.data() + position, blockSize,
                         [&hits] (int, int) { ++hits; });
        position = (position + blockSize) % length;
        frames += blockSize;
    }

    benchmark::DoNotOptimize (hits);
    perFrame (state, frames);
}
BENCHMARK (BM_TransientDetector);

void BM_AudioTriggerBlock (benchmark::State& state)
{
    const bool lookAhead = state.range (0) != 0;
    const auto& loop = drumLoop();
    AudioTrigger trigger;
    trigger.prepare (sampleRate);
    TriggerSettings settings;
    settings.source = TriggerSettings::Source::audio;
    settings.lookAhead = lookAhead;

    std::vector<float> left (blockSize), right (blockSize);
    const auto length = (size_t) loop.length() / blockSize * blockSize;
    size_t position = 0;
    int restarts = 0;
    std::int64_t frames = 0;

    for (auto _ : state)
    {
        std::copy_n (loop.left.data() + position, blockSize, left.data());
        std::copy_n (loop.right.data() + position, blockSize, right.data());
        float* channels[] = { left.data(), right.data() };

        trigger.configure (settings);
        trigger.process (channels, 2, blockSize);

        for (auto next = trigger.takeRestart(); next.index >= 0; next = trigger.takeRestart())
            ++restarts;

        trigger.finishBlock();
        benchmark::DoNotOptimize (left.data());
        position = (position + blockSize) % length;
        frames += blockSize;
    }

    benchmark::DoNotOptimize (restarts);
    perFrame (state, frames);
}
BENCHMARK (BM_AudioTriggerBlock)->ArgName ("lookAhead")->Arg (0)->Arg (1);
} // namespace
