#include "AudioTraceView.h"

#include <cmath>

namespace
{
constexpr int numBins = AudioTrace::numBins;

// Fills rectangles of whole pixels, merging neighbouring columns that cover
// the same rows into one rectangle. Whole-pixel rectangles are filled span
// by span, far quicker than a path of the same outline.
class ColumnRuns
{
public:
    explicit ColumnRuns (juce::Graphics& graphics) : g (graphics) {}
    ~ColumnRuns() { flush(); }

    void add (int x, int top, int bottom)
    {
        if (bottom <= top)
            return;

        if (x == right && top == runTop && bottom == runBottom)
        {
            ++right;
            return;
        }

        flush();
        left = x;
        right = x + 1;
        runTop = top;
        runBottom = bottom;
    }

private:
    void flush()
    {
        if (right > left)
            g.fillRect (left, runTop, right - left, runBottom - runTop);
        left = right = 0;
    }

    juce::Graphics& g;
    int left = 0, right = 0, runTop = 0, runBottom = 0;
};

// `colour` at `alpha` laid on `under`, as an opaque colour.
juce::Colour over (juce::Colour under, juce::Colour colour, float alpha)
{
    return under.interpolatedWith (colour, alpha);
}
} // namespace

float AudioTraceView::levelOf (float peak) noexcept
{
    if (! (peak > quietest))
        return 0.0f;

    return juce::jmin (1.0f, std::sqrt (peak));
}

bool AudioTraceView::hasAudio() const noexcept
{
    for (int b = 0; b < numBins; ++b)
        if (trace.getInputPeak (b) > quietest || trace.getOutputPeak (b) > quietest)
            return true;

    return false;
}

void AudioTraceView::repaintChanges (juce::Component& component, juce::Rectangle<float> area)
{
    const auto clears = trace.getClearCount();
    const auto entries = trace.getBinsEntered();
    const auto bin = trace.getLatestBin();

    const auto cleared = clears != seenClears;
    const auto entered = entries - seenEntries; // wraps round like the counter
    const auto from = seenBin;

    seenClears = clears;
    seenEntries = entries;
    seenBin = bin;

    if (entered == 0 && ! cleared)
        return;

    if (cleared || from < 0 || bin < 0 || entered >= (std::uint32_t) numBins)
    {
        component.repaint (area.getSmallestIntegerContainer());
        return;
    }

    // The bins from the one written last time on to the one written now
    // (round the end if need be), a pixel to spare on each side.
    const auto span = [&] (int first, int last) {
        const auto left = (int) std::floor (area.getX() + area.getWidth() * (float) first / numBins) - 1;
        const auto right = (int) std::ceil (area.getX() + area.getWidth() * (float) (last + 1) / numBins) + 1;
        component.repaint (left, 0, right - left, component.getHeight());
    };

    if (bin >= from)
    {
        span (from, bin);
    }
    else
    {
        span (from, numBins - 1);
        span (0, bin);
    }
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
    const auto numColumns = juce::jmin (lastColumn - firstColumn, maxColumns);
    float inputLevels[maxColumns];
    float outputLevels[maxColumns];

    // Each column shows the loudest bin it covers (at least the one under it).
    for (int c = 0; c < numColumns; ++c)
    {
        const auto column = firstColumn + c;
        const auto from = juce::jlimit (0, numBins - 1, (int) ((double) column * numBins / width));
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

    // Whole pixel rows about the middle line, so the layers meet without
    // anti-aliased seams: where both show, one rectangle in their layered
    // colour; above and below it, the louder layer's own colour.
    const auto middle = (int) std::lround (area.getCentreY());
    const auto halfHeight = area.getHeight() * 0.5f;
    const auto left = (int) area.getX() + firstColumn;
    int inputRows[maxColumns];
    int outputRows[maxColumns];

    for (int c = 0; c < numColumns; ++c)
    {
        inputRows[c] = (int) std::lround (halfHeight * inputLevels[c]);
        outputRows[c] = (int) std::lround (halfHeight * outputLevels[c]);
    }

    // One layer's rows beyond the other's, above and below the middle.
    const auto fillBeyond = [&] (const int* rows, const int* otherRows) {
        ColumnRuns above (g), below (g);

        for (int c = 0; c < numColumns; ++c)
        {
            const auto common = juce::jmin (rows[c], otherRows[c]);
            above.add (left + c, middle - rows[c], middle - common);
            below.add (left + c, middle + common, middle + rows[c]);
        }
    };

    // The layers are laid on the panel's interior, whose colour runs from
    // wellTop to wellBottom by a few steps only: filled opaque in the colours
    // they give over its middle, whole-pixel rectangles are copied rather
    // than blended, which keeps a full repaint of a busy picture cheap.
    const auto panel = juce::Colour (SorvelPalette::wellTop).interpolatedWith (juce::Colour (SorvelPalette::wellBottom), 0.5f);
    const auto inputOnPanel = over (panel, juce::Colour (inputArgb), inputAlpha);

    g.setColour (inputOnPanel);
    fillBeyond (inputRows, outputRows);

    g.setColour (over (panel, laneColour, outputAlpha));
    fillBeyond (outputRows, inputRows);

    g.setColour (over (inputOnPanel, laneColour, outputAlpha));
    {
        ColumnRuns both (g);

        for (int c = 0; c < numColumns; ++c)
        {
            const auto common = juce::jmin (inputRows[c], outputRows[c]);
            both.add (left + c, middle - common, middle + common);
        }
    }
}
