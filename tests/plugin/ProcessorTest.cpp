// The processor's per-block work: transport, parameters, retriggers and the
// splitting of a block at note-ons, checked against an engine driven by hand.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>

#include <juce_audio_utils/juce_audio_utils.h>

#include "FakePlayHead.h"
#include "ResampleTable.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void setParameter (SorvelAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

juce::AudioBuffer<float> dcBuffer (int channels, int samples, float level = 0.5f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), level * float (c + 1), samples);
    return buffer;
}

// A falling Volume ramp, so every position in the cycle has its own gain.
EnvelopeShape fallingRamp()
{
    return EnvelopeShape ({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.25f, 0.0f } });
}

// The engine a test drives itself, with the processor's tables.
struct ReferenceEngine
{
    ReferenceEngine (SorvelAudioProcessor& p)
    {
        for (int lane = 0; lane < numEnvelopeLanes; ++lane)
            resampleTable (engine.tables[(size_t) lane], p.getShape (lane));
        engine.prepare (rate);
    }

    void render (juce::AudioBuffer<float>& buffer, int start, int end, TransportInfo transport,
                 const ParameterSnapshot& snapshot, bool trigger)
    {
        if (trigger)
            engine.retriggerPending = true;
        if (end <= start)
            return;
        float* channels[2] = { buffer.getWritePointer (0) + start,
                               buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) + start : nullptr };
        transport.ppqPosition += start * transport.bpm / (rate * 60.0);
        engine.render (channels, juce::jmin (2, buffer.getNumChannels()), end - start, transport, snapshot);
    }

    EnvelopeEngine engine;
};

ParameterSnapshot defaultSnapshot (bool loop)
{
    ParameterSnapshot s;
    s.loop = loop;
    s.smoothMs = 3.0f;
    s.cycleBeats = 1.0;
    s.mix = 100.0f * 0.01f;
    s.laneOn = { true, false, false };
    s.lpFreq = 120.0f;
    s.lpRes = 0.71f;
    s.lpSlope24 = true;
    s.hpFreq = 800.0f;
    s.hpRes = 0.71f;
    s.hpSlope24 = true;
    return s;
}

void expectBuffersIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (c, i), b.getSample (c, i)) << "channel " << c << " sample " << i;
}

class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.setPlayHead (&playHead);
        playHead.set (true, 0.0, 120.0);
        processor.setShape (0, fallingRamp());
        processor.prepareToPlay (rate, blockSize);
    }

    SorvelAudioProcessor processor;
    FakePlayHead playHead;
};
} // namespace

TEST (ProcessorAnswers, FixedAnswersToTheHost)
{
    SorvelAudioProcessor p;
    EXPECT_EQ (p.getName(), "Sorvel");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");

    std::unique_ptr<juce::AudioProcessor> created (createPluginFilter());
    EXPECT_NE (dynamic_cast<SorvelAudioProcessor*> (created.get()), nullptr);
}

TEST (ProcessorAnswers, BusLayouts)
{
    SorvelAudioProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },       { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },    { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false }, { Set::disabled(), Set::stereo(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorAnswers, FreshInstancePlaysPresetZeroOnEveryLane)
{
    SorvelAudioProcessor p;
    const auto preset = makePresetShape (0);
    for (int lane = 0; lane < numEnvelopeLanes; ++lane)
    {
        EXPECT_EQ (p.getShape (lane), preset);
        for (int j = 0; j < ShapeTable::size; j += 97)
            EXPECT_EQ (p.engine.tables[(size_t) lane].get (j), preset.evaluate (float (j) * 0.000244140625f));
    }
}

struct NoteCase
{
    const char* name;
    std::vector<std::pair<int, int>> notes; // sample position, velocity
    std::vector<int> cuts;                  // expected retrigger positions, in order
    bool triggerNextBlock;                  // a note past the end waits for the next block
};

class NoteSplitting : public ProcessorFixture, public ::testing::WithParamInterface<NoteCase>
{
};

TEST_P (NoteSplitting, BlockIsRenderedInSegmentsStartingAtEachNoteOn)
{
    const auto& c = GetParam();
    setParameter (processor, "loop", 0.0f); // one-shot: every trigger restarts the envelope
    processor.prepareToPlay (rate, blockSize);
    ReferenceEngine reference (processor);
    const auto snapshot = defaultSnapshot (false);

    TransportInfo transport;
    transport.isPlaying = true;
    transport.hasPpq = true;
    transport.bpm = 120.0;

    // Two blocks: the first carries the notes, the second shows a late trigger.
    for (int block = 0; block < 2; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (auto [position, velocity] : c.notes)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) velocity), position);

        auto actual = dcBuffer (2, blockSize);
        auto expected = dcBuffer (2, blockSize);
        transport.ppqPosition = block * blockSize * 120.0 / (rate * 60.0);
        playHead.set (true, transport.ppqPosition, 120.0);
        processor.processBlock (actual, midi);

        int start = 0;
        bool trigger = block == 1 && c.triggerNextBlock;
        if (block == 0)
        {
            for (auto cut : c.cuts)
            {
                reference.render (expected, start, cut, transport, snapshot, trigger);
                trigger = true;
                start = cut;
            }
        }
        reference.render (expected, start, blockSize, transport, snapshot, trigger);

        SCOPED_TRACE (c.name);
        expectBuffersIdentical (actual, expected);
    }
}

