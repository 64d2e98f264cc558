#include "SweepFilter.h"

#include "ChunkKernels.h"
#include "RampWindow.h"

#include <cmath>
#include <utility>

#if SORVEL_HAS_XSIMD
 #include <xsimd/xsimd.hpp>
 #if XSIMD_WITH_SSE2
  #define SORVEL_STEREO_PAIR 1
using StereoPair = xsimd::batch<double, xsimd::sse2>;
 #elif XSIMD_WITH_NEON64
  #define SORVEL_STEREO_PAIR 1
using StereoPair = xsimd::batch<double, xsimd::neon64>;
 #endif
#endif

namespace
{
static_assert (SweepFilter::coefficientSlots >= ChunkKernels::paddedLength, "room for whole vectors");

struct Coefficients
{
    double a1, a2, a3, k, keep1, twoA2, twoA3;
};

inline Coefficients at (const SweepFilter::SectionCoefficients& c, int i) noexcept
{
    return { c.a1[i], c.a2[i], c.a3[i], c.k[i], c.keep1[i], c.twoA2[i], c.twoA3[i] };
}

// One trapezoidal state-variable section, one sample. Returns the low-pass
// output and writes the high-pass output to hp. The states advance along
// the folded update (see SectionCoefficients), so that each recursion is one
// multiply and one add deep after d.
inline double tick (SweepFilter::Section& s, const Coefficients& c, double u, double& hp) noexcept
{
    const double d = u - s.s2;
    const double bp = c.a1 * s.s1 + c.a2 * d;
    const double lp = s.s2 + c.a2 * s.s1 + c.a3 * d;
    const double s1 = c.keep1 * s.s1 + c.twoA2 * d;
    s.s2 = s.s2 + c.twoA2 * s.s1 + c.twoA3 * d;
    s.s1 = s1;
    hp = u - c.k * bp - lp;
    return lp;
}

inline bool isFinite (const SweepFilter::ChannelState& state) noexcept
{
    return std::isfinite (state[0].s1) && std::isfinite (state[0].s2)
        && std::isfinite (state[1].s1) && std::isfinite (state[1].s2);
}
} // namespace

void SweepFilter::reset() noexcept
{
    stop();
    streaming = false;
}

void SweepFilter::stop() noexcept
{
    for (auto& channel : channels)
        channel = ChannelState {};
    active = false;
    settings.reset();
    fade = Fade::none;
    fadeRemaining = 0;
}

int SweepFilter::fadeLengthFor (double sampleRate) noexcept
{
    const long samples = std::lround (sampleRate * fadeSeconds);
    return samples > 1 ? (int) samples : 1;
}

void SweepFilter::startFade (Fade kind, double sampleRate) noexcept
{
    fade = kind;
    fadeLength = fadeLengthFor (sampleRate);
    fadeRemaining = fadeLength;
}

// The same fade the other way round, from where it is: with r samples of L
// to come the weight was w (r); L - r samples to come give 1 - w (r).
void SweepFilter::turnFade (Fade kind) noexcept
{
    fade = kind;
    fadeRemaining = fadeLength - fadeRemaining;
}

bool SweepFilter::choosePath (bool needed, bool slope24Now, double sampleRate) noexcept
{
    const bool wasStreaming = streaming;
    streaming = true;

    if (! active)
    {
        if (! needed)
            return false;

        // Starting: at the start of a stream at once, from zero state;
        // later by a fade from the unfiltered input.
        active = true;
        runningSlope24 = slope24Now;
        if (wasStreaming)
            startFade (Fade::fromDry, sampleRate);
        return true;
    }

    switch (fade)
    {
        case Fade::none:
            if (! needed)
            {
                startFade (Fade::toDry, sampleRate);
            }
            else if (slope24Now != runningSlope24)
            {
                outgoingChannels = channels;
                startFade (Fade::fromOtherSlope, sampleRate);
                runningSlope24 = slope24Now;
            }
            break;

        case Fade::fromDry:
            if (! needed)
                turnFade (Fade::toDry);
            break;

        case Fade::toDry:
            if (needed)
                turnFade (Fade::fromDry);
            break;

        case Fade::fromOtherSlope:
            // Back to the slope that is fading out: it becomes the incoming
            // path again, with its own states.
            if (slope24Now != runningSlope24)
            {
                std::swap (channels, outgoingChannels);
                runningSlope24 = slope24Now;
                turnFade (Fade::fromOtherSlope);
            }
            break;
    }

    // A fade turned back before it had run a sample is over.
    if (fade != Fade::none && fadeRemaining <= 0)
    {
        if (fade == Fade::toDry)
        {
            stop();
            return false;
        }
        fade = Fade::none;
    }
    return true;
}

