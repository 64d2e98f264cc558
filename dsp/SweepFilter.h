#pragma once

#include <array>
#include <cstdint>

#include "FilterSettingsGlide.h"

struct ChunkKernels;

// One envelope-swept resonant filter (Low Pass or High Pass): the per-channel
// state of up to two trapezoidal state-variable sections plus the bypass flag.
//
// The cutoff follows the lane's envelope sample by sample along an
// exponential law: from the base cutoff at envelope 0 towards the sweep end
// (20 kHz for Low Pass, 20 Hz for High Pass) at the knee 0.95, then on to the
// end point (0.49 x fs or 20 kHz, whichever is higher, for Low Pass; 2 Hz for
// High Pass) at envelope 1. Every running cutoff is held to 2 Hz..0.49 x fs.
// 12 dB/oct uses section 0 with the resonance as its Q; 24 dB/oct cascades
// section 0 (fixed Q 0.5411961) and section 1 (resonance scaled so that
// 0.7071068 gives the fourth-order Butterworth pair). The base cutoff and the
// resonance glide towards their parameter values (FilterSettingsGlide); the
// envelope sweep itself is applied unsmoothed on top. All arithmetic is in
// double precision; the audio is read and written as float, in place.
//
// Switching the filter in or out and changing its slope while audio runs
// cross-fade over 8 ms between the outgoing and the incoming path, both
// running; with steady settings the filter runs exactly as if it had never
// changed.
struct SweepFilter
{
    enum class Kind : std::uint8_t
    {
        lowPass = 0,
        highPass = 1
    };

    struct Section
    {
        double s1 = 0.0;    // first integrator (band-pass memory)
        double s2 = 0.0;    // second integrator (low-pass memory)
    };

    using ChannelState = std::array<Section, 2>;

    static constexpr int maxChannels = 2;
    static constexpr float bypassThreshold = 0.9995f;
    static constexpr double lowestBaseCutoff = 10.0;
    static constexpr double ceilingFactor = 0.49;
    static constexpr double lowestCutoff = 2.0;
    static constexpr double lowestQ = 0.3;
    static constexpr float kneeFloat = 0.95f;
    static constexpr double knee = (double) kneeFloat;
    static constexpr double firstSectionQ24 = 0.5411961;
    static constexpr double secondSectionQScale = 1.306563;
    static constexpr double butterworthQ = 0.7071068;
    static constexpr double pi = 3.141592653589793;

    // How long the filters ring on after their input stops, until the output
    // stays below -90 dB of its peak: the slowest-decaying setting is the High
    // Pass at its lowest cutoff (2 Hz, envelope 1), 24 dB, resonance 8 (the
    // top of its range), whose second section (Q 14.78) decays by 90 dB in
    // ln (10^4.5) x 2Q / (2 pi x 2 Hz) = 24.4 s. Measured with a 2 Hz sine
    // stopped after 4 s: 24.41 s at 44.1, 48 and 96 kHz. (The Low Pass at its
    // lowest, 20 Hz, rings for 2.44 s.)
    static constexpr double ringOutSeconds = 25.0;

    // Values of one call that do not change from sample to sample.
    struct Sweep
    {
        double sampleRate = 44100.0;
        double ceiling = 0.0;     // highest cutoff, 0.49 x fs
        double base = 0.0;        // cutoff at envelope 0
        double lnToKnee = 0.0;    // ln (sweep end at the knee / base)
        double lnToEnd = 0.0;     // ln (end point at envelope 1 / sweep end at the knee)
        double lnKneeEnd = 0.0;   // ln (sweep end at the knee)
    };

    // One section's coefficients for the samples of one stretch of at most
    // 64 samples (with room for the chunk kernels' whole vectors): the
    // state-variable coefficients a1, a2, a3 and the damping k, and the state
    // update folded into them, s1 <- (2 a1 - 1) s1 + 2 a2 d and
    // s2 <- s2 + 2 a2 s1 + 2 a3 d with d = u - s2 (the same update as
    // 2 bp - s1 and 2 lp - s2, with a recursion of three operations instead
    // of five).
    static constexpr int coefficientSlots = 72;
    struct SectionCoefficients
    {
        double a1[coefficientSlots];
        double a2[coefficientSlots];
        double a3[coefficientSlots];
        double k[coefficientSlots];
        double keep1[coefficientSlots];     // 2 a1 - 1
        double twoA2[coefficientSlots];     // 2 a2
        double twoA3[coefficientSlots];     // 2 a3

