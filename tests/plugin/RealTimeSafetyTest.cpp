// processBlock never allocates or takes a lock: every heap allocation and
// mutex lock made on the audio thread is counted, across thousands of blocks
// with every feature in play, and while the editor is in use (mouse, keys) and the host
// saves and restores the state from the message thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "../editor/PixelTestSupport.h"
#include "DrumLoop.h"
#include "FakePlayHead.h"
#include "RealTimeWatch.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"
#include "SorvelAudioProcessorEditor.h"

namespace
{
void setPlain (SorvelAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void fillNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
}
} // namespace

TEST (RealTimeSafety, ProcessBlockNeverAllocates)
{
    SorvelAudioProcessor p;
    FakePlayHead head;
    p.setPlayHead (&head);
    p.setShape (0, makePresetShape (3));
    p.setShape (1, makePresetShape (6));
    p.setShape (2, makePresetShape (9));

    auto set = [&p] (const char* id, float plain) { setPlain (p, id, plain); };
    set ("lpOn", 1.0f);
    set ("hpOn", 1.0f);

    p.watchAudioTrace (true); // as an open editor does

    constexpr int blockSize = 480;
    p.prepareToPlay (44100.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::Random random (42);
    double ppq = 0.0;

    // The counters see allocations and locks at all.
    {
        juce::CriticalSection section;
        realtime::resetCounts();
        realtime::WatchThisThread watch;
        std::atomic<int*> probe { new int (3) }; // escapes, so it is not optimised away
        delete probe.load();
        const juce::ScopedLock lock (section);
    }
    ASSERT_EQ (realtime::allocationsSeen(), 1);
    ASSERT_EQ (realtime::locksSeen(), 1);
    realtime::resetCounts();

    for (int block = 0; block < 4000; ++block)
    {
        // Message-thread work between blocks: automation, tempo, notes.
        if (block % 50 == 0)
            set ("retrigger", (block / 50) % 2 ? 1.0f : 0.0f);
        if (block % 70 == 0)
            set ("division", float ((block / 70) % 8));
        if (block % 90 == 0)
            set ("modifier", float ((block / 90) % 3));
        if (block % 30 == 0)
            set ("mix", random.nextFloat() * 100.0f);
        if (block % 110 == 0)
            set ("loop", (block / 110) % 2 ? 0.0f : 1.0f);
        if (block % 130 == 0)
            set ("lpSlope", float ((block / 130) % 2));

        const double bpm = 90.0 + 60.0 * std::sin (block * 0.01);
        head.set (block % 400 < 350, ppq, bpm);
        if (block % 400 >= 380)
            head.hasPosition = false; // no transport: the audio trace follows the plug-in's own clock
        ppq += blockSize * bpm / (44100.0 * 60.0);
        if (block % 500 == 499)
            ppq = 0.0; // the host loops back

        midi.clear();
        if (block % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), random.nextInt (blockSize));
        if (block % 11 == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), random.nextInt (blockSize));

        fillNoise (buffer, random);

        realtime::WatchThisThread watch;
        p.processBlock (buffer, midi);
    }

    EXPECT_EQ (realtime::allocationsSeen(), 0);
    EXPECT_EQ (realtime::locksSeen(), 0);
}

