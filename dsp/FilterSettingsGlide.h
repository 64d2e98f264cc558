#pragma once

// The base cutoff and the resonance of one sweep filter on their way to the
// parameter values: each follows its target through a one-pole low pass of
// 20 ms, the cutoff in the log domain (equal times per octave), advanced once
// per sample. A parameter moved between two host blocks therefore bends the
// filter over a few tens of milliseconds instead of stepping it.
//
// Once both values are within a hair of their targets they snap onto them
// exactly and the glide is settled: the filter then runs on the targets
// themselves, so a steady setting filters exactly as if it had never moved.
// After reset the first target is taken at once (no glide from a default).
struct FilterSettingsGlide
{
    static constexpr double glideSeconds = 0.02;
    static constexpr double logCutoffSnap = 1e-4;   // natural log: 0.01 % of the cutoff
    static constexpr double resonanceSnap = 1e-4;   // relative to the target resonance

    double logBase = 0.0;           // natural log of the base cutoff in Hz
    double resonance = 0.0;
    double logBaseTarget = 0.0;
    double resonanceTarget = 0.0;
    bool primed = false;

    // Per-sample coefficient of the one-pole for a sample rate.
    static double coefficientFor (double sampleRate) noexcept;

    // Forget the current values: the next aim starts at its targets.
    void reset() noexcept { primed = false; }

    // Sets the targets of the next samples; the first call after reset jumps.
    void aim (double logBaseTargetNow, double resonanceTargetNow) noexcept;

    bool isSettled() const noexcept { return logBase == logBaseTarget && resonance == resonanceTarget; }

    // One sample of the glide.
    void advance (double coefficient) noexcept;
};
