// The drawing tools' heaviest moments at the window's default size (the
// envelope editor 908 x 436): a full repaint of the busiest painted shape, a
// 64-step gate on a filter lane at the 64-column grid with the track's audio
// drawn under it (and again with every point selected), which must stay
// under 8 ms; and one step of a paint stroke across 64 columns (the stroke's
// shape, the hand-over to the processor and the table's re-sampling).
#include <benchmark/benchmark.h>

#include <cmath>

#include "EnvelopeEditor.h"
#include "PaintStroke.h"
#include "RecordedCycle.h"
#include "SorvelAudioProcessor.h"

namespace
{
constexpr int defaultWidth = 908;
constexpr int defaultHeight = 436;
constexpr int lowPassLane = 1;

EnvelopeShape gate64()
{
    PaintStroke stroke (EnvelopeShape(), { 64, 8 }, PaintStroke::Kind::steps);

    for (int c = 0; c < 64; ++c)
        stroke.moveTo (((float) c + 0.5f) / 64.0f, c % 2 == 0 ? 1.0f : 0.0f);

    return stroke.result();
}

struct Rig
{
    Rig()
    {
        processor.valueTreeState.getParameter ("lpOn")->setValueNotifyingHost (1.0f);
        processor.setAudioTraceShown (true);
        processor.setEditorGrid ({ 64, 8 });
        processor.setShape (lowPassLane, gate64());
        editor.setSize (defaultWidth, defaultHeight);
        editor.setLane (lowPassLane);
        recordACycle (processor);
        processor.engine.lanes[lowPassLane].displayPhase.store (0.37f);
        processor.engine.lanes[lowPassLane].displayValue.store (0.6f);
        editor.timerCallback();
    }

    SorvelAudioProcessor processor;
    EnvelopeEditor editor { processor };
};

void DrawingRepaintGate64 (benchmark::State& state, bool allSelected)
{
    Rig rig;

    if (allSelected)
        rig.editor.getDrawing().setSelection (PointSelection::all (rig.editor.getShape()));

    juce::Image image (juce::Image::ARGB, defaultWidth, defaultHeight, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.editor.paintEntireComponent (g, false);
    }

    benchmark::DoNotOptimize (image.getPixelAt (100, 100));
}

void DrawingPaintStrokeStep (benchmark::State& state)
{
    Rig rig;
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    const auto start = rig.editor.toScreen (0.005f, 1.0f);
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> position) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, alt,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &rig.editor,
                                 &rig.editor, now, start, now, 1, true);
    };

    rig.editor.mouseDown (event (start));
    int step = 0;

    for (auto _ : state)
    {
        // Back and forth across all 64 columns, up and down.
        const auto x = (float) (step % 128 < 64 ? step % 64 : 63 - step % 64) / 63.0f;
        rig.editor.mouseDrag (event (rig.editor.toScreen (x, (float) (step % 7) / 6.0f)));
        ++step;
    }

    benchmark::DoNotOptimize (rig.processor.engine.tables[lowPassLane].get (2048));
}
} // namespace

BENCHMARK_CAPTURE (DrawingRepaintGate64, filter_lane_with_audio, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (DrawingRepaintGate64, filter_lane_with_audio_all_selected, true)->Unit (benchmark::kMillisecond);
BENCHMARK (DrawingPaintStrokeStep)->Unit (benchmark::kMicrosecond);
