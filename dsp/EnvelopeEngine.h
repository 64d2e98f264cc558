#pragma once

#include <array>
#include <cstdint>

#include "AudioTrace.h"
#include "ChunkKernels.h"
#include "LaneState.h"
#include "MixGlide.h"
#include "ParameterSnapshot.h"
#include "RampWindow.h"
#include "ShapeTable.h"
#include "SweepFilter.h"
#include "SyncClock.h"
#include "TransportInfo.h"

// Renders the three envelope lanes (Volume, Low Pass, High Pass) into the
// audio of one segment of a host block, in place.
//
// Per segment: works out each lane's cycle position (locked to the host's
// quarter-note position in loop mode while the host plays, through a
// SyncClock that smooths out hosts' rounding of that position and runs on
// through blocks for which the playing host reports none; else on its own
// clock), reads the lane's ShapeTable, bridges discontinuities with an 8 ms
// raised-cosine ramp, smooths with a two-stage one-pole smoother, runs the
// Low Pass and then the High Pass sweep filter, multiplies by the Volume lane
// and mixes with the dry input along the Dry/Wet glide (a fixed time, carried
// across segments). Work is done in chunks of at most 64 samples with all
// scratch buffers on the stack.
//
// Threads: everything runs on the audio thread except prepare (called while no
// block is processed). The tables may be rewritten by the message thread at any
// time (each entry is an atomic float); the lanes' displayPhase/displayValue
// may be read from any thread. render never allocates, locks or waits.
class EnvelopeEngine
{
public:
    static constexpr int numLanes = 3;
    static constexpr int numFilters = 2;
    static constexpr int chunkLength = 64;
    static constexpr int maxChannels = 2;

    static constexpr double fallbackSampleRate = 44100.0;
    static constexpr double rampSeconds = 0.008;
    static constexpr double resyncTolerance = SyncClock::jumpTolerance; // 0.05 quarter notes
    static constexpr double lowestBpm = 1.0;
    static constexpr double shortestCycle = 1e-6;       // quarter notes
    static constexpr float smoothingThresholdMs = 0.01f;
    static constexpr double smoothingDivisor = 3.36;
    static constexpr float tableScale = 4096.0f;
    static constexpr float rampPi = 3.1415927f;

    EnvelopeEngine() noexcept = default;
    EnvelopeEngine (const EnvelopeEngine&) = delete;
    EnvelopeEngine& operator= (const EnvelopeEngine&) = delete;

    // Resets clock, ramps, smoothers, mix and filter states for a sample rate
    // (non-positive or non-finite rates fall back to 44100 Hz). Keeps the tables.
    void prepare (double rate) noexcept;

    // Processes one segment in place. channels[k] points at the segment's first
    // sample of channel k; only the first two channels are processed.
    void render (float* const* channels, int numChannels, int numSamples,
                 const TransportInfo& transport, const ParameterSnapshot& parameters) noexcept;

    // Writes one lane's smoothed values for one chunk (1..64 samples) and
    // advances the lane's ramp and smoother. chunkPhase is the clock position
    // (quarter notes) at the chunk's first sample.
    void renderLane (int lane, const ParameterSnapshot& parameters, double chunkPhase,
                     double beatsPerSample, int numSamples, float smoothing, float* out) noexcept;

    // The same from the chunk's scaled table positions (see ChunkKernels::tablePositions),
    // which render works out once per chunk for all three lanes.
    void renderLaneAt (int lane, bool laneOn, const float* positions, int numSamples,
                       float smoothing, float* out) noexcept;

    // renderLane for all three lanes of one chunk, into out[lane]. Where more
    // than one lane is moving, their smoothers run side by side in one vector
    // (each lane's arithmetic unchanged), overlapping their recursions.
    void renderLanes (const ParameterSnapshot& parameters, const float* positions, int numSamples,
                      float smoothing, float (*out)[chunkLength]) noexcept;

    // A lane's table value at the first sample of a segment that starts at
    // segmentPhase: where the lane starts after prepare.
    float startValue (int lane, double segmentPhase, double beatsPerSample, double cycle, bool loop) noexcept;

    // The sweep-filter stage for one chunk: filter 0 = Low Pass, 1 = High Pass.
    void applySweepFilter (std::uint8_t filterIndex, bool laneOn, const ParameterSnapshot& parameters,
                           const float* envelopeValues, float* const* channels, int numChannels,
                           int startSample, int numSamples) noexcept;

    // Per-sample coefficient of both smoother stages; 1 (no smoothing) at or
    // below 0.01 ms.
    static float smoothingCoefficient (float smoothMs, double sampleRate) noexcept;

    // Length of the change ramp in samples: round (0.008 x rate), at least 1.
    static int rampLengthFor (double sampleRate) noexcept;

    double sampleRate = fallbackSampleRate;
    int rampLength = 1;
    RampWindow rampWindow;      // the change ramp's weights for rampLength
    double phase = 0.0;         // clock at the start of the next segment (relative to anchorPpq when synced)
    double anchorPpq = 0.0;     // host position at which the synced cycle restarted
    SyncClock clock;            // position on the host's timeline while synced; unlocked = not synced
    bool retriggerPending = false;
    MixGlide mixGlide;          // Dry/Wet value and its glide towards the latest target

    std::array<ShapeTable, numLanes> tables;    // indexed by EnvelopeLane; every entry 1.0 initially
    std::array<LaneState, numLanes> lanes;
    std::array<SweepFilter, numFilters> filters; // 0 = Low Pass, 1 = High Pass
    AudioTrace trace;           // input and output peaks over the cycle, for the editor

    // The vector kernels for this CPU, chosen when the engine is constructed.
    const ChunkKernels* kernels = &ChunkKernels::forThisMachine();
};
