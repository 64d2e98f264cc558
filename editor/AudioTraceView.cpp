/*
 * Draws the trace's peaks as two filled, mirrored outlines and works out which strip of a
 * component is due for redrawing. Painting reduces the bins under each visible pixel column to one
 * loudest peak per layer, converts it to a height with levelOf, and has layerPath outline the
 * result, input first and output over it. The silence test uses the same decibel floor as the
 * heights, so both agree on what counts as visible. The only state that changes is the last clear
 * count seen.
 */
#include "AudioTraceView.h"

#include <cmath>

namespace
{
constexpr int numBins = AudioTrace::numBins;

// One layer: a closed outline along the tops of the columns from left to
// right and back along their mirrored bottoms; columns of equal height are
// merged into one step.
juce::Path layerPath (const float* levels, int firstColumn, int numColumns, float left, float middle, float halfHeight)
{
    juce::Path path;

    // One closed outline per run of columns with something to show, so a
    // silent stretch adds nothing to fill.
    int column = 0;

    while (column < numColumns)
    {
        if (levels[column] <= 0.0f)
        {
            ++column;
            continue;
        }

        const int runStart = column;

        while (column < numColumns && levels[column] > 0.0f)
            ++column;

        const int runEnd = column;
        // Gives a column's left edge, so x (runEnd) is the right edge of the run's last column.
        const auto x = [&] (int c) { return left + (float) (firstColumn + c); };

        path.startNewSubPath (x (runStart), middle);

        for (int c = runStart; c < runEnd;)
        {
            const auto level = levels[c];
            int next = c + 1;

            // Exact equality is enough to merge: levels 0.5, 0.5, 0.25 give two steps, the first
            // two pixels wide.
            while (next < runEnd && levels[next] == level)
                ++next;

            const auto y = middle - halfHeight * level;
            path.lineTo (x (c), y);
            path.lineTo (x (next), y);
            c = next;
        }

        path.lineTo (x (runEnd), middle);

        // Walks back along the bottom with c as a right edge, hence the level of column c - 1. It
        // must merge the same way as the top for the halves to mirror.
        for (int c = runEnd; c > runStart;)
        {
            const auto level = levels[c - 1];
            int previous = c - 1;

            while (previous > runStart && levels[previous - 1] == level)
                --previous;

            const auto y = middle + halfHeight * level;
            path.lineTo (x (c), y);
            path.lineTo (x (previous), y);
            c = previous;
        }

        path.closeSubPath();
    }

    return path;
}
} // namespace

float AudioTraceView::levelOf (float peak) noexcept
{
    // Written as a negation so that NaN also ends up as 0; zero would otherwise reach the
    // logarithm.
    if (! (peak > 0.0f))
        return 0.0f;

    // Maps the floor to 0 and full scale to 1: a peak of 0.1 is -20 dB, so (-20 + 48) / 48 = 0.58.
    const auto level = (20.0f * std::log10 (peak) - floorDb) / -floorDb;
    return juce::jlimit (0.0f, 1.0f, level);
}

bool AudioTraceView::hasAudio() const noexcept
{
    // The floor as a linear peak, about 0.004, which saves a logarithm per bin.
    const auto quietest = std::pow (10.0f, floorDb / 20.0f);

    for (int b = 0; b < numBins; ++b)
        if (trace.getInputPeak (b) > quietest || trace.getOutputPeak (b) > quietest)
            return true;

    return false;
}

void AudioTraceView::repaintPassed (juce::Component& component, juce::Rectangle<float> area, float from, float to)
{
    // A pixel to spare on each side for the outline's anti-aliasing.
    const auto span = [&] (float a, float b) {
        const auto left = (int) std::floor (area.getX() + area.getWidth() * a) - 1;
        const auto right = (int) std::ceil (area.getX() + area.getWidth() * b) + 1;
        component.repaint (left, 0, right - left, component.getHeight());
    };

    if (to >= from)
    {
        span (from, to);
    }
    else
    {
        // The step wrapped: for an area at x = 10, 200 wide, going from 0.75 to 0.25 repaints
        // pixels 159 to 211 and 9 to 61.
        span (from, 1.0f);
        span (0.0f, to);
    }
}

bool AudioTraceView::takeClearing() noexcept
{
    const auto clears = trace.getClearCount();

    // Compares for inequality only, so several clearings between two calls report once.
    if (clears == seenClears)
        return false;

    seenClears = clears;
    return true;
}

void AudioTraceView::paint (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour laneColour) const
{
    const auto width = area.getWidth();

    if (width < 1.0f || area.getHeight() < 1.0f)
        return;

    // Whole pixel columns of the plot area inside the clip.
    const auto clip = g.getClipBounds().toFloat();
    const auto allColumns = (int) std::ceil (width);
    const auto firstColumn = juce::jlimit (0, allColumns, (int) std::floor (clip.getX() - area.getX()));
    const auto lastColumn = juce::jlimit (0, allColumns, (int) std::ceil (clip.getRight() - area.getX()));

    if (lastColumn <= firstColumn)
        return;

    constexpr int maxColumns = 4096;
    // Keeps the writes below inside the fixed stack arrays.
    const auto numColumns = juce::jmin (lastColumn - firstColumn, maxColumns);
    float inputLevels[maxColumns];
    float outputLevels[maxColumns];

    // Each column shows the loudest bin it covers (at least the one under it).
    for (int c = 0; c < numColumns; ++c)
    {
        const auto column = firstColumn + c;
        const auto from = juce::jlimit (0, numBins - 1, (int) ((double) column * numBins / width));
        // The lower limit from + 1 gives a column one bin even where pixels outnumber bins. With
        // 1024 bins over 256 pixels, column 10 would take bins 40 to 43.
        const auto to = juce::jlimit (from + 1, numBins, (int) ((double) (column + 1) * numBins / width));
        float input = 0.0f, output = 0.0f;

        for (int b = from; b < to; ++b)
        {
            input = juce::jmax (input, trace.getInputPeak (b));
            output = juce::jmax (output, trace.getOutputPeak (b));
        }

        inputLevels[c] = levelOf (input);
        outputLevels[c] = levelOf (output);
    }

    const auto middle = area.getCentreY();
    const auto halfHeight = area.getHeight() * 0.5f;

    g.setColour (juce::Colour (inputArgb).withAlpha (inputAlpha));
    g.fillPath (layerPath (inputLevels, firstColumn, numColumns, area.getX(), middle, halfHeight));

    g.setColour (laneColour.withAlpha (outputAlpha));
    g.fillPath (layerPath (outputLevels, firstColumn, numColumns, area.getX(), middle, halfHeight));
}
