#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "EnvelopeLane.h"
#include "EnvelopeShape.h"
#include "TriggerSettings.h"

// A whole sound as a preset holds it: the value of every parameter that is
// part of a sound (as the processor uses it: the plain value, snapped to
// what the parameter can take, in the processor's parameter order; see
// SorvelAudioProcessor::isPartOfSound), the three lanes' shapes and the
// audio trigger's settings. What
// belongs to the instance (the audio view, the window size, the preset's
// name) and the host's Bypass are not part of it.
struct Sound
{
    using LaneShapes = std::array<EnvelopeShape, numEnvelopeLanes>;

    std::vector<float> values;
    LaneShapes shapes;
    TriggerSettings trigger;

    // Values closer than this (relative to their size, at least 1) are the
    // same setting: a value that goes through a parameter's normalised form
    // and back may move by a rounding step.
    static constexpr float sameValueTolerance = 1.0e-6f;

    static bool isSameValue (float a, float b) noexcept
    {
        return std::abs (a - b) <= sameValueTolerance * std::max ({ 1.0f, std::abs (a), std::abs (b) });
    }

    friend bool operator== (const Sound& a, const Sound& b)
    {
        if (a.values.size() != b.values.size() || ! (a.shapes == b.shapes) || a.trigger != b.trigger)
            return false;

        for (size_t k = 0; k < a.values.size(); ++k)
            if (! isSameValue (a.values[k], b.values[k]))
                return false;

        return true;
    }

    friend bool operator!= (const Sound& a, const Sound& b) { return ! (a == b); }
};
