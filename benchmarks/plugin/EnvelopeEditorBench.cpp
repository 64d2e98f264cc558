// The envelope editor at the window's largest size (1628 x 936): one drag
// step (edit, hand-over to the processor, re-sampling of the 4097-entry table)
// and one full repaint, plus the narrow repaint a moving playhead causes;
// both repaints also with a cycle of recorded audio under the curve. And a
// shape of 100,000 points (a state or a paste may hold any number) at the
// default size (908 x 436): a full repaint, which must stay under 8 ms, and
// the hit test of a mouse move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "EnvelopeEditor.h"
#include "RecordedCycle.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"

namespace
{
constexpr int largestWidth = 1628;
constexpr int largestHeight = 936;
constexpr int defaultWidth = 908;
constexpr int defaultHeight = 436;
constexpr int hugePoints = 100000;

// Sixteen bent segments up and down: the most path pieces a busy drawing has.
EnvelopeShape busyShape()
{
    std::vector<EnvelopePoint> points;

    for (int i = 0; i <= 16; ++i)
        points.push_back ({ (float) i / 16.0f, i % 2 == 0 ? 0.1f : 0.9f, i % 3 == 0 ? 0.6f : -0.5f });

    return EnvelopeShape (std::move (points));
}

// 100,000 points: sixteen waves of a sine with a square step in every
// second one (smooth), or a random level at each point (the most a column
// of pixels can hold).
EnvelopeShape hugeShape (bool noise)
{
    std::vector<EnvelopePoint> points;
    juce::Random random (7);

    for (int i = 0; i < hugePoints; ++i)
    {
        const auto x = (float) i / (float) (hugePoints - 1);
        const auto wave = 0.5f + 0.4f * std::sin (x * 32.0f * juce::MathConstants<float>::pi);
        const auto step = (int) (x * 32.0f) % 4 == 1 ? 0.1f : 0.0f;
        points.push_back ({ x, noise ? random.nextFloat() : wave + step, 0.0f });
    }

    return EnvelopeShape (std::move (points));
}

struct Rig
{
    explicit Rig (const EnvelopeShape& shape, int width = largestWidth, int height = largestHeight)
    {
        processor.valueTreeState.getParameter ("volOn")->setValueNotifyingHost (1.0f);
        processor.setShape (0, shape);
        editor.setSize (width, height);
        editor.setLane (0);
        processor.engine.lanes[0].displayPhase.store (0.37f);
        processor.engine.lanes[0].displayValue.store (0.6f);
        editor.timerCallback();
    }

    juce::MouseEvent event (juce::Point<float> position, juce::Point<float> downPosition)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &editor, &editor, now, downPosition, now, 1, true);
    }

    SorvelAudioProcessor processor;
    EnvelopeEditor editor { processor };
};

void EnvelopeEditorDragPointStep (benchmark::State& state)
{
    Rig rig (makePresetShape (0));
    const auto& grabbed = rig.editor.getShape().getPoint (2);
    const auto start = rig.editor.toScreen (grabbed.x, grabbed.y);
    rig.editor.mouseDown (rig.event (start, start));

    int step = 0;

    for (auto _ : state)
    {
        const auto to = start.translated ((float) (step % 40), -(float) (step % 400));
        rig.editor.mouseDrag (rig.event (to, start));
        ++step;
    }

    benchmark::DoNotOptimize (rig.processor.engine.tables[0].get (2048));
}

void EnvelopeEditorDragCurveStep (benchmark::State& state)
{
    Rig rig (busyShape());
    const auto start = rig.editor.curveHandleCentre (7);
    rig.editor.mouseDown (rig.event (start, start));

    int step = 0;

    for (auto _ : state)
    {
        rig.editor.mouseDrag (rig.event (start.translated (0.0f, (float) (step % 280 - 140)), start));
        ++step;
    }

    benchmark::DoNotOptimize (rig.processor.engine.tables[0].get (2048));
}

void EnvelopeEditorRepaint (benchmark::State& state, bool busy, bool playheadColumnOnly, bool withAudio = false)
{
    Rig rig (busy ? busyShape() : makePresetShape (0));

    if (withAudio)
    {
        recordACycle (rig.processor);
        rig.processor.engine.lanes[0].displayPhase.store (0.37f);
        rig.editor.timerCallback();
    }

    juce::Image image (juce::Image::ARGB, largestWidth, largestHeight, true);
    const auto area = rig.editor.plotArea();
    const auto playheadX = (int) (area.getX() + area.getWidth() * 0.37f);

    for (auto _ : state)
    {
        juce::Graphics g (image);

        if (playheadColumnOnly)
            g.reduceClipRegion (playheadX - 5, 0, 11, largestHeight);

        rig.editor.paintEntireComponent (g, false);
    }

    benchmark::DoNotOptimize (image.getPixelAt (100, 100));
}
// A full repaint at the default size with a 100,000-point shape.
void EnvelopeEditorRepaintHugeShape (benchmark::State& state, bool noise)
{
    Rig rig (hugeShape (noise), defaultWidth, defaultHeight);
    juce::Image image (juce::Image::ARGB, defaultWidth, defaultHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.editor.paintEntireComponent (g, false);
    }

    benchmark::DoNotOptimize (image.getPixelAt (100, 100));
}

// What a mouse move over a 100,000-point shape costs: finding what lies
// under the mouse, at positions across the plot.
void EnvelopeEditorHitTestHugeShape (benchmark::State& state)
{
    Rig rig (hugeShape (false), defaultWidth, defaultHeight);
    int step = 0;

    for (auto _ : state)
    {
        const auto x = (float) (step % 97) / 96.0f;
        const auto near = rig.editor.toScreen (x, rig.editor.getShape().evaluate (x)).translated (0.0f, 3.0f);
        benchmark::DoNotOptimize (rig.editor.findTarget (near));
        ++step;
    }
}
} // namespace

BENCHMARK (EnvelopeEditorDragPointStep)->Unit (benchmark::kMicrosecond);
BENCHMARK (EnvelopeEditorDragCurveStep)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, preset0_full, false, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, busy_full, true, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, busy_playhead_column, true, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, busy_full_with_audio, true, false, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, busy_playhead_column_with_audio, true, true, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaintHugeShape, smooth_default_size, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaintHugeShape, noise_default_size, true)->Unit (benchmark::kMillisecond);
BENCHMARK (EnvelopeEditorHitTestHugeShape)->Unit (benchmark::kMicrosecond);