SweepFilter::Sweep SweepFilter::makeSweep (Kind kind, float cutoffParameter, double sampleRate) noexcept
{
    Sweep sweep;
    sweep.sampleRate = sampleRate;
    sweep.ceiling = ceilingFactor * sampleRate;

    double base = (double) cutoffParameter > lowestBaseCutoff ? (double) cutoffParameter : lowestBaseCutoff;
    sweep.base = base < sweep.ceiling ? base : sweep.ceiling;

    const bool lowPass = kind == Kind::lowPass;
    const double kneeEnd = lowPass ? 20000.0 : 20.0;
    const double end = lowPass ? (sweep.ceiling > 20000.0 ? sweep.ceiling : 20000.0) : 2.0;

    sweep.lnToKnee = std::log (kneeEnd / sweep.base);
    sweep.lnToEnd = std::log (end / kneeEnd);
    sweep.lnKneeEnd = std::log (kneeEnd);
    return sweep;
}

SweepFilter::Sweep SweepFilter::withLogBase (const Sweep& sweep, double logBase) noexcept
{
    Sweep moved = sweep;
    moved.base = std::exp (logBase);
    moved.lnToKnee = sweep.lnKneeEnd - logBase;
    return moved;
}

double SweepFilter::cutoffFor (const Sweep& sweep, float envelope) noexcept
{
    float e = envelope > 0.0f ? envelope : 0.0f;
    e = e < 1.0f ? e : 1.0f;

    const double ed = (double) e;
    double y = ed * sweep.lnToKnee;
    if (e > kneeFloat)
        y = ed * sweep.lnToKnee + ((ed - knee) / (1.0 - knee)) * sweep.lnToEnd;

    double f = sweep.base * std::exp (y);
    if (! (f > lowestCutoff))
        f = lowestCutoff;
    return f < sweep.ceiling ? f : sweep.ceiling;
}

