#pragma once

// A synthetic drum loop with known onsets, for the audio trigger's tests:
// kicks (a decaying low sine that falls in pitch, with a short click) at
// about -6 dBFS, snares (short noise bursts) at about -29 dBFS, hats (shorter
// noise bursts) at about -42 dBFS, and a sustained pad (two sines, faded in
// over 300 ms) at about -40 dBFS under all of them. 120 beats per minute,
// stereo, both channels alike except the pad's and hats' sides.

#include <cmath>
#include <cstdint>
#include <vector>

namespace DrumLoop
{
inline constexpr double bpm = 120.0;
inline constexpr int bars = 2;

// Where the hits sit, in beats within a bar.
inline const std::vector<double>& kickBeats()
{
    static const std::vector<double> beats { 0.0, 2.0, 2.5 };
    return beats;
}

inline const std::vector<double>& snareBeats()
{
    static const std::vector<double> beats { 1.0, 3.0 };
    return beats;
}

inline const std::vector<double>& hatBeats()
{
    static const std::vector<double> beats { 0.5, 1.5, 3.5 };
    return beats;
}

struct Loop
{
    double sampleRate = 48000.0;
    std::vector<float> left, right;
    std::vector<std::int64_t> kicks, snares, hats; // onset samples

    std::int64_t length() const { return (std::int64_t) left.size(); }
};

inline std::int64_t beatToSample (double beat, double sampleRate)
{
    return (std::int64_t) std::llround (beat * 60.0 / bpm * sampleRate);
}

// A reproducible noise in -1..1.
struct Noise
{
    std::uint32_t state = 0x12345678u;
    float next()
    {
        state = state * 1664525u + 1013904223u;
        return (float) ((double) (state >> 8) / 8388607.5 - 1.0);
    }
};

// The loop, `bars` bars long plus half a second of tail; every sample is
// scaled by `gain` (0.1 = 20 dB quieter).
inline Loop make (double sampleRate = 48000.0, float gain = 1.0f)
{
    Loop loop;
    loop.sampleRate = sampleRate;
    const auto total = beatToSample (bars * 4.0, sampleRate) + (std::int64_t) (0.5 * sampleRate);
    std::vector<double> l ((size_t) total, 0.0), r ((size_t) total, 0.0);
    Noise noise;
    constexpr double pi = 3.141592653589793;

    const auto place = [&] (const std::vector<double>& beats, std::vector<std::int64_t>& onsets, auto&& voice) {
        for (int bar = 0; bar < bars; ++bar)
            for (const auto beat : beats)
            {
                const auto start = beatToSample (bar * 4.0 + beat, sampleRate);
                onsets.push_back (start);
                voice (start);
            }
    };

    place (kickBeats(), loop.kicks, [&] (std::int64_t start) {
        double phase = 0.0;
        for (std::int64_t i = 0; i < (std::int64_t) (0.6 * sampleRate) && start + i < total; ++i)
        {
            const double t = (double) i / sampleRate;
            const double frequency = 50.0 + 100.0 * std::exp (-t / 0.02);
            double v = 0.5 * std::exp (-t / 0.06) * std::sin (phase);
            phase += 2.0 * pi * frequency / sampleRate;

            if (t < 0.001)
                v += 0.1 * (1.0 - t / 0.001) * noise.next();

            l[(size_t) (start + i)] += v;
            r[(size_t) (start + i)] += v;
        }
    });

    const auto burst = [&] (double level, double decay, double seconds) {
        return [&, level, decay, seconds] (std::int64_t start) {
            for (std::int64_t i = 0; i < (std::int64_t) (seconds * sampleRate) && start + i < total; ++i)
            {
                const double t = (double) i / sampleRate;
                const double v = level * std::exp (-t / decay) * noise.next();
                l[(size_t) (start + i)] += v;
                r[(size_t) (start + i)] += 0.9 * v;
            }
        };
    };

    place (snareBeats(), loop.snares, burst (0.035, 0.04, 0.15));
    place (hatBeats(), loop.hats, burst (0.008, 0.01, 0.04));

    for (std::int64_t i = 0; i < total; ++i)
    {
        const double t = (double) i / sampleRate;
        const double fade = t < 0.3 ? t / 0.3 : 1.0;
        l[(size_t) i] += fade * 0.005 * (std::sin (2.0 * pi * 220.0 * t) + std::sin (2.0 * pi * 277.2 * t));
        r[(size_t) i] += fade * 0.005 * (std::sin (2.0 * pi * 220.0 * t + 0.3) + std::sin (2.0 * pi * 330.0 * t));
    }

    loop.left.resize ((size_t) total);
    loop.right.resize ((size_t) total);

    for (size_t i = 0; i < (size_t) total; ++i)
    {
        loop.left[i] = (float) (l[i] * gain);
        loop.right[i] = (float) (r[i] * gain);
    }

    return loop;
}
} // namespace DrumLoop