void PrintTo (const NoteCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P (
    Processor, NoteSplitting,
    ::testing::Values (
        NoteCase { "none", {}, {}, false },
        NoteCase { "at 200", { { 200, 100 } }, { 200 }, false },
        NoteCase { "at 0", { { 0, 100 } }, { 0 }, false },
        NoteCase { "two at one position", { { 300, 90 }, { 300, 20 } }, { 300 }, false },
        NoteCase { "two positions", { { 100, 90 }, { 400, 20 } }, { 100, 400 }, false },
        NoteCase { "velocity zero is a note-off", { { 250, 0 } }, {}, false },
        NoteCase { "at the block end", { { blockSize, 100 } }, {}, true }),
    [] (const auto& info) { return "case" + std::to_string (info.index); });

TEST_F (ProcessorFixture, NoteOffsAndControllersDoNotRetrigger)
{
    setParameter (processor, "loop", 0.0f);
    processor.prepareToPlay (rate, blockSize);
    ReferenceEngine reference (processor);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 50);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 60);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 70);

    auto actual = dcBuffer (2, blockSize);
    auto expected = dcBuffer (2, blockSize);
    playHead.set (true, 0.0, 120.0);
    processor.processBlock (actual, midi);

    TransportInfo t;
    t.isPlaying = t.hasPpq = true;
    reference.render (expected, 0, blockSize, t, defaultSnapshot (false), false);
    expectBuffersIdentical (actual, expected);
    EXPECT_EQ (midi.getNumEvents(), 3);
}

TEST_F (ProcessorFixture, OneShotWorkedExample)
{
    // Loop off, 120 bpm, 48 kHz, "1/4": one cycle is 24000 samples.
    setParameter (processor, "loop", 0.0f);
    processor.prepareToPlay (rate, blockSize);

    // Let the envelope run out first so the ramp has a distinct start value.
    juce::MidiBuffer none;
    for (int i = 0; i < 60; ++i)
    {
        auto b = dcBuffer (1, blockSize, 1.0f);
        processor.processBlock (b, none);
    }
    const auto heldOutput = processor.engine.lanes[0].smooth2;
    const auto before = processor.engine.lanes[0].lastValue;
    EXPECT_EQ (before, 0.25f);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 200);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    for (int i = 0; i < blockSize; ++i)
        buffer.setSample (0, i, 1.0f);
    processor.processBlock (buffer, midi);

    // The ramp starts at sample 200 from the held value; before it, the held value.
    EXPECT_NEAR (buffer.getSample (0, 199), heldOutput, 1.0e-5f);
    EXPECT_FLOAT_EQ (processor.engine.lanes[0].rampFrom, before);
    EXPECT_EQ (processor.engine.lanes[0].rampRemaining, 384 - 312);
    EXPECT_FLOAT_EQ (processor.engine.lanes[0].getDisplayPhase(), float (312.0 * 120.0 / (rate * 60.0)));

    // After the cycle, every lane holds its last table entry (0.25 for Volume).
    auto held = dcBuffer (1, blockSize, 1.0f);
    for (int i = 0; i < 60; ++i)
    {
        held = dcBuffer (1, blockSize, 1.0f);
        processor.processBlock (held, none);
    }
    EXPECT_EQ (processor.engine.lanes[0].lastValue, 0.25f);
    EXPECT_NEAR (held.getSample (0, blockSize - 1), 0.25f, 1.0e-5f);
    EXPECT_FLOAT_EQ (processor.engine.lanes[0].getDisplayPhase(), 1.0f);
}

