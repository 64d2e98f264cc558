#pragma once

#include <array>

// The parameter values of one host block, read once at the start of the block
// and handed unchanged to every segment the block is rendered in. The defaults
// are only the record's own; the processor overwrites every field before use.
struct ParameterSnapshot
{
    bool loop = true;                               // Loop switch: host-locked cycles vs one-shot
    float smoothMs = 3.0f;                          // two-stage smoother time, milliseconds
    double cycleBeats = 1.0;                        // cycle length in quarter notes
    float mix = 1.0f;                               // Dry/Wet, 0..1
    std::array<bool, 3> laneOn { false, false, false }; // Volume, LowPass, HighPass
    float lpFreq = 120.0f;                          // Low Pass base cutoff, Hz
    float lpRes = 0.7071f;                          // Low Pass resonance (Q)
    bool lpSlope24 = true;                          // Low Pass slope: true = 24 dB/oct, false = 12 dB/oct
    float hpFreq = 800.0f;                          // High Pass base cutoff, Hz
    float hpRes = 0.7071f;                          // High Pass resonance (Q)
    bool hpSlope24 = true;                          // High Pass slope: true = 24 dB/oct, false = 12 dB/oct
};
