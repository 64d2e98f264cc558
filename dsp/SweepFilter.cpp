#include "SweepFilter.h"

#include <cmath>

namespace
{
struct Coefficients
{
    double a1, a2, a3, k;
};

inline Coefficients coefficientsFor (double g, double k) noexcept
{
    const double a1 = 1.0 / ((k + g) * g + 1.0);
    const double a2 = g * a1;
    const double a3 = g * a2;
    return { a1, a2, a3, k };
}

// One trapezoidal state-variable section, one sample. Returns the low-pass
// output and writes the high-pass output to hp.
inline double tick (SweepFilter::Section& s, const Coefficients& c, double u, double& hp) noexcept
{
    const double d = u - s.s2;
    const double bp = c.a1 * s.s1 + c.a2 * d;
    const double lp = s.s2 + c.a2 * s.s1 + c.a3 * d;
    s.s1 = 2.0 * bp - s.s1;
    s.s2 = 2.0 * lp - s.s2;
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
    for (auto& channel : channels)
        channel = ChannelState {};
    active = false;
    settings.reset();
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

void SweepFilter::process (Kind kind, bool laneOn, float cutoffParameter, float resonance, bool slope24,
                           const float* envelopeValues, float* const* audio, int numChannels,
                           int startSample, int numSamples, double sampleRate) noexcept
{
    bool needed = laneOn;
    for (int i = 0; ! needed && i < numSamples; ++i)
        needed = envelopeValues[i] < bypassThreshold;

    if (! needed)
    {
        if (active)
            reset();
        active = false;
        return;
    }

    active = true;

    const int numCh = numChannels < maxChannels ? numChannels : maxChannels;
    if (numCh <= 0 || numSamples <= 0)
        return;

    const Sweep sweep = makeSweep (kind, cutoffParameter, sampleRate);
    const bool highPass = kind == Kind::highPass;

    double q = (double) resonance;
    if (! (q > lowestQ))
        q = lowestQ;

    const double k12 = 1.0 / q;
    const double k1 = 1.0 / firstSectionQ24;
    const double k2 = 1.0 / ((q * secondSectionQScale) / butterworthQ);

    settings.aim (std::log (sweep.base), q);
    const double glide = settings.isSettled() ? 0.0 : FilterSettingsGlide::coefficientFor (sampleRate);

    // Coefficients for the whole call first: exp and tan do not depend on the
    // filter state, so they stay off the integrators' critical path. While the
    // settings are settled, a value equal to its predecessor gives the same
    // cutoff, so it reuses it; while they glide, every sample has its own base
    // cutoff and resonance.
    constexpr int maxSamples = 64;
    Coefficients first[maxSamples];
    Coefficients second[maxSamples];

    for (int done = 0; done < numSamples; done += maxSamples)
    {
        const int len = (numSamples - done) < maxSamples ? (numSamples - done) : maxSamples;
        const float* const env = envelopeValues + done;
        bool previousSettled = false;

        for (int i = 0; i < len; ++i)
        {
            const bool settled = settings.isSettled();

            if (settled)
            {
                if (previousSettled && env[i] == env[i - 1])
                {
                    first[i] = first[i - 1];
                    second[i] = second[i - 1];
                    continue;
                }

                previousSettled = true;
                const double g = std::tan (cutoffFor (sweep, env[i]) * pi / sweep.sampleRate);

                if (slope24)
                {
                    first[i] = coefficientsFor (g, k1);
                    second[i] = coefficientsFor (g, k2);
                }
                else
                {
                    first[i] = coefficientsFor (g, k12);
                }
            }
            else
            {
                previousSettled = false;
                settings.advance (glide);

                const Sweep moving = withLogBase (sweep, settings.logBase);
                const double g = std::tan (cutoffFor (moving, env[i]) * pi / sweep.sampleRate);
                const double qNow = settings.resonance;

                if (slope24)
                {
                    first[i] = coefficientsFor (g, k1);
                    second[i] = coefficientsFor (g, 1.0 / ((qNow * secondSectionQScale) / butterworthQ));
                }
                else
                {
                    first[i] = coefficientsFor (g, 1.0 / qNow);
                }
            }
        }

        const int offset = startSample + done;

        if (! slope24)
        {
            for (int i = 0; i < len; ++i)
                for (int ch = 0; ch < numCh; ++ch)
                {
                    float& sample = audio[ch][offset + i];
                    double hp;
                    const double lp = tick (channels[(size_t) ch][0], first[i], (double) sample, hp);
                    sample = (float) (highPass ? hp : lp);
                }
        }
        else
        {
            for (int i = 0; i < len; ++i)
                for (int ch = 0; ch < numCh; ++ch)
                {
                    auto& state = channels[(size_t) ch];
                    float& sample = audio[ch][offset + i];
                    double hp0, hp1;
                    const double lp0 = tick (state[0], first[i], (double) sample, hp0);
                    const double lp1 = tick (state[1], second[i], highPass ? hp0 : lp0, hp1);
                    sample = (float) (highPass ? hp1 : lp1);
                }
        }
    }

    // A non-finite input sample (or one so large that the state overflows)
    // would otherwise poison the integrators for as long as the filter runs.
    // Finite audio never trips this; a tripped channel restarts from silence
    // at the next call.
    for (int ch = 0; ch < numCh; ++ch)
        if (! isFinite (channels[(size_t) ch]))
            channels[(size_t) ch] = ChannelState {};
}
