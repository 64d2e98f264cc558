/*
 * Moves a value to its target in equal per-sample steps, with remaining carrying an unfinished
 * glide into the next call. prepare sets the length that setTarget divides by, and next uses up
 * the steps.
 */
#include "MixGlide.h"

#include <cmath>

int MixGlide::glideLengthFor (double sampleRate) noexcept
{
    const long samples = std::lround (sampleRate * glideSeconds);
    return samples > 1 ? (int) samples : 1;
}

void MixGlide::prepare (double sampleRate) noexcept
{
    current = 1.0f;
    target = 1.0f;
    step = 0.0f;
    remaining = 0;
    length = glideLengthFor (sampleRate);
    primed = false;
}

void MixGlide::setTarget (float newTarget) noexcept
{
    if (! primed)
    {
        current = newTarget;
        target = newTarget;
        remaining = 0;
        primed = true;
        return;
    }

    if (newTarget == target)
        return;

    target = newTarget;
    remaining = length;
    step = (newTarget - current) / (float) length;
}

void MixGlide::next (float* values, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (remaining > 0)
        {
            --remaining;
            // The last step lands on target itself, so rounding in the repeated additions leaves
            // no residue.
            current = remaining > 0 ? current + step : target;
        }
        values[i] = current;
    }
}