void SweepFilter::process (Kind kind, bool laneOn, float cutoffParameter, float resonance, bool slope24Now,
                           const float* envelopeValues, float* const* audio, int numChannels,
                           int startSample, int numSamples, double sampleRate, const ChunkKernels& kernels) noexcept
{
    // Whole-chunk scan (no early exit, so that it vectorises); a NaN is not
    // below the threshold.
    bool needed = laneOn;
    if (! needed)
    {
        int below = 0;
        for (int i = 0; i < numSamples; ++i)
            below |= envelopeValues[i] < bypassThreshold ? 1 : 0;
        needed = below != 0;
    }

    // The common cases, a filter that stays bypassed or runs on as it ran,
    // decide nothing.
    const bool starting = ! active;
    if (! active && ! needed)
    {
        streaming = true;
        return;
    }
    if (active && needed && fade == Fade::none && slope24Now == runningSlope24)
        streaming = true;
    else if (! choosePath (needed, slope24Now, sampleRate))
        return;

    const int numCh = numChannels < maxChannels ? numChannels : maxChannels;
    if (numCh <= 0 || numSamples <= 0)
    {
        // No audio to fade: the fade's time passes all the same.
        if (fade != Fade::none && numSamples > 0)
        {
            fadeRemaining -= numSamples;
            if (fadeRemaining <= 0)
            {
                if (fade == Fade::toDry)
                    stop();
                fade = Fade::none;
                fadeRemaining = 0;
            }
        }
        return;
    }

    // A Low Pass that starts while the stream runs takes its input's first
    // sample as the level it has settled at (the states of a constant input),
    // so that its output starts where its input is rather than at silence.
    // (A High Pass settled on a constant puts out silence; from zero states
    // it starts at its input.)
    if (starting && fade == Fade::fromDry && kind == Kind::lowPass)
        for (int ch = 0; ch < numCh; ++ch)
        {
            const double level = (double) audio[ch][startSample];
            for (auto& section : channels[(size_t) ch])
                section = Section { 0.0, level };
        }

    // A change to 24 dB: the second section, resumed after the first, starts
    // from the states its input would have left in it (a Low Pass's second
    // section, settled, holds what its first holds; a High Pass's second
    // section has its lows taken out already).
    if (fade == Fade::fromOtherSlope && fadeRemaining == fadeLength && runningSlope24)
        for (auto& channel : channels)
            channel[1] = kind == Kind::lowPass ? channel[0] : Section {};

    auto& cache = sweepCache;
    if (! (cache.kind == kind && cache.cutoffParameter == cutoffParameter && cache.sampleRate == sampleRate))
    {
        cache.kind = kind;
        cache.cutoffParameter = cutoffParameter;
        cache.sampleRate = sampleRate;
        cache.sweep = makeSweep (kind, cutoffParameter, sampleRate);
        cache.logBase = std::log (cache.sweep.base);
    }
    const Sweep& sweep = cache.sweep;
    const bool highPass = kind == Kind::highPass;
    const bool slope24 = runningSlope24;
    const bool otherSlope = fade == Fade::fromOtherSlope;

    double q = (double) resonance;
    if (! (q > lowestQ))
        q = lowestQ;

    const double k12 = 1.0 / q;
    const double k1 = 1.0 / firstSectionQ24;
    const double k2 = 1.0 / ((q * secondSectionQScale) / butterworthQ);

    settings.aim (cache.logBase, q);
    const double glide = settings.isSettled() ? 0.0 : FilterSettingsGlide::coefficientFor (sampleRate);

    // Coefficients for a whole stretch first: exp and tan do not depend on
    // the filter state, so they are computed as vectors, off the integrators'
    // critical path. While the settings glide, every sample has its own base
    // cutoff and resonance.
    constexpr int maxSamples = ChunkKernels::maxSamples;
    constexpr int padded = ChunkKernels::paddedLength;
    alignas (64) double g[padded];
    alignas (64) double base[padded];
    alignas (64) double lnToKnee[padded];
    SectionCoefficients first, second;
    SectionCoefficients other;  // the outgoing slope's first section, while a slope change fades

    for (int done = 0; done < numSamples; done += maxSamples)
    {
        const int len = (numSamples - done) < maxSamples ? (numSamples - done) : maxSamples;
        const float* const env = envelopeValues + done;

        const double firstDamping = slope24 ? k1 : k12;
        bool held = false;
        if (settings.isSettled())
        {
            // An envelope that holds still over the stretch (a flat part of
            // a shape, once the smoother has settled) has one cutoff.
            int moving = 0;
            for (int i = 1; i < len; ++i)
                moving |= env[i] == env[0] ? 0 : 1;

            kernels.cutoffGains (sweep, env, nullptr, nullptr, moving != 0 ? len : 1, g);
            held = moving == 0;
            first.setDamping (firstDamping);
            second.setDamping (k2);
            if (otherSlope)
                other.setDamping (slope24 ? k12 : k1);
        }
        else
        {
            // The glide runs on its own recursion; once it has snapped onto
            // its targets the rest of the stretch runs on the targets.
            int gliding = 0;
            for (int i = 0; i < len; ++i)
            {
                double resonanceNow = q;
                if (! settings.isSettled())
                {
                    settings.advance (glide);
                    base[i] = settings.logBase;
                    lnToKnee[i] = sweep.lnKneeEnd - settings.logBase;
                    resonanceNow = settings.resonance;
                    gliding = i + 1;
                }
                else
                {
                    base[i] = 0.0;
                    lnToKnee[i] = sweep.lnToKnee;
                }
                first.k[i] = slope24 ? k1 : 1.0 / resonanceNow;
                second.k[i] = 1.0 / ((resonanceNow * secondSectionQScale) / butterworthQ);
                other.k[i] = slope24 ? 1.0 / resonanceNow : k1;
            }
            for (int i = len; i < padded; ++i)
            {
                base[i] = lnToKnee[i] = 0.0;
                first.k[i] = second.k[i] = other.k[i] = 1.0;
            }

            kernels.expInPlace (base, gliding);
            for (int i = gliding; i < len; ++i)
                base[i] = sweep.base;

            kernels.cutoffGains (sweep, env, base, lnToKnee, len, g);
        }

        // A held envelope: coefficients for its first sample, which every
        // sample of the stretch then reads.
        const int computed = held ? 1 : len;
        kernels.sectionCoefficients (g, first, computed);
        if (slope24 || otherSlope)
            kernels.sectionCoefficients (g, second, computed);

        const int offset = startSample + done;
        float* const left = audio[0] + offset;
        float* const right = numCh == 2 ? audio[1] + offset : nullptr;

        if (fade == Fade::none)
        {
            runPath (channels, numCh, highPass, slope24, held, first, second, left, right, len, kernels);
            continue;
        }

        // A fade: the unfiltered input (and the outgoing slope's output)
        // kept aside, then the incoming path in place, then the mix.
        float dry[maxChannels][maxSamples];
        float outgoing[maxChannels][maxSamples];
        for (int ch = 0; ch < numCh; ++ch)
            for (int i = 0; i < len; ++i)
                dry[ch][i] = audio[ch][offset + i];

        if (otherSlope)
        {
            kernels.sectionCoefficients (g, other, computed);
            for (int ch = 0; ch < numCh; ++ch)
                for (int i = 0; i < len; ++i)
                    outgoing[ch][i] = dry[ch][i];
            runPath (outgoingChannels, numCh, highPass, ! slope24, held, other, second, outgoing[0],
                     numCh == 2 ? outgoing[1] : nullptr, len, kernels);
        }

        runPath (channels, numCh, highPass, slope24, held, first, second, left, right, len, kernels);

        int i = 0;
        for (; i < len && fadeRemaining > 0; ++i)
        {
            const float w = RampWindow::compute (fadeRemaining, fadeLength);
            --fadeRemaining;
            for (int ch = 0; ch < numCh; ++ch)
            {
                float& x = audio[ch][offset + i];
                const float from = fade == Fade::fromDry ? dry[ch][i] : fade == Fade::toDry ? x : outgoing[ch][i];
                const float to = fade == Fade::toDry ? dry[ch][i] : x;
                x = from + (to - from) * w;
            }
        }

        if (fadeRemaining > 0)
            continue;

        if (fade == Fade::toDry)
        {
            // Faded out: the rest of the stretch is the input, untouched (and
            // so are the stretches after it).
            for (int ch = 0; ch < numCh; ++ch)
                for (int j = i; j < len; ++j)
                    audio[ch][offset + j] = dry[ch][j];
            stop();
            return;
        }
        fade = Fade::none;
    }

    // A non-finite input sample (or one so large that the state overflows)
    // would otherwise poison the integrators for as long as the filter runs.
    // Finite audio never trips this; a tripped channel restarts from silence
    // at the next call.
    for (int ch = 0; ch < numCh; ++ch)
    {
        if (! isFinite (channels[(size_t) ch]))
            channels[(size_t) ch] = ChannelState {};
        if (otherSlope && ! isFinite (outgoingChannels[(size_t) ch]))
            outgoingChannels[(size_t) ch] = ChannelState {};
    }
}

