/*
 * Draws a render as one image: a header with a colour legend, a panel for each envelope lane, the
 * input and output waveforms, and a ruler in bars and seconds. drawRenderPlot computes the height,
 * then stacks the panels downwards with a running y. One TimeAxis, built from the input's length,
 * is shared by the panels, the beat grid and the ruler, so a given sample falls on the same x in
 * each. Lanes and waveforms are drawn per pixel column, each column summarising the samples
 * beneath it. The waveform colours and the legend use the same tone mapping, so they must be
 * changed together.
 */
#include "RenderPlot.h"

#include <cmath>

namespace
{
namespace Palette
{
const juce::Colour background { 0xff101318 };
const juce::Colour panel { 0xff181c23 };
const juce::Colour beatLine { 0xff232934 };
const juce::Colour barLine { 0xff3a4352 };
const juce::Colour gridLine { 0xff2a313d };
const juce::Colour text { 0xffdde3ea };
const juce::Colour dimText { 0xff8a95a5 };
const juce::Colour inputAccent { 0xff8fa3b8 };
const juce::Colour outputAccent { 0xff4fc3f7 };
} // namespace Palette

// Wide enough for the level labels, which are drawn to the left of the panels.
constexpr int leftMargin = 96;
// The ends of the colour scale; frequencies outside them take the end colours.
constexpr double lowestToneHz = 80.0, highestToneHz = 2500.0;

// Waveforms are coloured by how bright the sound is, so that a filter shows:
// a column's typical frequency is estimated from the ratio of the RMS of its
// sample-to-sample differences to its RMS (for a sine of frequency f that
// ratio is 2 sin(pi f / fs)).
juce::ColourGradient toneGradient (float x1, float x2)
{
    // The gradient runs horizontally from x1 to x2. The legend passes pixel positions to paint
    // with it, while drawWave passes 0 and 1 and only looks colours up by proportion.
    juce::ColourGradient gradient (juce::Colour (0xffe0584f), x1, 0.0f, juce::Colour (0xffeaf6ff), x2, 0.0f, false);
    gradient.addColour (0.3, juce::Colour (0xfff0a04b));
    gradient.addColour (0.55, juce::Colour (0xffe9d66b));
    gradient.addColour (0.8, juce::Colour (0xff4fc3f7));
    return gradient;
}

// Maps a frequency to 0..1 on a logarithmic scale, so equal musical intervals take equal widths:
// 80 Hz gives 0, about 447 Hz gives 0.5 and 2500 Hz gives 1. A frequency of 0 has a logarithm of
// minus infinity, which the clamp turns into 0.
float tonePosition (double hz)
{
    return (float) juce::jlimit (0.0, 1.0, std::log (hz / lowestToneHz) / std::log (highestToneHz / lowestToneHz));
}

double typicalFrequency (double rms, double differenceRms, double sampleRate)
{
    // Near silence the ratio would be a division by almost nothing, so the column takes the lowest
    // tone.
    if (rms <= 1.0e-9)
        return lowestToneHz;

    // Solves the sine formula above for f. At 48000 Hz a ratio of 1 gives asin(0.5) = pi/6, hence
    // 8000 Hz. The clamp keeps asin within its domain: the first difference reaches back to the
    // sample before the column, so a loud sample followed by a quiet column can push the ratio
    // above 2.
    const auto ratio = juce::jlimit (0.0, 2.0, differenceRms / rms);
    return std::asin (ratio * 0.5) * sampleRate / juce::MathConstants<double>::pi;
}

constexpr int rightMargin = 28;
constexpr int headerHeight = 78;
constexpr int laneHeight = 130;
constexpr int waveHeight = 180;
constexpr int gap = 14;
constexpr int axisHeight = 44;

juce::Font font (float height, bool bold = false)
{
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
}

// Converts between samples and pixels. Only the x and width of the area matter; its y and height
// are not used.
struct TimeAxis
{
    juce::Rectangle<float> area;
    int numSamples;

