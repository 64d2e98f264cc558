#pragma once

#include "EnvelopeEngine.h"
#include "ShapePresets.h"

// The Volume lane of a new instance (preset 0, Smooth 3 ms, the other lanes
// off) on an engine prepared at `sampleRate`, looping over `cycleBeats`:
// the fixture of the tests that drive the engine as the processor does.
inline ParameterSnapshot prepareNewVolumeLane (EnvelopeEngine& engine, double sampleRate, double cycleBeats = 1.0)
{
    engine.prepare (sampleRate);
    const auto shape = makePresetShape (0);

    for (int j = 0; j < ShapeTable::size; ++j)
        engine.tables[0].set (j, shape.evaluate ((float) j * 0.000244140625f));

    ParameterSnapshot p;
    p.loop = true;
    p.smoothMs = 3.0f;
    p.cycleBeats = cycleBeats;
    p.mix = 1.0f;
    p.laneOn = { true, false, false };
    return p;
}
