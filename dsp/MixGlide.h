#pragma once

// The Dry/Wet value on its way to the latest target.
//
// A new target starts a linear glide of fixed length from wherever the value
// is at that moment (also in the middle of a running glide). The glide is
// counted in samples and carried from one render call to the next, so its
// speed does not depend on how the host block is split into segments: a
// note-on at the block's second sample, or a host block of one sample, glides
// exactly like one long block.
//
// Audio thread only, except prepare (called while no block is processed).
struct MixGlide
{
    static constexpr double glideSeconds = 0.02;

    float current = 1.0f;   // value at the latest sample produced
    float target = 1.0f;    // where the running glide ends
    float step = 0.0f;      // per-sample change of the running glide
    int remaining = 0;      // samples left in the running glide; 0 = settled at target
    int length = 1;         // glide length in samples
    bool primed = false;    // false until the first target after prepare

    // Length of a glide in samples: round (0.02 x rate), at least 1.
    static int glideLengthFor (double sampleRate) noexcept;

    // Back to fully wet and unprimed, with the glide length for the rate.
    void prepare (double sampleRate) noexcept;

    // The Dry/Wet target of the next samples (0..1). The first target after
    // prepare is taken at once; a changed one starts a new glide from current.
    void setTarget (float newTarget) noexcept;

    // True when some of the next samples are not fully wet, so the dry
    // signal is needed.
    bool isMixing() const noexcept { return current < 1.0f || target < 1.0f; }

    // The Dry/Wet value of each of the next numSamples samples; advances.
    void next (float* values, int numSamples) noexcept;
};
