#include "FilterSettingsGlide.h"

#include <cmath>

double FilterSettingsGlide::coefficientFor (double sampleRate) noexcept
{
    return 1.0 - std::exp (-1.0 / (glideSeconds * sampleRate));
}

void FilterSettingsGlide::aim (double logBaseTargetNow, double resonanceTargetNow) noexcept
{
    logBaseTarget = logBaseTargetNow;
    resonanceTarget = resonanceTargetNow;

    if (! primed)
    {
        logBase = logBaseTarget;
        resonance = resonanceTarget;
        primed = true;
    }
}

void FilterSettingsGlide::advance (double coefficient) noexcept
{
    // A difference that is not above the snap distance (also a NaN from an
    // infinite target) ends that value's glide on the target.
    const double toBase = logBaseTarget - logBase;
    logBase = std::abs (toBase) > logCutoffSnap ? logBase + toBase * coefficient : logBaseTarget;

    const double toResonance = resonanceTarget - resonance;
    resonance = std::abs (toResonance) > resonanceSnap * std::abs (resonanceTarget)
                    ? resonance + toResonance * coefficient
                    : resonanceTarget;
}
