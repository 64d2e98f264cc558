/*
 * Keeps queued hit positions as fading marks in a ring of 16 slots. take() fills the ring and
 * requests repaints, and paint() derives each mark's opacity from its age. Both must be given
 * times from the same clock.
 */
#include "HitTicks.h"

#include "SorvelPalette.h"

juce::Rectangle<float> HitTicks::tickBounds (juce::Rectangle<float> area, float position)
{
    const auto x = area.getX() + area.getWidth() * juce::jlimit (0.0f, 1.0f, position);
    return { x - tickWidth * 0.5f, area.getBottom() - tickHeight, tickWidth, tickHeight };
}

void HitTicks::take (HitMarkQueue& queue, double nowMs, juce::Component& component, juce::Rectangle<float> area)
{
    float position = 0.0f;

    while (queue.pop (position))
    {
        if (! std::isfinite (position))
            continue;

        // The oldest slot is overwritten, so a 17th mark replaces the first.
        ticks[(size_t) next] = { position, nowMs };
        next = (next + 1) % maxTicks;
    }

    // Every tick still fading (or just gone) is drawn anew: a few small rectangles.
    for (const auto& tick : ticks)
        if (nowMs - tick.bornMs <= fadeMs + 200.0)
            component.repaint (tickBounds (area, tick.position).expanded (1.0f).getSmallestIntegerContainer());
}

void HitTicks::paint (juce::Graphics& g, juce::Rectangle<float> area, double nowMs) const
{
    for (const auto& tick : ticks)
    {
        const auto age = nowMs - tick.bornMs;

        // Unused slots were born at -1e12 ms and so count as long expired.
        if (age < 0.0 || age > fadeMs)
            continue;

        // At an age of 500 ms the opacity is 1 - 500 / 2000 = 0.75.
        g.setColour (juce::Colour (SorvelPalette::led).withAlpha ((float) (1.0 - age / fadeMs)));
        g.fillRect (tickBounds (area, tick.position));
    }
}

int HitTicks::numShown (double nowMs) const
{
    int n = 0;

    for (const auto& tick : ticks)
        n += (nowMs - tick.bornMs >= 0.0 && nowMs - tick.bornMs <= fadeMs) ? 1 : 0;

    return n;
}