TEST_F (ProcessorFixture, RetriggerFlipsTriggerOnceEachButNotWhilePreparing)
{
    setParameter (processor, "loop", 0.0f);
    processor.prepareToPlay (rate, blockSize);
    ReferenceEngine reference (processor);
    TransportInfo t;
    t.isPlaying = t.hasPpq = true;
    const auto snapshot = defaultSnapshot (false);
    juce::MidiBuffer midi;

    auto runBlock = [&] (bool expectTrigger) {
        auto actual = dcBuffer (2, blockSize);
        auto expected = dcBuffer (2, blockSize);
        playHead.set (true, 0.0, 120.0);
        processor.processBlock (actual, midi);
        reference.render (expected, 0, blockSize, t, snapshot, expectTrigger);
        expectBuffersIdentical (actual, expected);
    };

    runBlock (false);
    setParameter (processor, "retrigger", 1.0f); // off -> on
    runBlock (true);
    runBlock (false);
    setParameter (processor, "retrigger", 0.0f); // on -> off
    runBlock (true);

    // A flip made while preparing is absorbed.
    setParameter (processor, "retrigger", 1.0f);
    processor.prepareToPlay (rate, blockSize);
    reference.engine.prepare (rate);
    runBlock (false);
}

// The slowest ring-out there is: the High Pass lane on and fully open (2 Hz),
// 24 dB, resonance 8, excited at its resonance and then fed silence. After
// the reported tail the output is below -90 dB of its peak; a second before
// the end of the tail it is not yet (the tail is not padded).
TEST (ProcessorTail, CoversTheSlowestRingOutToMinus90dB)
{
    constexpr double tailRate = 16000.0;
    SorvelAudioProcessor p;
    p.setShape (2, EnvelopeShape ({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    setParameter (p, "volOn", 0.0f);
    setParameter (p, "hpOn", 1.0f);
    setParameter (p, "hpRes", 8.0f);
    setParameter (p, "hpSlope", 1.0f);
    p.prepareToPlay (tailRate, blockSize);

    const double tail = p.getTailLengthSeconds();
    const int excitation = (int) (4.0 * tailRate);
    const int total = excitation + (int) (tail * tailRate);
    juce::MidiBuffer midi;
    float peak = 0.0f, lastLoud = -1.0f;

    for (int start = 0; start < total; start += blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            const int s = start + i;
            const float x = s < excitation ? (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2.0 * s / tailRate) : 0.0f;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);

        for (int i = 0; i < blockSize && start + i < total; ++i)
        {
            const float y = std::abs (buffer.getSample (0, i));
            peak = std::max (peak, y);
            if (start + i >= excitation && y >= peak * 3.1622777e-5f)
                lastLoud = (float) (start + i + 1 - excitation) / (float) tailRate;
        }
    }

    EXPECT_GT (peak, 1.0f) << "the filter rings at its resonance";
    EXPECT_LE (lastLoud, tail);
    EXPECT_GT (lastLoud, tail - 1.0);
}

TEST (ProcessorTransport, WithoutPlayHeadRunsAt120BpmThenKeepsTheLastTempo)
{
    SorvelAudioProcessor p;
    p.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;
    auto b = dcBuffer (2, blockSize);
    p.processBlock (b, midi);
    // One block's free-running phase at 120 bpm.
    EXPECT_FLOAT_EQ (p.engine.lanes[0].getDisplayPhase(), float (blockSize * 120.0 / (rate * 60.0)));

    FakePlayHead head;
    head.set (false, std::nullopt, 60.0);
    p.setPlayHead (&head);
    p.processBlock (b, midi);
    head.set (false, std::nullopt, 0.0); // a tempo of 0 is ignored
    p.processBlock (b, midi);
    p.setPlayHead (nullptr);
    p.processBlock (b, midi);

    const double expected = blockSize * (120.0 + 60.0 + 60.0 + 60.0) / (rate * 60.0);
    EXPECT_FLOAT_EQ (p.engine.lanes[0].getDisplayPhase(), float (expected - std::floor (expected)));
}

TEST (ProcessorChannels, OnlyTheBusChannelsAreProcessed)
{
    SorvelAudioProcessor p;
    p.setShape (0, fallingRamp());
    p.prepareToPlay (rate, blockSize);
    juce::MidiBuffer midi;

    auto mono = dcBuffer (1, blockSize);
    p.processBlock (mono, midi);
    EXPECT_LT (mono.getSample (0, blockSize - 1), 0.5f);

    // A mono layout handed a two-channel buffer: channel 1 is not ours.
    SorvelAudioProcessor q;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (q.setBusesLayout (layout));
    q.prepareToPlay (rate, blockSize);
    auto wide = dcBuffer (2, blockSize, 0.3f);
    q.processBlock (wide, midi);
    EXPECT_NE (wide.getSample (1, 10), 0.0f); // beyond the bus: left alone
    // Ours: shaped by the default Volume shape, which starts at full level
    // and has barely begun to move ten samples in.
    EXPECT_NEAR (wide.getSample (0, 10), 0.3f, 1.0e-4f);
    EXPECT_LE (wide.getSample (0, 10), 0.3f);
}

TEST (ProcessorShapes, SetShapeResamplesAndCountsEveryChange)
{
    SorvelAudioProcessor p;
    const auto version = p.shapeVersion.load();
    const auto shape = fallingRamp();
    p.setShape (2, shape);
    EXPECT_EQ (p.shapeVersion.load(), version + 1);
    EXPECT_EQ (p.getShape (2), shape);
    EXPECT_FLOAT_EQ (p.engine.tables[2].get (0), 1.0f);
    EXPECT_FLOAT_EQ (p.engine.tables[2].get (4096), 0.25f);
    EXPECT_FLOAT_EQ (p.engine.tables[2].get (2048), shape.evaluate (0.5f));

    p.setShape (7, shape);
    p.setShape (-1, shape);
    EXPECT_EQ (p.shapeVersion.load(), version + 1);
    EXPECT_EQ (p.getShape (5), makeDefaultShape());
}

TEST (ProcessorShapes, ShapeChangesFromAnotherThreadWhileAudioRuns)
{
    // Run under ThreadSanitizer in the sanitizer build: the editor's thread
    // replaces shapes while the audio thread renders from the tables.
    SorvelAudioProcessor p;
    p.prepareToPlay (rate, blockSize);
    std::atomic<bool> running { true };

    std::thread editor ([&] {
        int i = 0;
        while (running.load())
        {
            p.setShape (i % 3, (i % 2) ? fallingRamp() : makePresetShape (i % 12));
            ++i;
        }
    });

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
    for (int block = 0; block < 400; ++block)
    {
        auto b = dcBuffer (2, blockSize);
        p.processBlock (b, midi);
        for (int i = 0; i < blockSize; i += 64)
            ASSERT_TRUE (std::isfinite (b.getSample (0, i)));
    }

    running = false;
    editor.join();
}

// One-shot: the audio trace counts positions from the note-on, at its sample
// within the block. A burst 7520..7679 samples after the note (5/16 of a
// 24000-sample cycle and on) fills bins 160..163 and nothing else.
TEST (ProcessorAudioTrace, OneShotBurstLandsAtItsPositionFromTheNote)
{
    SorvelAudioProcessor p;
    FakePlayHead head;
    p.setPlayHead (&head);
    setParameter (p, "loop", 0.0f);
    p.watchAudioTrace (true); // as an open editor does
    p.prepareToPlay (rate, blockSize);

    constexpr int noteAt = 3 * blockSize + 200;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int start = 0; start < noteAt + 30000; start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sinceNote = start + i - noteAt;
            const auto level = sinceNote < 0 ? 0.3f : sinceNote >= 7520 && sinceNote < 7680 ? 0.5f : 0.0f;
            buffer.setSample (0, i, level);
            buffer.setSample (1, i, -level);
        }

        juce::MidiBuffer midi;
        if (start <= noteAt && noteAt < start + blockSize)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), noteAt - start);

        head.set (false, std::nullopt, 120.0);
        p.processBlock (buffer, midi);
    }

    for (int bin = 0; bin < AudioTrace::numBins; ++bin)
    {
        const auto expected = bin >= 160 && bin <= 163 ? 0.5f : 0.0f;
        ASSERT_EQ (p.engine.trace.getInputPeak (bin), expected) << "bin " << bin;
        ASSERT_EQ (p.engine.trace.getOutputPeak (bin) > 0.0f, expected > 0.0f) << "bin " << bin;
    }
}