inline void SweepFilter::runPath (States& states, int numCh, bool highPass, bool slope24, bool held,
                           const SectionCoefficients& first, const SectionCoefficients& second, float* left,
                           float* right, int len, const ChunkKernels& kernels) noexcept
{
    if (numCh == 2 && kernels.stereoSections != nullptr)
        kernels.stereoSections (states[0].data(), states[1].data(), first, second, highPass, slope24, held,
                                left, right, len);
    else if (numCh == 2)
        runStereo (states, highPass, slope24, held, first, second, left, right, len);
    else if (kernels.stereoSections != nullptr)
    {
        // One channel through the same vector code as a pair (a twin of
        // its states alongside, thrown away), so that mono and stereo
        // round alike in every set.
        ChannelState twin = states[0];
        kernels.stereoSections (states[0].data(), twin.data(), first, second, highPass, slope24, held,
                                left, left, len);
    }
    else
        runChannel (states[0], highPass, slope24, held, first, second, left, len);
}

void SweepFilter::runChannel (ChannelState& state, bool highPass, bool slope24, bool held, const SectionCoefficients& first,
                              const SectionCoefficients& second, float* x, int len) noexcept
{
    for (int i = 0; i < len; ++i)
    {
        double hp0, hp1;
        const double lp0 = tick (state[0], at (first, held ? 0 : i), (double) x[i], hp0);
        if (! slope24)
        {
            x[i] = (float) (highPass ? hp0 : lp0);
            continue;
        }
        const double lp1 = tick (state[1], at (second, held ? 0 : i), highPass ? hp0 : lp0, hp1);
        x[i] = (float) (highPass ? hp1 : lp1);
    }
}