        void setDamping (double damping) noexcept
        {
            for (double& x : k)
                x = damping;
        }
    };

    // A change of path while audio runs (the filter switched in or out, the
    // slope changed) cross-fades from the outgoing to the incoming path over
    // this time, both running, instead of switching in one sample.
    static constexpr double fadeSeconds = 0.008;

    enum class Fade : std::uint8_t
    {
        none,
        fromDry,        // switched in: from the unfiltered input into the filter
        toDry,          // switched out: from the filter (still running) into the input
        fromOtherSlope  // slope changed: from the other slope (on outgoingChannels) into this one
    };

    std::array<ChannelState, maxChannels> channels {};
    bool active = false;        // the filter ran in its latest call (also while it fades out)
    FilterSettingsGlide settings;

    bool runningSlope24 = true; // the slope the states in channels run
    Fade fade = Fade::none;
    int fadeRemaining = 0;      // samples of the fade still to come
    int fadeLength = 1;
    std::array<ChannelState, maxChannels> outgoingChannels {};   // the other slope during fromOtherSlope

    // False from reset until the next call: the stream starts there, so a
    // filter needed at once starts from zero state without a fade.
    bool streaming = false;

    // The sweep of the latest call and what it was made from: a cutoff
    // parameter that stays put keeps it (its three logs and the log of its
    // base are computed once).
    struct SweepCache
    {
        Kind kind = Kind::lowPass;
        float cutoffParameter = 0.0f;
        double sampleRate = 0.0;    // 0: empty
        Sweep sweep;
        double logBase = 0.0;
    } sweepCache;

    // Zero state on every channel and section, inactive, no fade: the state
    // of a stream that starts. The next active call starts at its base cutoff
    // and resonance without a glide, and without a fade in.
    void reset() noexcept;

    // Samples a fade takes at a sample rate: round (0.008 x rate), at least 1.
    static int fadeLengthFor (double sampleRate) noexcept;

    static Sweep makeSweep (Kind kind, float cutoffParameter, double sampleRate) noexcept;

    // The same sweep from another base cutoff, given as its natural log.
    static Sweep withLogBase (const Sweep& sweep, double logBase) noexcept;

    // Cutoff in Hz for one envelope value (clamped to 0..1, NaN read as 0).
    static double cutoffFor (const Sweep& sweep, float envelope) noexcept;

    // Filters audio[c][start .. start + numSamples - 1] in place for
    // c < min (numChannels, 2), one cutoff per envelope value. Not needed (the
    // lane off and every envelope value at the bypass threshold), a running
    // filter fades out into the unfiltered input and is then bypassed with
    // its state cleared; needed again, it fades back in (a Low Pass primed
    // with its input, so that it starts where its input is). A slope change
    // fades from the old slope, run on a copy of the states, into the new.
    // A change that comes while a fade runs either turns that fade back or
    // waits for its end. Steady settings never fade.
    // The cutoffs and coefficients of each 64-sample stretch are worked out
    // first, with the given chunk kernels; two channels run through the
    // sections side by side as one vector.
    void process (Kind kind, bool laneOn, float cutoffParameter, float resonance, bool slope24Now,
                  const float* envelopeValues, float* const* audio, int numChannels,
                  int startSample, int numSamples, double sampleRate, const ChunkKernels& kernels) noexcept;

private:
    using States = std::array<ChannelState, maxChannels>;

    // Decides the call's path before any audio is touched: starts, turns back
    // or ends fades. Returns false when the filter is bypassed.
    bool choosePath (bool needed, bool slope24Now, double sampleRate) noexcept;
    void startFade (Fade kind, double sampleRate) noexcept;
    void turnFade (Fade kind) noexcept;

    // The filter's states at the end of a fade out: zero, bypassed.
    void stop() noexcept;

    // One path of one stretch: the states through the sections, in place.
    static void runPath (States& states, int numChannels, bool highPass, bool slope24, bool held,
                         const SectionCoefficients& first, const SectionCoefficients& second, float* left,
                         float* right, int numSamples, const ChunkKernels& kernels) noexcept;

    // One channel through the sections.
    static void runChannel (ChannelState& state, bool highPass, bool slope24, bool held, const SectionCoefficients& first,
                            const SectionCoefficients& second, float* x, int numSamples) noexcept;
    static void runStereo (States& states, bool highPass, bool slope24, bool held, const SectionCoefficients& first,
                           const SectionCoefficients& second, float* left, float* right, int numSamples) noexcept;
};