// The audio is recorded only while an editor that shows it is open.
TEST (ProcessorAudioTrace, RecordsOnlyWhileShownInAnOpenEditor)
{
    SorvelAudioProcessor p;
    EXPECT_FALSE (p.engine.trace.isRecording());

    p.watchAudioTrace (true);
    EXPECT_TRUE (p.engine.trace.isRecording());
    p.setAudioTraceShown (false);
    EXPECT_FALSE (p.engine.trace.isRecording());
    p.setAudioTraceShown (true);
    EXPECT_TRUE (p.engine.trace.isRecording());

    {
        std::unique_ptr<juce::AudioProcessorEditor> window (p.createEditor());
        p.watchAudioTrace (false);
        EXPECT_TRUE (p.engine.trace.isRecording()) << "the window's envelope editor still watches";
    }

    EXPECT_FALSE (p.engine.trace.isRecording());
}

// The setting comes from a state restore on whichever thread the host uses
// while windows open and close on the message thread: however the calls
// interleave, the audio is recorded exactly while shown and watched.
TEST (ProcessorAudioTrace, ShowingFromAnotherThreadWhileWindowsOpenAndCloseKeepsRecordingInStep)
{
    SorvelAudioProcessor p;
    constexpr int calls = 4000;

    const std::pair<bool, bool> ends[] = { { true, true }, { true, false }, { false, true }, { false, false } };

    for (const auto& [shownAtEnd, watchedAtEnd] : ends)
    {
        std::atomic<bool> go { false };
        std::thread restorer ([&, shownAtEnd = shownAtEnd] {
            while (! go.load())
                std::this_thread::yield();

            for (int i = 0; i < calls; ++i)
                p.setAudioTraceShown ((i % 2 == 0) != shownAtEnd);

            p.setAudioTraceShown (shownAtEnd);
        });

        go.store (true);

        for (int i = 0; i < calls; ++i)
            p.watchAudioTrace (i % 2 == 0); // one window opens, then closes

        if (watchedAtEnd)
            p.watchAudioTrace (true);

        restorer.join();
        EXPECT_EQ (p.isAudioTraceShown(), shownAtEnd);
        EXPECT_EQ (p.engine.trace.isRecording(), shownAtEnd && watchedAtEnd) << shownAtEnd << watchedAtEnd;

        if (watchedAtEnd)
            p.watchAudioTrace (false);
    }
}