void SweepFilter::runStereo (States& states, bool highPass, bool slope24, bool held, const SectionCoefficients& first,
                             const SectionCoefficients& second, float* left, float* right, int len) noexcept
{
#if SORVEL_STEREO_PAIR
    using Pair = StereoPair;
    auto& l = states[0];
    auto& r = states[1];
    Pair s01 { l[0].s1, r[0].s1 }, s02 { l[0].s2, r[0].s2 };
    Pair s11 { l[1].s1, r[1].s1 }, s12 { l[1].s2, r[1].s2 };

    // The same operations in the same order as tick, for both channels at once.
    const auto section = [] (Pair& s1, Pair& s2, const SectionCoefficients& c, int i, Pair u, bool highPass) noexcept {
        const Pair d = u - s2;
        const Pair a2 (c.a2[i]);
        const Pair lp = s2 + a2 * s1 + Pair (c.a3[i]) * d;
        const Pair twoA2 (c.twoA2[i]);
        const Pair next1 = Pair (c.keep1[i]) * s1 + twoA2 * d;
        s2 = s2 + twoA2 * s1 + Pair (c.twoA3[i]) * d;
        if (! highPass)
        {
            s1 = next1;
            return lp;
        }
        const Pair bp = Pair (c.a1[i]) * s1 + a2 * d;
        s1 = next1;
        return u - Pair (c.k[i]) * bp - lp;
    };

    alignas (16) double out[2];
    for (int i = 0; i < len; ++i)
    {
        const Pair u { (double) left[i], (double) right[i] };
        const int at = held ? 0 : i;
        Pair y = section (s01, s02, first, at, u, highPass);
        if (slope24)
            y = section (s11, s12, second, at, y, highPass);
        y.store_aligned (out);
        left[i] = (float) out[0];
        right[i] = (float) out[1];
    }

    alignas (16) double v[2];
    const auto unpack = [&v] (Pair p, double& a, double& b) {
        p.store_aligned (v);
        a = v[0];
        b = v[1];
    };
    unpack (s01, l[0].s1, r[0].s1);
    unpack (s02, l[0].s2, r[0].s2);
    unpack (s11, l[1].s1, r[1].s1);
    unpack (s12, l[1].s2, r[1].s2);
#else
    runChannel (states[0], highPass, slope24, held, first, second, left, len);
    runChannel (states[1], highPass, slope24, held, first, second, right, len);
#endif
}