// The audio trigger with the look-ahead on, at every block size from 1 to
// 4096 samples, over a drum loop that keeps it detecting, with MIDI notes,
// the settings changed between blocks (source, threshold, hold-off, the
// look-ahead switched off and on) and an editor watching the hits.
TEST (RealTimeSafety, TheAudioTriggerNeverAllocatesAtAnyBlockSize)
{
    SorvelAudioProcessor p;
    FakePlayHead head;
    p.setPlayHead (&head);
    setPlain (p, "loop", 0.0f);
    p.watchAudioTrace (true);

    constexpr double sampleRate = 48000.0;
    constexpr int largestBlock = 4096;
    TriggerSettings settings;
    settings.source = TriggerSettings::Source::both;
    settings.lookAhead = true;
    settings.thresholdDb = -30.0f;
    p.setTriggerSettings (settings);
    p.prepareToPlay (sampleRate, largestBlock);
    ASSERT_EQ (p.getLatencySamples(), 240);

    const auto loop = DrumLoop::make (sampleRate);
    juce::AudioBuffer<float> buffer (2, largestBlock);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::Random random (3);
    size_t position = 0;
    double ppq = 0.0;
    int hits = 0;
    float mark = 0.0f;
    realtime::resetCounts();

    for (int blockSize = 1; blockSize <= largestBlock; ++blockSize)
    {
        if (blockSize % 500 == 0)
        {
            settings.source = settings.source == TriggerSettings::Source::both ? TriggerSettings::Source::audio
                                                                               : TriggerSettings::Source::both;
            settings.thresholdDb = -20.0f - (float) (blockSize % 30);
            settings.holdOffMs = 10.0f + (float) (blockSize % 200);
            p.setTriggerSettings (settings);
        }
        if (blockSize % 1300 == 0)
        {
            settings.lookAhead = ! settings.lookAhead;
            p.setTriggerSettings (settings);
        }

        buffer.setSize (2, blockSize, false, false, true);

        for (int i = 0; i < blockSize; ++i, position = (position + 1) % loop.left.size())
        {
            buffer.setSample (0, i, loop.left[position]);
            buffer.setSample (1, i, loop.right[position]);
        }

        midi.clear();
        if (blockSize % 5 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), random.nextInt (blockSize));

        head.set (true, ppq, 120.0);
        ppq += blockSize * 120.0 / (sampleRate * 60.0);

        {
            realtime::WatchThisThread watch;
            p.processBlock (buffer, midi);
        }

        while (p.hitMarks.pop (mark))
            ++hits;
    }

    EXPECT_EQ (realtime::allocationsSeen(), 0);
    EXPECT_EQ (realtime::locksSeen(), 0);
    EXPECT_GT (hits, 100); // the detector was at work (8.4 million samples, 3 kicks a bar)
}

