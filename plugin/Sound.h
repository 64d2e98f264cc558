#pragma once

#include <cmath>
#include <vector>

#include "ShapeHistory.h"

// A whole sound as a preset holds it: the value of every parameter that is
// part of a sound (normalised, in the processor's parameter order; see
// SorvelAudioProcessor::isPartOfSound) and the three lanes' shapes. What
// belongs to the instance (the audio view, the window size, the preset's
// name) and the host's Bypass are not part of it.
struct Sound
{
    std::vector<float> values;
    ShapeHistory::LaneShapes shapes;

    // Values closer than this are the same setting: a value that goes
    // through a parameter's plain form and back may move by a rounding step.
    static constexpr float sameValueTolerance = 1.0e-6f;

    friend bool operator== (const Sound& a, const Sound& b)
    {
        if (a.values.size() != b.values.size() || ! (a.shapes == b.shapes))
            return false;

        for (size_t k = 0; k < a.values.size(); ++k)
            if (! (std::abs (a.values[k] - b.values[k]) <= sameValueTolerance))
                return false;

        return true;
    }

    friend bool operator!= (const Sound& a, const Sound& b) { return ! (a == b); }
};