    float xForSample (double sample) const
    {
        // The position is a double so that beats falling between two samples keep their place. The
        // jmax avoids dividing by zero when there is no audio.
        return area.getX() + (float) (sample / juce::jmax (1, numSamples)) * area.getWidth();
    }

    // Samples [first, last) under pixel column `column`.
    std::pair<int, int> columnSamples (int column) const
    {
        // Neighbouring columns share their boundary, so no sample is skipped: at 2.5 samples per
        // pixel, column 0 covers [0, 2) and column 1 covers [2, 5). When there are fewer samples
        // than pixels, first + 1 still gives a column one sample, which neighbours may then share.
        const auto perPixel = (double) numSamples / area.getWidth();
        const auto first = (int) std::floor (column * perPixel);
        const auto last = juce::jmax (first + 1, (int) std::floor ((column + 1) * perPixel));
        return { juce::jlimit (0, numSamples, first), juce::jlimit (0, numSamples, last) };
    }
};

void drawBeatGrid (juce::Graphics& g, const RenderPlotData& data, const TimeAxis& axis, juce::Rectangle<float> panel)
{
    // At 120 bpm and 48000 Hz a beat is 24000 samples.
    const auto samplesPerBeat = 60.0 / data.bpm * data.sampleRate;

    // Each position is multiplied out from the beat number, so rounding does not build up. The
    // half sample of tolerance keeps the line at the very end: 96000 samples at 24000 per beat
    // give five lines, beats 0 to 4.
    for (int beat = 0; beat * samplesPerBeat <= axis.numSamples + 0.5; ++beat)
    {
        const auto x = axis.xForSample (beat * samplesPerBeat);
        // The remainder requires a non-zero beatsPerBar.
        g.setColour (beat % data.beatsPerBar == 0 ? Palette::barLine : Palette::beatLine);
        g.drawVerticalLine (juce::roundToInt (x), panel.getY(), panel.getBottom());
    }
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title, juce::Colour accent)
{
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (area, 4.0f);

    g.setColour (accent);
    g.fillRect (area.getX(), area.getY() + 6.0f, 3.0f, 16.0f);
    g.setFont (font (14.0f, true));
    g.setColour (Palette::text);
    // The title occupies the pixels from 4 to 24 below the top, inside the 26 that the callers
    // trim off before plotting.
    g.drawText (title, area.reduced (10.0f, 4.0f).removeFromTop (20.0f).toNearestInt(), juce::Justification::centredLeft);
}

void drawLane (juce::Graphics& g, const RenderPlotData& data, const LanePlot& lane, juce::Rectangle<float> area,
               const TimeAxis& axis)
{
    drawPanel (g, area, lane.title, lane.colour);
    const auto plot = area.withTrimmedTop (26.0f).withTrimmedBottom (8.0f);

    drawBeatGrid (g, data, axis, plot);

    // Image y grows downwards, so values are measured up from the bottom: with a plot 96 pixels
    // high, 0.25 lies 24 pixels above it. Values outside 0..1 are drawn at the edge.
    auto yFor = [&plot] (float v) { return plot.getBottom() - juce::jlimit (0.0f, 1.0f, v) * plot.getHeight(); };

    g.setFont (font (12.0f));

    for (const auto& [position, label] : lane.gridLines)
    {
        const auto y = yFor (position);
        g.setColour (Palette::gridLine);
        g.drawHorizontalLine (juce::roundToInt (y), plot.getX(), plot.getRight());
        g.setColour (Palette::dimText);
        // The label box ends 8 pixels left of the panel, within the left margin.
        g.drawText (label, juce::Rectangle<float> (area.getX() - leftMargin, y - 8.0f, leftMargin - 8.0f, 16.0f).toNearestInt(),
                    juce::Justification::centredRight);
    }

    // A lane without values still shows its panel and grid. Returning here also keeps the path
    // code below from working on an empty curve.
    if (lane.values.empty())
        return;

    // Per pixel column, the values at the column's start and its extremes in
    // the order they occur, so that steps and short dips stay visible.
    juce::Path curve;
    const auto columns = (int) plot.getWidth();
    const auto count = (int) lane.values.size();
    bool started = false;

    for (int column = 0; column < columns; ++column)
    {
        const auto [first, last] = axis.columnSamples (column);

        // A lane may hold fewer values than the axis has samples; its curve then stops early.
        if (first >= count)
            break;

        const auto end = juce::jmin (last, count);
        int minIndex = first, maxIndex = first;

        for (int i = first; i < end; ++i)
        {
            if (lane.values[(size_t) i] < lane.values[(size_t) minIndex])
                minIndex = i;
            if (lane.values[(size_t) i] > lane.values[(size_t) maxIndex])
                maxIndex = i;
        }

        const auto x = plot.getX() + (float) column + 0.5f;

        // If a column covers 10 to 19 with its maximum at 12 and its minimum at 17, the points
        // visited are 10, 12, 17 and 19, all at the same x. Indices that coincide merely repeat a
        // point.
        for (auto index : { first, juce::jmin (minIndex, maxIndex), juce::jmax (minIndex, maxIndex), end - 1 })
        {
            const auto y = yFor (lane.values[(size_t) index]);

            if (! started)
                curve.startNewSubPath (x, y);
            else
                curve.lineTo (x, y);

            started = true;
        }
    }

    // The outline is closed down to the panel's bottom and back to the x of column 0, which has
    // the same half-pixel offset as the curve.
    juce::Path fill (curve);
    fill.lineTo (curve.getCurrentPosition().x, plot.getBottom());
    fill.lineTo (plot.getX() + 0.5f, plot.getBottom());
    fill.closeSubPath();

    g.setGradientFill (juce::ColourGradient (lane.colour.withAlpha (0.35f), 0.0f, plot.getY(),
                                             lane.colour.withAlpha (0.05f), 0.0f, plot.getBottom(), false));
    g.fillPath (fill);
    g.setColour (lane.colour);
    g.strokePath (curve, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawWave (juce::Graphics& g, const RenderPlotData& data, const juce::AudioBuffer<float>& audio,
               const juce::String& title, juce::Colour accent, juce::Rectangle<float> area, const TimeAxis& axis)
{
    drawPanel (g, area, title, accent);
    const auto plot = area.withTrimmedTop (26.0f).withTrimmedBottom (8.0f);
    drawBeatGrid (g, data, axis, plot);

    const auto centre = plot.getCentreY();
    const auto halfHeight = plot.getHeight() * 0.5f;

    g.setFont (font (12.0f));

    // Levels are linear amplitudes: 0.5 is 20 log10(0.5), about -6 dB.
    const std::pair<float, const char*> levels[] = { { 1.0f, "0 dB" }, { 0.5f, "-6 dB" }, { 0.0f, "" } };

    for (const auto& [level, label] : levels)
        for (auto sign : { 1.0f, -1.0f })
        {
            const auto y = centre - sign * level * halfHeight;
            g.setColour (level == 0.0f ? Palette::barLine : Palette::gridLine);
            g.drawHorizontalLine (juce::roundToInt (y), plot.getX(), plot.getRight());

            // Each level is drawn above and below the centre, but labelled only on the upper side.
            if (sign > 0.0f && *label != 0)
            {
                g.setColour (Palette::dimText);
                g.drawText (label, juce::Rectangle<float> (area.getX() - leftMargin, y - 8.0f, leftMargin - 8.0f, 16.0f).toNearestInt(),
                            juce::Justification::centredRight);
            }
        }

    const auto columns = (int) plot.getWidth();
    const auto channels = audio.getNumChannels();
    const auto tones = toneGradient (0.0f, 1.0f);

    for (int column = 0; column < columns; ++column)
    {
        const auto [first, last] = axis.columnSamples (column);

        // Audio shorter than the axis leaves the rest of the panel blank; audio longer than the
        // axis is cut off at the right edge.
        if (first >= audio.getNumSamples())
            break;

        const auto n = juce::jmin (last, audio.getNumSamples()) - first;
        // Starting at 0 ties each bar to the centre line: samples between 0.2 and 0.6 draw a bar
        // from 0 to 0.6.
        float low = 0.0f, high = 0.0f;
        double sumSquares = 0.0, sumDifferences = 0.0;

        for (int c = 0; c < channels; ++c)
        {
            const auto* samples = audio.getReadPointer (c);
            const auto range = juce::FloatVectorOperations::findMinAndMax (samples + first, n);
            low = juce::jmin (low, range.getStart());
            high = juce::jmax (high, range.getEnd());

            for (int i = first; i < first + n; ++i)
            {
                sumSquares += juce::square ((double) samples[i]);

                // The difference may use the last sample of the previous column, so even a column
                // of one sample gets a tone estimate. Only sample 0 has no predecessor.
                if (i > 0)
                    sumDifferences += juce::square ((double) samples[i] - (double) samples[i - 1]);
            }
        }

        // All channels are pooled into one figure. Both sums are divided by the same count, so it
        // cancels in the ratio that sets the colour.
        const auto count = (double) juce::jmax (1, n * channels);
        const auto rms = std::sqrt (sumSquares / count);
        const auto colour = tones.getColourAtPosition (
            tonePosition (typicalFrequency (rms, std::sqrt (sumDifferences / count), data.sampleRate)));
        const auto x = plot.getX() + (float) column;

        auto yFor = [&] (float v) { return centre - juce::jlimit (-1.0f, 1.0f, v) * halfHeight; };

        g.setColour (colour.withAlpha (0.5f));
        // The peak bar is at least one pixel high, so silence shows as a thin line.
        g.fillRect (x, yFor (high), 1.0f, juce::jmax (1.0f, yFor (low) - yFor (high)));
        g.setColour (colour);
        // The RMS bar is drawn second and opaque, over the half-transparent peaks. For a sine at
        // full scale it reaches about 0.71 of their height.
        g.fillRect (x, yFor ((float) rms), 1.0f, juce::jmax (1.0f, yFor ((float) -rms) - yFor ((float) rms)));
    }
}

void drawToneLegend (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setFont (font (12.0f));
    g.setColour (Palette::dimText);
    g.drawText ("waveform colour: how bright the sound is", area.removeFromTop (16.0f).toNearestInt(),
                juce::Justification::centredLeft);

    const auto bar = area.removeFromTop (10.0f).reduced (0.0f, 1.0f);
    // The gradient spans exactly the bar, so tonePosition puts each label under its own colour: on
    // a 260-pixel bar, 500 Hz falls about 138 pixels in.
    g.setGradientFill (toneGradient (bar.getX(), bar.getRight()));
    g.fillRoundedRectangle (bar, 3.0f);

    for (auto [hz, label] : { std::pair<double, const char*> { 100.0, "100 Hz" }, { 500.0, "500 Hz" }, { 2000.0, "2 kHz" } })
    {
        const auto x = bar.getX() + tonePosition (hz) * bar.getWidth();
        g.drawText (label, juce::Rectangle<float> (x - 30.0f, area.getY() + 1.0f, 60.0f, 14.0f).toNearestInt(),
                    juce::Justification::centred);
    }
}

void drawTimeAxis (juce::Graphics& g, const RenderPlotData& data, const TimeAxis& axis, float top)
{
    const auto samplesPerBeat = 60.0 / data.bpm * data.sampleRate;

    // Unlike the grid, this stops short of the end: a beat falling exactly there gets a line but
    // no label, as no audio follows it.
    for (int beat = 0; beat * samplesPerBeat < axis.numSamples - 0.5; ++beat)
    {
        const auto x = axis.xForSample (beat * samplesPerBeat);
        const bool barStart = beat % data.beatsPerBar == 0;
        // Bars and beats count from 1: in 4/4, beat index 4 reads "bar 2" and index 5 reads "2.2".
        const auto label = barStart ? "bar " + juce::String (beat / data.beatsPerBar + 1)
                                    : juce::String (beat / data.beatsPerBar + 1) + "." + juce::String (beat % data.beatsPerBar + 1);

        g.setColour (barStart ? Palette::text : Palette::dimText);
        g.setFont (font (barStart ? 13.0f : 12.0f, barStart));
        g.drawText (label, juce::Rectangle<float> (x + 4.0f, top + 2.0f, 80.0f, 16.0f).toNearestInt(),
                    juce::Justification::centredLeft);
    }

    const auto seconds = axis.numSamples / data.sampleRate;

    g.setColour (Palette::dimText);
    g.setFont (font (12.0f));

    // Steps of 0.5 are exact in binary, so t does not drift; the small allowance keeps the last
    // tick when the length is a whole number of half seconds.
    for (double t = 0.0; t <= seconds + 1e-9; t += 0.5)
    {
        const auto x = axis.xForSample (t * data.sampleRate);
        g.drawVerticalLine (juce::roundToInt (x), top + 20.0f, top + 25.0f);
        g.drawText (juce::String (t, 1) + " s", juce::Rectangle<float> (x - 30.0f, top + 25.0f, 60.0f, 16.0f).toNearestInt(),
                    t == 0.0 ? juce::Justification::centredLeft : juce::Justification::centred);
    }
}
} // namespace

juce::Image drawRenderPlot (const RenderPlotData& data, int width)
{
    const auto numLanes = (int) data.lanes.size();
    // Must match the steps of y below. With two lanes it is 78 + 2 * 144 + 2 * 194 + 44 = 798
    // pixels.
    const auto height = headerHeight + numLanes * (laneHeight + gap) + 2 * (waveHeight + gap) + axisHeight;

    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (Palette::background);

    g.setColour (Palette::text);
    g.setFont (font (24.0f, true));
    g.drawText (data.title, juce::Rectangle<int> (leftMargin, 12, width - leftMargin - rightMargin, 30),
                juce::Justification::centredLeft);
    g.setColour (Palette::dimText);
    g.setFont (font (14.0f));
    // The 300 pixels taken off keep the subtitle clear of the legend, which is 260 wide at the
    // right.
    g.drawText (data.subtitle, juce::Rectangle<int> (leftMargin, 44, width - leftMargin - rightMargin - 300, 22),
                juce::Justification::centredLeft);

    drawToneLegend (g, { (float) (width - rightMargin - 260), 20.0f, 260.0f, 44.0f });

    // The input alone sets the length of the time axis, and the output is drawn against it.
    const auto numSamples = data.input != nullptr ? data.input->getNumSamples() : 0;
    const auto contentX = (float) leftMargin;
    const auto contentWidth = (float) (width - leftMargin - rightMargin);
    auto y = (float) headerHeight;

    TimeAxis axis { { contentX, 0.0f, contentWidth, 1.0f }, numSamples };

    for (const auto& lane : data.lanes)
    {
        drawLane (g, data, lane, { contentX, y, contentWidth, (float) laneHeight }, axis);
        y += laneHeight + gap;
    }

    if (data.input != nullptr)
        drawWave (g, data, *data.input, data.inputTitle, Palette::inputAccent, { contentX, y, contentWidth, (float) waveHeight }, axis);
    // y advances even without an input, so the panels below keep the places the height was
    // computed for.
    y += waveHeight + gap;

    if (data.output != nullptr)
        drawWave (g, data, *data.output, data.outputTitle, Palette::outputAccent, { contentX, y, contentWidth, (float) waveHeight }, axis);
    y += waveHeight + gap;

    // y already includes the gap after the last panel; taking it back puts the ruler 4 pixels
    // below that panel.
    drawTimeAxis (g, data, axis, y - gap + 4.0f);
    return image;
}
