/*
 * Delays audio through one ring per channel, swapping each input sample with the one stored
 * `delay` samples earlier, so a single index both reads and writes. The channels share position,
 * which process carries from block to block. prepare has to come first, as setDelay clamps to the
 * capacity it sets.
 */
#include "LookAheadDelay.h"

#include <algorithm>

void LookAheadDelay::prepare (int maxDelay)
{
    capacity = std::max (0, maxDelay);

    for (auto& line : lines)
        line.assign ((size_t) std::max (1, capacity), 0.0f);

    delay = 0;
    position = 0;
}

void LookAheadDelay::setDelay (int samples) noexcept
{
    samples = std::clamp (samples, 0, capacity);

    if (samples == delay)
        return;

    // Clearing also returns position to 0; the old one could lie past the end of a shorter ring.
    delay = samples;
    clear();
}

void LookAheadDelay::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);

    position = 0;
}

void LookAheadDelay::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (delay <= 0 || numSamples <= 0)
        return;

    const int c = std::min (numChannels, maxChannels);
    int end = position;

    for (int k = 0; k < c; ++k)
    {
        float* line = lines[k].data();
        float* io = channels[k];
        int p = position;

        for (int i = 0; i < numSamples; ++i)
        {
            const float out = line[p];
            line[p] = io[i];
            io[i] = out;

            if (++p == delay)
                p = 0;
        }

        end = p;
    }

    // Without channels the position still advances: delay 5, position 3 and 4 samples give 2.
    if (c > 0)
        position = end;
    else
        position = (int) ((position + (long long) numSamples) % delay);
}