// The audio thread runs flat out while, on the message thread, the user drags
// envelope points every few milliseconds in all three lanes, undoes and redoes
// the drags, copies and pastes shapes, turns Dry/Wet, and the host saves and
// restores the whole state, the audio under the curve is drawn, hidden and
// shown again; the editor's timers run too. Under ThreadSanitizer this is
// also the data-race test.
TEST (RealTimeSafety, ProcessingStaysSafeWhileTheEditorIsInUse)
{
    SorvelAudioProcessor p;
    FakePlayHead head;
    p.setPlayHead (&head);
    setPlain (p, "lpOn", 1.0f);
    setPlain (p, "hpOn", 1.0f);
    setPlain (p, "lpSlope", 1.0f);
    setPlain (p, "retrigger", 0.0f);

    constexpr int blockSize = 256;
    constexpr double sampleRate = 48000.0;
    p.prepareToPlay (sampleRate, blockSize);

    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);

    std::unique_ptr<juce::AudioProcessorEditor> window (p.createEditor());
    auto& editor = dynamic_cast<SorvelAudioProcessorEditor&> (*window);
    editor.setVisible (true);
    auto& envelope = editor.getEnvelopeEditor();

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 };
    realtime::resetCounts();

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        juce::Random random (7);
        double ppq = 0.0;

        realtime::WatchThisThread watch;
        while (! stop.load())
        {
            const long n = blocks.load();
            head.set (true, ppq, 128.0);
            ppq = n % 2000 == 1999 ? 0.0 : ppq + blockSize * 128.0 / (sampleRate * 60.0);
            midi.clear();
            if (n % 9 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), (int) (n % blockSize));
            fillNoise (buffer, random);
            p.processBlock (buffer, midi);
            blocks.store (n + 1);
        }
    });

    auto mouse = [&envelope] (juce::Point<float> at, juce::Point<float> down) {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &envelope, &envelope, now, down, now, 1, at != down);
    };

    int gestures = 0, drags = 0, restores = 0, undoSteps = 0, pastes = 0, keyEdits = 0, audioPictures = 0;
    const auto end = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < end)
    {
        // One gesture: grab the first point of a lane and move it about.
        editor.selectLane (gestures % 3);
        const auto& first = envelope.getShape().getPoints().front();
        const auto down = envelope.toScreen (first.x, first.y);
        ASSERT_EQ (envelope.findTarget (down).kind, EnvelopeEditor::HitKind::point);
        envelope.mouseDown (mouse (down, down));

        for (int step = 0; step < 12; ++step, ++drags)
        {
            const float y = 0.5f + 0.45f * std::sin ((float) drags * 0.37f);
            envelope.mouseDrag (mouse (envelope.toScreen (0.0f, y), down));
            setPlain (p, "mix", (float) (drags % 101));

            if (drags % 25 == 0)
            {
                TriggerSettings trigger;
                trigger.source = (TriggerSettings::Source) ((drags / 25) % 3);
                trigger.lookAhead = drags % 50 == 0;
                trigger.thresholdDb = -40.0f + (float) (drags % 30);
                p.setTriggerSettings (trigger);
            }

            if (drags % 20 == 0)
            {
                juce::MemoryBlock state;
                p.getStateInformation (state);
                p.setStateInformation (savedState.getData(), (int) savedState.getSize());
                savedState = state;
                ++restores;
            }
            pixels::pump (3);
        }
        envelope.mouseUp (mouse (envelope.toScreen (0.0f, 0.5f), down));
        ++gestures;

        // Key edits of the envelope editor: select, move, bend, add, remove,
        // each sent at once and recorded as a step of its own.
        auto& keys = envelope.getKeyboard();
        const auto shapeBefore = envelope.getShape();
        for (const auto& key : { juce::KeyPress (juce::KeyPress::rightKey), juce::KeyPress (juce::KeyPress::upKey),
                                 juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::commandModifier, 0),
                                 juce::KeyPress (']'), juce::KeyPress (juce::KeyPress::insertKey),
                                 juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0),
                                 juce::KeyPress (juce::KeyPress::deleteKey) })
            keys.keyPressed (key, &envelope);
        keyEdits += envelope.getShape() != shapeBefore ? 1 : 0;
        pixels::pump (2);

        // The gesture taken back and brought again, the shape copied and
        // pasted into the next lane, and that paste taken back.
        auto& commands = editor.getShapeCommands();
        using Command = ShapeCommands::Command;
        undoSteps += commands.perform (Command::undo) ? 1 : 0;
        undoSteps += commands.perform (Command::redo) ? 1 : 0;
        commands.perform (Command::copy);
        editor.selectLane ((gestures + 1) % 3);
        pastes += commands.perform (Command::paste) ? 1 : 0;
        undoSteps += commands.perform (Command::undo) ? 1 : 0;

        // Every third gesture, a strip of the envelope editor drawn with the
        // audio recorded so far (read bin by bin while the audio thread writes
        // them); every fourth hides the audio, the next shows it again.
        if (p.isAudioTraceShown() && gestures % 3 == 1)
        {
            const auto strip = pixels::render (48, envelope.getHeight(), [&envelope, gestures] (juce::Graphics& g) {
                g.setOrigin (-(gestures * 97 % (envelope.getWidth() - 48)), 0);
                envelope.paintEntireComponent (g, false);
            });
            audioPictures += strip.isValid() ? 1 : 0;
        }
        editor.getAudioSwitch().flip();
        if (gestures % 4 != 0)
            editor.getAudioSwitch().flip();
        pixels::pump (2);
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (restores, 5);
    EXPECT_GT (undoSteps, 20);
    EXPECT_GT (pastes, 5);
    EXPECT_GT (keyEdits, 5);
    EXPECT_GT (audioPictures, 1);
    EXPECT_EQ (realtime::allocationsSeen(), 0);
    EXPECT_EQ (realtime::locksSeen(), 0);
}