namespace
{
// The audio trace after the default one-beat cycle and a little more, with
// the input louder on the right (0.5 and 1.0): whether every bin holds the
// louder input and some output, and whether the bin written last is the one
// under the editor's play head.
struct TraceFill
{
    int binsWithInput = 0;
    int binsWithOutput = 0;
    bool latestBinUnderPlayHead = false;
};

TraceFill traceFillOf (const SorvelAudioProcessor& p)
{
    TraceFill fill;
    for (int bin = 0; bin < AudioTrace::numBins; ++bin)
    {
        fill.binsWithInput += p.engine.trace.getInputPeak (bin) == 1.0f ? 1 : 0;
        fill.binsWithOutput += p.engine.trace.getOutputPeak (bin) > 0.0f ? 1 : 0;
    }
    const auto playHead = (int) (p.engine.lanes[0].getDisplayPhase() * (float) AudioTrace::numBins);
    fill.latestBinUnderPlayHead = p.engine.trace.getLatestBin() == playHead;
    return fill;
}

// 24576 samples: the 24000 of one beat at 120 bpm and 48 kHz, and on.
constexpr int traceBlocks = 48;
} // namespace

// Loop mode: the trace follows the timeline the lanes play on. Without a host
// transport (no play head, no position, or a play head that counts samples
// alone, as the Standalone application's player does) that is the plug-in's
// own clock, which always runs: the cycle fills as it does while a host
// plays. A host that reports a transport and stops keeps its picture (here:
// none yet).
TEST (ProcessorAudioTrace, FillsOnTheOwnClockWhenThereIsNoHostTransport)
{
    enum class Head { none, noPosition, samplesOnly, playing, stopped, stoppedTempoOnly };
    const std::pair<Head, const char*> cases[] = {
        { Head::none, "no play head" },
        { Head::noPosition, "a play head without a position" },
        { Head::samplesOnly, "a play head that counts samples alone" },
        { Head::playing, "a host that plays" },
        { Head::stopped, "a stopped host" },
        { Head::stoppedTempoOnly, "a stopped host that reports its tempo alone" },
    };

    for (const auto& [head, name] : cases)
    {
        SCOPED_TRACE (name);
        SorvelAudioProcessor p;
        FakePlayHead playHead;
        if (head != Head::none)
            p.setPlayHead (&playHead);
        p.watchAudioTrace (true); // as an open editor does
        p.prepareToPlay (rate, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < traceBlocks; ++block)
        {
            const double ppq = block * blockSize * 120.0 / (rate * 60.0);
            switch (head)
            {
                case Head::none: break;
                case Head::noPosition: playHead.hasPosition = false; break;
                case Head::samplesOnly:
                    playHead.info = {};
                    playHead.info.setTimeInSamples ((juce::int64) block * blockSize);
                    playHead.info.setTimeInSeconds (block * blockSize / rate);
                    break;
                case Head::playing: playHead.set (true, ppq, 120.0); break;
                case Head::stopped: playHead.set (false, 0.0, 120.0); break;
                case Head::stoppedTempoOnly: playHead.set (false, std::nullopt, 120.0); break;
            }

            auto b = dcBuffer (2, blockSize);
            p.processBlock (b, midi);
        }

        const auto fill = traceFillOf (p);
        const bool filled = head != Head::stopped && head != Head::stoppedTempoOnly;
        EXPECT_EQ (fill.binsWithInput, filled ? AudioTrace::numBins : 0);
        EXPECT_EQ (fill.binsWithOutput, filled ? AudioTrace::numBins : 0);
        if (filled)
        {
            EXPECT_TRUE (fill.latestBinUnderPlayHead);
        }
    }
}

