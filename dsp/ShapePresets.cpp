#include "ShapePresets.h"

#include <utility>
#include <vector>

EnvelopeShape makeDefaultShape()
{
    return EnvelopeShape (std::vector<EnvelopePoint> { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
}

EnvelopeShape makePresetShape (int preset)
{
    std::vector<EnvelopePoint> points;

    switch (preset)
    {
        case 0: // drop to the bottom, hold, bent rise back to the top by 0.45
            points = { { 0.0f, 1.0f, 0.0f }, { 0.03f, 0.0f, 0.0f }, { 0.12f, 0.0f, -0.45f },
                       { 0.45f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
            break;

        case 1: // the same, shorter
            points = { { 0.0f, 1.0f, 0.0f }, { 0.02f, 0.0f, 0.0f }, { 0.06f, 0.0f, -0.4f },
                       { 0.25f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
            break;

        case 2: // drop, hold, bent rise over the rest of the cycle
            points = { { 0.0f, 1.0f, 0.0f }, { 0.03f, 0.0f, 0.0f }, { 0.1f, 0.0f, -0.3f },
                       { 1.0f, 1.0f, 0.0f } };
            break;

        case 3: // bent rise to the top by 0.6, then hold
            points = { { 0.0f, 0.0f, -0.45f }, { 0.6f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
            break;

        case 4: // straight ramp up
            points = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
            break;

        case 5: // straight ramp down
            points = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
            break;

        case 6: // top for the first half, bottom for the second
            points = { { 0.0f, 1.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 0.5f, 0.0f, 0.0f },
                       { 1.0f, 0.0f, 0.0f } };
            break;

        case 7: // top for the first quarter, then bottom
            points = { { 0.0f, 1.0f, 0.0f }, { 0.25f, 1.0f, 0.0f }, { 0.25f, 0.0f, 0.0f },
                       { 1.0f, 0.0f, 0.0f } };
            break;

        case 8: // two square pulses by quarters
            points = { { 0.0f, 1.0f, 0.0f },  { 0.25f, 1.0f, 0.0f }, { 0.25f, 0.0f, 0.0f },
                       { 0.5f, 0.0f, 0.0f },  { 0.5f, 1.0f, 0.0f },  { 0.75f, 1.0f, 0.0f },
                       { 0.75f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
            break;

        case 9: // straight V
            points = { { 0.0f, 1.0f, 0.0f }, { 0.5f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
            break;

        case 10: // straight triangle
            points = { { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
            break;

        default: // 11 and anything else: the flat line at the top
            points = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
            break;
    }

    return EnvelopeShape (std::move (points));
}

const char* describePreset (int preset)
{
    static const char* const descriptions[numShapePresets] = {
        "dip, then slow rise",    "short dip",          "dip, then rise to the end", "curved rise, then hold",
        "ramp up",                "ramp down",          "on for half, then off",     "on for a quarter, then off",
        "two pulses",             "V",                  "triangle",                  "flat",
    };

    return preset >= 0 && preset < numShapePresets ? descriptions[preset] : "";
}
