// The audio trigger in the window: the header's trigger button and its
// panel, kept in step with the processor both ways, their place in the
// header, and the ticks the hits leave on the audio view.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "DrumLoop.h"
#include "PixelTestSupport.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"

namespace
{
// Polls rather than sleeping for a fixed time. The condition is tested before the first pump, so
// one that already holds returns at once. Otherwise each round pumps 5 and adds 5 to the count;
// the check is for more than 3000, so it gives up after 601 rounds. Callers wrap it in
// ASSERT_TRUE, so a timeout ends the test there.
bool waitFor (const std::function<bool()>& done)
{
    for (int waited = 0; ! done(); waited += 5)
    {
        if (waited > 3000)
            return false;
        pixels::pump (5);
    }
    return true;
}

TriggerSettings audioWithLookAhead()
{
    TriggerSettings s;
    s.source = TriggerSettings::Source::audio;
    s.lookAhead = true;
    return s;
}
} // namespace

TEST (TriggerWindow, TheButtonAndPanelShowWhatTheProcessorHasAndSendWhatTheUserSets)
{
    SorvelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    SorvelAudioProcessorEditor editor (processor);
    auto& trigger = editor.getTriggerControls();
    EXPECT_EQ (trigger.button.getButtonText(), "MIDI");
    EXPECT_FALSE (trigger.isOpen());

    // From elsewhere: a change made by the processor, then a preset.
    TriggerSettings both;
    both.source = TriggerSettings::Source::both;
    // Set on the processor alone, without touching the editor, so the button text can change only
    // if the window follows the processor. That may take some turns of the message loop, hence the
    // wait.
    processor.setTriggerSettings (both);
    ASSERT_TRUE (waitFor ([&] { return trigger.button.getButtonText() == "MIDI + Audio"; }));

    // A second processor makes the preset, so the first still holds "both" until loadSound, and
    // the text "Audio" can come only from the loaded sound.
    SorvelAudioProcessor other;
    other.setTriggerSettings (audioWithLookAhead());
    const auto preset = other.getStateForPreset ("Kick");
    ASSERT_TRUE (processor.loadSound (preset.getData(), preset.getSize(), "Kick").wasOk());
    ASSERT_TRUE (waitFor ([&] { return trigger.button.getButtonText() == "Audio"; }));
    EXPECT_TRUE (trigger.panel.lookAhead.getToggleState());
    // 240 samples at 48000 Hz are 5 ms, reported as latency while look-ahead is on.
    EXPECT_EQ (processor.getLatencySamples(), 240);

    // From the panel: every control goes to the processor at once.
    trigger.button.triggerClick();
    // triggerClick posts a message instead of clicking at once, so the panel opens only after the
    // loop has run.
    ASSERT_TRUE (waitFor ([&] { return trigger.isOpen(); }));
    // Synchronous notification runs the listeners inside each call, which is why the settings can
    // be read straight afterwards without a wait.
    trigger.panel.threshold.setValue (-37.5, juce::sendNotificationSync);
    trigger.panel.holdOff.setValue (120.0, juce::sendNotificationSync);
    trigger.panel.lookAhead.setToggleState (false, juce::sendNotificationSync);
    trigger.panel.source.setSelectedId (1, juce::sendNotificationSync);

    const auto now = processor.getTriggerSettings();
    EXPECT_EQ (now.source, TriggerSettings::Source::midi);
    EXPECT_FLOAT_EQ (now.thresholdDb, -37.5f);
    EXPECT_FLOAT_EQ (now.holdOffMs, 120.0f);
    EXPECT_FALSE (now.lookAhead);
    // Look-ahead is off and the source is MIDI by now, so this shows the latency going back to 0
    // but not which of the two changes did it.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_EQ (trigger.button.getButtonText(), "MIDI");
    EXPECT_TRUE (processor.isSoundChanged()); // part of the sound: the preset is marked changed

    for (auto* c : trigger.getPanelStops())
    {
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (c);
        // The fatal form matters: it leaves the test before a null client is dereferenced below.
        ASSERT_NE (client, nullptr);
        EXPECT_TRUE (client->getTooltip().isNotEmpty());
        EXPECT_TRUE (c->getTitle().isNotEmpty());
    }
    EXPECT_TRUE (trigger.button.getTooltip().isNotEmpty());

    trigger.button.triggerClick();
    ASSERT_TRUE (waitFor ([&] { return ! trigger.isOpen(); }));
}

