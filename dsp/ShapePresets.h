#pragma once

#include "EnvelopeShape.h"

// Number of ready-made shapes offered to the user: presets 0 to 11.
inline constexpr int numShapePresets = 12;

// The flat line at the top: (0, 1, 0), (1, 1, 0).
EnvelopeShape makeDefaultShape();

// Ready-made shape number `preset` (0..11), repaired and ready to use. Preset
// 11 and any number outside 0..10 give the default flat line.
EnvelopeShape makePresetShape (int preset);

// A few words saying what preset `preset` (0..11) looks like, for people who
// cannot see its picture: "ramp up". Empty outside 0..11.
const char* describePreset (int preset);
