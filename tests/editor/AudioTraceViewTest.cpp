// The track's audio drawn under the envelope: what the envelope editor shows
// after a known signal went through the processor, on the level scale, with
// the output's cut, and the context menu's switch that hides it.
#include <gtest/gtest.h>

#include <memory>

#include "FakePlayHead.h"
#include "PixelTestSupport.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int cycleSamples = 24000; // a quarter note at 120 beats per minute

// The default size: the plot area is 884 x 412 px from (12, 12), its middle
// line at y = 218.
constexpr int middleY = 218;
int columnAt (double phase) { return 12 + (int) (884.0 * phase); }

// Two cycles of silence with a 0.9 burst (a kick) at 1/8 of the cycle and a
// -24 dBFS burst (a hi-hat) at 5/8, played with the host running and the
// Volume lane on at full gain over the first half of the cycle and at 0 over
// the second.
void playKickAndHat (SorvelAudioProcessor& processor)
{
    FakePlayHead head;
    processor.setPlayHead (&head);
    processor.setShape (0, makePresetShape (6));
    processor.prepareToPlay (sampleRate, 500);
    EnvelopeEditor watching (processor);

    juce::AudioBuffer<float> buffer (2, 500);
    juce::MidiBuffer midi;

    for (int start = 0; start < 2 * cycleSamples; start += 500)
    {
        for (int i = 0; i < 500; ++i)
        {
            const auto inCycle = (start + i) % cycleSamples;
            const auto level = inCycle >= 3000 && inCycle < 3400 ? 0.9f : inCycle >= 15000 && inCycle < 15400 ? 0.063f : 0.0f;
            buffer.setSample (0, i, i % 2 == 0 ? level : -level);
            buffer.setSample (1, i, 0.0f);
        }

        head.set (true, start / (double) cycleSamples, 120.0);
        processor.processBlock (buffer, midi);
    }

    processor.setPlayHead (nullptr);
}

// The editor at the default size showing the Volume lane, its play head
// parked at a place the checks below do not look at.
juce::Image paintVolumeLane (SorvelAudioProcessor& processor)
{
    processor.engine.lanes[0].displayPhase.store (0.3f);
    processor.engine.lanes[0].displayValue.store (1.0f);
    EnvelopeEditor editor (processor);
    editor.setSize (908, 436);
    editor.setLane (0);
    return pixels::render (editor);
}

// The rows of a column where two pictures differ: first and last.
juce::Range<int> differingRows (const juce::Image& a, const juce::Image& b, int x)
{
    int first = -1, last = -1;
    for (int y = 0; y < a.getHeight(); ++y)
        if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
        {
            first = first < 0 ? y : first;
            last = y;
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// How much greener than red a pixel became.
int greenGain (juce::Colour with, juce::Colour without)
{
    return ((int) with.getGreen() - (int) without.getGreen()) - ((int) with.getRed() - (int) without.getRed());
}
} // namespace

TEST (AudioTraceView, ShowsThePeaksOnALevelScaleWithTheOutputsCut)
{
    SorvelAudioProcessor processor;
    playKickAndHat (processor);
    const auto withAudio = paintVolumeLane (processor);

    processor.setAudioTraceShown (false);
    const auto hidden = paintVolumeLane (processor);

    SorvelAudioProcessor fresh;
    fresh.setShape (0, makePresetShape (6));
    EXPECT_EQ (pixels::differingPixels (hidden, paintVolumeLane (fresh)), 0) << "hidden, nothing of the audio is drawn";

    const auto kick = columnAt (0.135), hat = columnAt (0.635), silent = columnAt (0.348);

    // 0 dBFS would fill the half height (206 px) and -24 dBFS a quarter of
    // it, both symmetric about the middle line; silence shows nothing.
    const auto kickRows = differingRows (withAudio, hidden, kick);
    const auto hatRows = differingRows (withAudio, hidden, hat);
    EXPECT_NEAR (kickRows.getLength(), 2 * 206 * 0.949, 4.0); // the root of 0.9
    EXPECT_NEAR (kickRows.getStart() + kickRows.getEnd(), 2 * middleY, 3);
    EXPECT_NEAR (hatRows.getLength(), 2 * 206 * 0.251, 4.0);
    EXPECT_NEAR (hatRows.getStart() + hatRows.getEnd(), 2 * middleY, 3);
    EXPECT_TRUE (differingRows (withAudio, hidden, silent).isEmpty());

    // The kick passed the Volume lane (the output in the lane's green over
    // the input); the hat was cut, so only the neutral input shows there.
    const auto y = middleY - 50;
    EXPECT_GT (greenGain (withAudio.getPixelAt (kick, y), hidden.getPixelAt (kick, y)), 20);
    EXPECT_LT (std::abs (greenGain (withAudio.getPixelAt (hat, y), hidden.getPixelAt (hat, y))), 6);
    EXPECT_NE (withAudio.getPixelAt (hat, y), hidden.getPixelAt (hat, y));
}

// The context menu's last item shows and hides the audio, ticked while shown.
TEST (AudioTraceView, ContextMenuSwitchFlipsTheSetting)
{
    SorvelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> window (processor.createEditor());
    auto& editor = dynamic_cast<SorvelAudioProcessorEditor&> (*window);

    for (const bool shownBefore : { true, false })
    {
        SCOPED_TRACE (shownBefore);
        auto audioSwitch = editor.getAudioSwitch();
        const auto menu = ShapeToolsMenu::create (editor.getShapeCommands(), &audioSwitch);

        juce::PopupMenu::Item last;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            last = it.getItem();

        EXPECT_EQ (last.text, "Show audio");
        EXPECT_EQ (last.itemID, ShapeToolsMenu::viewSwitchId);
        EXPECT_TRUE (last.isEnabled);
        EXPECT_EQ (last.isTicked, shownBefore);

        audioSwitch.flip();
        EXPECT_EQ (processor.isAudioTraceShown(), ! shownBefore);
    }
}