namespace
{
// An audio device that a test runs by hand: it only answers what the
// framework's player asks when it starts.
class HandDrivenDevice final : public juce::AudioIODevice
{
public:
    HandDrivenDevice() : juce::AudioIODevice ("Hand-driven", "Test") {}

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { blockSize }; }
    int getDefaultBufferSize() override { return blockSize; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return blockSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};
} // namespace

// The Standalone application runs the plug-in through the framework's audio
// player, straight from the sound card's callback: the audio coming in
// fills the trace under the running play head.
TEST (ProcessorAudioTrace, FillsInTheStandaloneApplicationsPlayer)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    SorvelAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (p.wrapperType, juce::AudioProcessor::wrapperType_Standalone);
    p.watchAudioTrace (true);

    HandDrivenDevice device;
    juce::AudioProcessorPlayer player;
    player.audioDeviceAboutToStart (&device);
    player.setProcessor (&p);

    auto input = dcBuffer (2, blockSize);
    juce::AudioBuffer<float> output (2, blockSize);
    for (int block = 0; block < traceBlocks; ++block)
        player.audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(), 2, output.getArrayOfWritePointers(), 2,
                                                 blockSize, {});

    player.setProcessor (nullptr);
    player.audioDeviceStopped();

    EXPECT_GT (p.engine.lanes[0].getDisplayPhase(), 0.0f) << "the play head runs";
    const auto fill = traceFillOf (p);
    EXPECT_EQ (fill.binsWithInput, AudioTrace::numBins);
    EXPECT_EQ (fill.binsWithOutput, AudioTrace::numBins);
    EXPECT_TRUE (fill.latestBinUnderPlayHead);
}
