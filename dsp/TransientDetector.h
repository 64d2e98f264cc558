#pragma once

#include <cstdint>

// Finds the hits (transients) in audio, sample by sample, for the audio
// trigger. The rule, exactly (fs = the sample rate):
//
//   x      the level of the sample: the larger magnitude of its (at most two)
//          channels, |left| or |right|.
//   F      fast envelope, a peak follower: F = max (x, F * rf),
//          rf = exp (-1 / (0.015 * fs))                  (15 ms release)
//   S      slow envelope, following F: S = S + (F - S) * as,
//          as = 1 - exp (-1 / (0.030 * fs))              (30 ms)
//   T      the threshold as a level, 10^(dB / 20).
//   rise   the sample rises: F > 2 * S' and F >= T / 8, where S' is S before
//          this sample's update (the fast envelope stands 6 dB above the slow
//          one, and no more than 18 dB below the threshold).
//
// A run of consecutive rising samples is one candidate; its first sample is
// the hit's onset. The run becomes a hit at its first sample with F >= T,
// unless it began less than the hold-off (round (ms * fs / 1000) samples, at
// least 1) after the sample at which the previous hit was detected; a run
// gives at most one hit. So a sustained sound (F stays within 6 dB of S:
// a steady sine's peak follower is within ~2 dB of its mean), a decay (F
// falls below S) and silence (F = 0) never rise; a step of DC rises once.
//
// A sample whose level is not finite or above +24 dBFS (16.0) is bad: F, S
// and the run are cleared, it gives no hit, and it counts as a detection for
// the hold-off, so the detector works again from the hold-off after the last
// bad sample on.
//
// Plain C++, real-time safe: process() and detect() never allocate, lock or
// wait; prepare() and the setters may be called from the audio thread too.
class TransientDetector
{
public:
    static constexpr double fastReleaseSeconds = 0.015;
    static constexpr double slowSeconds = 0.030;
    static constexpr float riseRatio = 2.0f;
    static constexpr float onsetFloorRatio = 0.125f; // of the threshold level
    static constexpr float badLevel = 16.0f;         // +24 dBFS

    // Coefficients for a rate (non-positive or non-finite: 44100 Hz), and a reset.
    void prepare (double sampleRate) noexcept;

    // Every envelope, run and the hold-off back to a new detector's.
    void reset() noexcept;

    // Cheap when nothing changes; dBFS and milliseconds (limited to what
    // TriggerSettings allows).
    void setThresholdDb (float db) noexcept;
    void setHoldOffMs (float ms) noexcept;

    // One sample at level x (see above). True when a hit is detected at it;
    // then samplesSinceOnset() tells how many samples earlier its onset was
    // (0: this very sample).
    bool process (float x) noexcept
    {
        if (! (x <= badLevel)) // NaN fails too
        {
            fast = slow = 0.0f;
            inRun = false;
            sinceHit = 0;
            return false;
        }

        if (sinceHit < holdOff)
            ++sinceHit;

        const float held = fast * fastRelease;
        fast = x > held ? x : held;

        const bool rises = fast > riseRatio * slow && fast >= onsetFloor;
        slow += (fast - slow) * slowCoefficient;

        if (! rises)
        {
            inRun = false;
            return false;
        }

        if (! inRun)
        {
            inRun = true;
            runLength = 0;
            runMayFire = sinceHit >= holdOff;
        }
        else if (runLength < maxRunLength)
        {
            ++runLength;
        }

        if (runMayFire && fast >= threshold)
        {
            runMayFire = false;
            sinceHit = 0;
            return true;
        }

        return false;
    }

    // How far back the latest hit's onset lies, in samples (saturates at a second's worth).
    int samplesSinceOnset() const noexcept { return runLength; }

    // Runs process() over a block of one or two channels (right may be null)
    // and calls onHit (sample index in the block, samples since onset) per hit.
    template <typename OnHit>
    void detect (const float* left, const float* right, int numSamples, OnHit&& onHit) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float x = left[i] < 0.0f ? -left[i] : left[i];

            if (right != nullptr)
            {
                const float r = right[i] < 0.0f ? -right[i] : right[i];
                // A NaN on either side makes the level NaN.
                x = (r > x || r != r) ? r : x;
            }

            if (process (x))
                onHit (i, runLength);
        }
    }

    double getSampleRate() const noexcept { return rate; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    int getHoldOffSamples() const noexcept { return holdOff; }

private:
    void updateHoldOff() noexcept;

    double rate = 44100.0;
    float fastRelease = 0.0f;
    float slowCoefficient = 1.0f;
    float thresholdDb = -24.0f;
    float threshold = 0.063095734f; // 10^(-24/20)
    float onsetFloor = 0.063095734f * onsetFloorRatio;
    float holdOffMs = 50.0f;
    int holdOff = 1;
    int maxRunLength = 44100;

    float fast = 0.0f;
    float slow = 0.0f;
    bool inRun = false;
    bool runMayFire = false;
    int runLength = 0;
    int sinceHit = 0;
};