TEST (TriggerWindow, TheButtonSitsInTheHeadersFreeRoomAndThePanelInsideTheWindow)
{
    SorvelAudioProcessor processor;
    SorvelAudioProcessorEditor editor (processor);
    auto& trigger = editor.getTriggerControls();

    for (const auto width : { SorvelAudioProcessorEditor::minimumWidth, SorvelAudioProcessorEditor::defaultWidth,
                              SorvelAudioProcessorEditor::maximumWidth })
    {
        SCOPED_TRACE (width);
        // The smallest height leaves the panel the least room below the header, at each of the
        // three widths.
        editor.setSize (width, SorvelAudioProcessorEditor::minimumHeight);
        const auto button = trigger.button.getBounds();
        EXPECT_GE (button.getX(), editor.getPresetBar().getRight() + 8);
        EXPECT_LE (button.getRight(), editor.getSmoothKnob().label.getX());
        EXPECT_GE (button.getY(), 0);
        EXPECT_LE (button.getBottom(), editor.getHeader().getBottom());

        trigger.open();
        EXPECT_TRUE (editor.getLocalBounds().contains (trigger.panel.getBounds()));
        EXPECT_GE (trigger.panel.getY(), editor.getHeader().getBottom());
        // Closed again so that every width starts from the same state.
        trigger.close();
    }
}

TEST (TriggerWindow, EachHitThatRestartsLeavesATickOnTheAudioView)
{
    SorvelAudioProcessor processor;
    auto* loopParameter = processor.valueTreeState.getParameter ("loop");
    loopParameter->setValueNotifyingHost (0.0f); // one-shot, "1/4": half a second at 120 bpm
    TriggerSettings settings;
    settings.source = TriggerSettings::Source::audio;
    processor.setTriggerSettings (settings);
    processor.prepareToPlay (48000.0, 480);

    SorvelAudioProcessorEditor editor (processor);
    editor.setVisible (true);
    auto& envelope = editor.getEnvelopeEditor();

    // The first bar: kicks at 0, 1 s and 1.25 s. They cut the cycle at its
    // start, at its end (it has run out by then) and half-way.
    const auto loop = DrumLoop::make (48000.0);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;

    // 96000 samples are 2 s, one bar of four beats at 120 bpm, fed as 200 blocks of 10 ms. Nothing
    // pumps messages in between, so the hits must be kept until the window gets to them.
    for (int start = 0; start + 480 <= 96000; start += 480)
    {
        // The input is copied afresh for each block because processBlock works in place and leaves
        // its output in the buffer.
        buffer.copyFrom (0, 0, loop.left.data() + start, 480);
        buffer.copyFrom (1, 0, loop.right.data() + start, 480);
        processor.processBlock (buffer, midi);
    }

    ASSERT_TRUE (waitFor ([&] { return envelope.getHitTicks().numShown (juce::Time::getMillisecondCounterHiRes()) == 3; }));

    const auto image = pixels::render (envelope);
    const auto area = envelope.plotArea();
    // The kick at 1.25 s comes 0.25 s into the half-second cycle restarted at 1 s, and 0.25 / 0.5
    // gives position 0.5.
    const auto tick = HitTicks::tickBounds (area, 0.5f).getCentre();
    const auto colour = pixels::at (image, (int) tick.x, (int) tick.y);
    // Compares red with blue by a margin instead of expecting an exact colour, so blending with
    // what lies beneath the tick is tolerated.
    EXPECT_GT ((int) colour.getRed(), (int) colour.getBlue() + 40) << colour.toDisplayString (true);

    // Not marked elsewhere on the axis.
    const auto between = HitTicks::tickBounds (area, 0.25f).getCentre();
    const auto plain = pixels::at (image, (int) between.x, (int) between.y);
    EXPECT_LE ((int) plain.getRed(), (int) plain.getBlue() + 10) << plain.toDisplayString (true);
}
