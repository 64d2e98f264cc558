// The envelope editor at the window's largest size (1628 x 936): one drag
// step (edit, hand-over to the processor, re-sampling of the 4097-entry table)
// and one full repaint, plus the narrow repaint a moving playhead causes;
// both repaints also with a cycle of recorded audio under the curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "EnvelopeEditor.h"
#include "FakePlayHead.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"

namespace
{
constexpr int largestWidth = 1628;
constexpr int largestHeight = 936;

// Sixteen bent segments up and down: the most path pieces a busy drawing has.
EnvelopeShape busyShape()
{
    std::vector<EnvelopePoint> points;

    for (int i = 0; i <= 16; ++i)
        points.push_back ({ (float) i / 16.0f, i % 2 == 0 ? 0.1f : 0.9f, i % 3 == 0 ? 0.6f : -0.5f });

    return EnvelopeShape (std::move (points));
}

struct Rig
{
    explicit Rig (const EnvelopeShape& shape)
    {
        processor.valueTreeState.getParameter ("volOn")->setValueNotifyingHost (1.0f);
        processor.setShape (0, shape);
        editor.setSize (largestWidth, largestHeight);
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

// One cycle of noise whose level falls and rises over the cycle, played
// through the processor with the host running: every bin holds audio.
void recordACycle (SorvelAudioProcessor& processor)
{
    FakePlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    juce::Random random (3);

    for (int start = 0; start < 24000; start += 480)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * std::abs (std::cos ((float) (start + i) * 0.0003f)));

        head.set (true, start / 24000.0, 120.0);
        processor.processBlock (buffer, midi);
    }

    processor.setPlayHead (nullptr);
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
} // namespace

BENCHMARK (EnvelopeEditorDragPointStep)->Unit (benchmark::kMicrosecond);
BENCHMARK (EnvelopeEditorDragCurveStep)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, preset0_full, false, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, busy_full, true, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, busy_playhead_column, true, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, busy_full_with_audio, true, false, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EnvelopeEditorRepaint, busy_playhead_column_with_audio, true, true, true)->Unit (benchmark::kMillisecond);
