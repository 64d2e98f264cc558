#pragma once

#include <atomic>

// Playback state of one envelope lane inside the EnvelopeEngine.
//
// Everything except the two display values is touched by the audio thread
// only. displayPhase and displayValue are written at the end of every render
// call and read by the editor's timer without a lock, hence relaxed atomics:
// each is one indivisible float, never torn.
struct LaneState
{
    float rampFrom = 1.0f;      // value the running change ramp starts from
    int rampRemaining = 0;      // samples left in the running ramp; 0 = none
    float lastValue = 1.0f;     // latest value after the ramp, before smoothing
    float smooth1 = 1.0f;       // first smoother stage
    float smooth2 = 1.0f;       // second smoother stage = the lane's output
    bool lastOn = false;        // lane switch seen by the previous segment
    double lastCycle = 0.0;     // cycle length seen by the previous segment
    bool lastLoop = true;       // Loop switch seen by the previous segment
    bool primed = false;        // false from reset until the lane's first segment

    std::atomic<float> displayPhase { 0.0f };   // cycle position 0..1 at the end of the latest segment
    std::atomic<float> displayValue { 1.0f };   // smooth2 at the end of the latest segment

    LaneState() noexcept = default;
    LaneState (const LaneState&) = delete;
    LaneState& operator= (const LaneState&) = delete;

    // Back to the values of a newly constructed lane.
    void reset() noexcept
    {
        rampFrom = 1.0f;
        rampRemaining = 0;
        lastValue = 1.0f;
        smooth1 = 1.0f;
        smooth2 = 1.0f;
        lastOn = false;
        lastCycle = 0.0;
        lastLoop = true;
        primed = false;
        displayPhase.store (0.0f, std::memory_order_relaxed);
        displayValue.store (1.0f, std::memory_order_relaxed);
    }

    // Settles the lane at a value without a ramp: the ramp, the latest value
    // and both smoother stages all hold it, so the next samples start there.
    void startAt (float value) noexcept
    {
        rampFrom = value;
        rampRemaining = 0;
        lastValue = value;
        smooth1 = value;
        smooth2 = value;
        primed = true;
    }

    float getDisplayPhase() const noexcept { return displayPhase.load (std::memory_order_relaxed); }
    float getDisplayValue() const noexcept { return displayValue.load (std::memory_order_relaxed); }
};
