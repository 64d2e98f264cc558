// The audio trigger in the processor: which source restarts the envelopes,
// where the restarts land with and without the look-ahead, the latency the
// host is told, and the settings' place in saved states and presets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DrumLoop.h"
#include "FakePlayHead.h"
#include "ProcessorState.h"
#include "SorvelAudioProcessor.h"

namespace
{
// At 120 bpm a quarter note is 24000 samples at this rate, so the gate of makeGate() is open for
// 1200 samples of each cycle.
constexpr double rate = 48000.0;
constexpr int oneMs = 48;
constexpr int lookAhead = 240; // 5 ms at 48 kHz

// The id must name an existing parameter, since the pointer is used unchecked. The host-facing
// setter takes a value in 0..1, hence the conversion from the plain one.
void setParameter (SorvelAudioProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

// Leaves the hold-off at its default, so a result can be compared with == against settings where
// only the given fields differ.
TriggerSettings triggeredBy (TriggerSettings::Source source, bool withLookAhead = false, float thresholdDb = -24.0f)
{
    TriggerSettings s;
    s.source = source;
    s.lookAhead = withLookAhead;
    s.thresholdDb = thresholdDb;
    return s;
}

// One-shot, no smoothing, a Volume gate that is open for the first 5 % of
// the cycle (25 ms at 120 bpm, "1/4") and shut after it: the output sounds
// only just after a restart, which the gate's 8 ms change ramp starts at 0.
void makeGate (SorvelAudioProcessor& p)
{
    setParameter (p, "loop", 0.0f);
    setParameter (p, "smooth", 0.0f);
    // The fall from 1 to 0 takes 0.0001 of the cycle, about 2.4 samples of 24000. After it the
    // gain is exactly 0, which openings() relies on.
    p.setShape (0, EnvelopeShape ({ { 0.0f, 1.0f, 0.0f }, { 0.05f, 1.0f, 0.0f }, { 0.0501f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } }));
}

// The loop through the processor in blocks; the MIDI note-ons at the given samples.
std::vector<float> process (SorvelAudioProcessor& p, const DrumLoop::Loop& loop, int blockSize = 512,
                            const std::vector<int>& notes = {})
{
    // Preparing here means that each call renders from sample 0 with the block size under test.
    p.prepareToPlay (rate, blockSize);
    std::vector<float> out (loop.left.size());
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (size_t start = 0; start < out.size(); start += (size_t) blockSize)
    {
        // The last block may be shorter: the loop has 216000 samples, so with blocks of 512 the
        // final one holds 448.
        const auto n = (int) std::min<size_t> ((size_t) blockSize, out.size() - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, loop.left.data() + start, n);
        buffer.copyFrom (1, 0, loop.right.data() + start, n);
        juce::MidiBuffer midi;

        // The half-open range puts each note into exactly one block, at a position relative to
        // that block's start. Note 30000 with blocks of 480 goes into the block from 29760, at
        // position 240.
        for (const auto note : notes)
            if (note >= (int) start && note < (int) start + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), note - (int) start);

        p.processBlock (buffer, midi);
        // Only the left channel is kept, so expectations are compared with the loop's left side.
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (std::ptrdiff_t) start);
    }

    return out;
}

// Where the gate opened: the first sample of each stretch of sound after at
// least 30 ms of silence.
std::vector<int> openings (const std::vector<float>& out)
{
    std::vector<int> found;
    // Starting with the full 1440 samples of silence lets a sound at sample 0 count as an opening.
    int silent = 30 * oneMs;

    for (int i = 0; i < (int) out.size(); ++i)
    {
        // An exact comparison with 0 works because a shut gate multiplies by 0. Single zero
        // samples within a sound do no harm, as they never add up to 30 ms.
        if (out[(size_t) i] != 0.0f)
        {
            if (silent >= 30 * oneMs)
                found.push_back (i);
            silent = 0;
        }
        else
        {
            ++silent;
        }
    }

    return found;
}

// Compares pairwise, so both lists must be in time order. Each opening may be up to 48 samples
// from its expected place: with an offset of 241, a kick at 48000 may open the gate from 48193 to
// 48289.
void expectNear (const std::vector<int>& got, const std::vector<std::int64_t>& expected, int offset)
{
    // A differing count leaves this function at once, which also keeps the loop below from
    // indexing past the end of the shorter list.
    ASSERT_EQ (got.size(), expected.size());

    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_LE (std::abs (got[k] - (int) (expected[k] + offset)), oneMs) << k;
}
} // namespace

// Renders the same loop and notes for several sources and block sizes, and compares where the gate
// opens with the onsets that DrumLoop::make() reports. Kicks have to trigger, while the quieter
// snares, hats and pad must not add openings, which the count in expectNear() would show.
TEST (TriggerSource, EachKickOpensTheGateOnceAndMidiNotesOnlyWhenMidiTriggers)
{
    const auto loop = DrumLoop::make (rate);
    // Both notes are far from any kick (the nearest are at 48000 and 144000), so an opening can be
    // assigned to one cause. The gate has been shut for more than 30 ms by then, which openings()
    // needs to count them.
    const std::vector<int> notes { 30000, 130000 };

    struct Case
    {
        TriggerSettings::Source source;
        bool lookAhead;
        std::vector<std::int64_t> expected;
        int offset;
    };

    // The merged list has to be sorted, because openings() finds them in time order: 0, 30000,
    // 48000, 60000, 96000, 130000, 144000, 156000.
    auto kicksAndNotes = loop.kicks;
    kicksAndNotes.insert (kicksAndNotes.end(), notes.begin(), notes.end());
    std::sort (kicksAndNotes.begin(), kicksAndNotes.end());

    const std::vector<std::int64_t> onlyNotes { notes.begin(), notes.end() };
    // The 1 in each offset is there because the ramp starts at 0: the restart's own sample is
    // silent and the next one is the first to sound. With the look-ahead the notes are expected
    // 240 samples later too, so MIDI restarts stay aligned with the delayed audio.
    const Case cases[] = {
        { TriggerSettings::Source::midi, false, onlyNotes, 1 },
        { TriggerSettings::Source::audio, false, loop.kicks, 1 },
        { TriggerSettings::Source::audio, true, loop.kicks, lookAhead + 1 },
        { TriggerSettings::Source::both, false, kicksAndNotes, 1 },
        { TriggerSettings::Source::both, true, kicksAndNotes, lookAhead + 1 },
    };

    for (const auto& c : cases)
    {
        // The sizes cover a block shorter than the 240 samples of look-ahead, one that starts
        // exactly on the kick at 48000, and one where that kick falls inside the block.
        for (const int blockSize : { 1, 480, 4096 })
        {
            SCOPED_TRACE (testing::Message() << TriggerSettings::sourceName (c.source) << " look-ahead " << c.lookAhead
                                             << " blocks of " << blockSize);
            // A new processor for each run, so that no envelope position or delayed audio carries
            // over from the run before.
            SorvelAudioProcessor p;
            makeGate (p);
            p.setTriggerSettings (triggeredBy (c.source, c.lookAhead));

            // The gate's first opening is the instance's own start at sample 0.
            auto found = openings (process (p, loop, blockSize, notes));
            // Has to stop the test when nothing sounded, as front() and erase() below need at
            // least one element.
            ASSERT_FALSE (found.empty());
            // Without the look-ahead the bound of 0 means exactly sample 0. With it the output
            // starts with up to 240 samples of delayed silence.
            EXPECT_LE (found.front(), c.lookAhead ? lookAhead : 0);
            found.erase (found.begin());
            auto expected = c.expected;

            // Applies to the lists with kicks, which begin at 0; the list of notes begins at 30000
            // and is compared whole. For the audio source five kicks are left, from 48000 to
            // 156000.
            if (! expected.empty() && expected.front() == 0)
                expected.erase (expected.begin()); // the kick at 0 restarts what has just started

            expectNear (found, expected, c.offset);
        }
    }
}

// With the mix at 0 the envelope has no part in the output, so what remains is the delay alone,
// and it must match the latency reported to the host.
TEST (TriggerSource, TheLookAheadDelaysTheDryPathAndTheLatencyIsReported)
{
    const auto loop = DrumLoop::make (rate);
    SorvelAudioProcessor p;
    setParameter (p, "mix", 0.0f); // all dry
    p.setTriggerSettings (triggeredBy (TriggerSettings::Source::audio, true));
    // Blocks of 333 do not divide evenly by the delay of 240, so the delayed audio has to carry
    // over block borders at changing positions.
    const auto out = process (p, loop, 333);
    EXPECT_EQ (p.getLatencySamples(), lookAhead);

    // The index i - lookAhead is unsigned and is evaluated only from i = 240 on, where it cannot
    // wrap. Output sample 240 has to equal input sample 0.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_FLOAT_EQ (out[i], i < (size_t) lookAhead ? 0.0f : loop.left[i - lookAhead]) << i;
}

TEST (TriggerSource, InLoopModeTheEnvelopeStaysOnTheHostsTimelineAgainstTheDelayedAudio)
{
    // A falling Volume ramp per quarter note over DC, the host playing from
    // ppq 0: with the look-ahead the output is the output without it, 240
    // samples later (the host takes them out again).
    const auto render = [] (bool lookAhead) {
        SorvelAudioProcessor p;
        FakePlayHead head;
        p.setPlayHead (&head);
        p.setShape (0, EnvelopeShape ({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.25f, 0.0f } }));
        // The input of 0.25 is about -12 dBFS and stays below this threshold of -6 dB, so the
        // comparison is about the host's position and not about audio onsets.
        auto settings = triggeredBy (TriggerSettings::Source::audio, lookAhead, -6.0f);
        p.setTriggerSettings (settings);
        p.setRateAndBufferSizeDetails (rate, 500);
        p.prepareToPlay (rate, 500);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, 500);
        juce::MidiBuffer midi;

        // 60000 samples are 2.5 quarter notes, so the ramp jumps back to its start twice within
        // the render, at 24000 and 48000.
        for (int start = 0; start < 60000; start += 500)
        {
            // The processor works in place, so the buffer holds the last output and must be filled
            // again before each block.
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, 500);
            // The position in quarter notes at the block's start: sample 24000 gives 24000 * 120 /
            // (60 * 48000) = 1.0.
            head.set (true, start * 120.0 / (60.0 * rate), 120.0);
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 500);
        }
        return out;
    };

    const auto plain = render (false);
    const auto ahead = render (true);

    // Leaves out the first 2000 samples, about 42 ms, where the two renders start up. This also
    // keeps i - lookAhead from going below 0.
    for (size_t i = 2000; i < ahead.size(); ++i)
        ASSERT_NEAR (ahead[i], plain[i - lookAhead], 1.0e-5f) << i;
}

// Counts the latency notifications as the settings change. The host must be told within the call
// that changes the latency, and not when the value stays the same.
TEST (TriggerSource, TheLatencyFollowsTheSettingsAndTheHostIsTold)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            latencyChanges += details.latencyChanged ? 1 : 0;
        }
        int latencyChanges = 0;
    } listener;

    SorvelAudioProcessor p;
    p.prepareToPlay (rate, 512);
    // Added after prepareToPlay(), so that whatever that call announces is not counted.
    p.addListener (&listener);

    const struct
    {
        TriggerSettings settings;
        int latency;
    } steps[] = {
        { triggeredBy (TriggerSettings::Source::audio, false), 0 },
        { triggeredBy (TriggerSettings::Source::audio, true), lookAhead },
        { triggeredBy (TriggerSettings::Source::both, true), lookAhead },
        { triggeredBy (TriggerSettings::Source::midi, true), 0 }, // no audio trigger, nothing to look ahead for
        { TriggerSettings {}, 0 },
    };

    int expectedChanges = 0, latency = 0;

    for (const auto& step : steps)
    {
        p.setTriggerSettings (step.settings);
        EXPECT_EQ (p.getLatencySamples(), step.latency);
        // The latencies 0, 240, 240, 0, 0 give running totals of 0, 1, 1, 2, 2: going from audio
        // to both keeps 240 and must not notify again.
        expectedChanges += step.latency != latency ? 1 : 0;
        latency = step.latency;
        EXPECT_EQ (listener.latencyChanges, expectedChanges);
    }

    p.setTriggerSettings (triggeredBy (TriggerSettings::Source::audio, true));
    // The look-ahead is a time and not a number of samples: 5 ms are 480 samples at 96 kHz, so
    // preparing at a new rate has to update the latency.
    p.prepareToPlay (96000.0, 512);
    EXPECT_EQ (p.getLatencySamples(), 480);
    p.removeListener (&listener);
}

TEST (TriggerState, ANewInstanceSavesWhatItAlwaysSavedAndOldStatesLoadWithMidi)
{
    SorvelAudioProcessor fresh;
    const auto freshState = saveState (fresh);
    const auto xml = xmlOf (freshState);
    ASSERT_NE (xml, nullptr);

    for (int k = 0; k < xml->getNumAttributes(); ++k)
        EXPECT_FALSE (xml->getAttributeName (k).startsWith ("trigger")) << xml->getAttributeName (k);

    // Set away and back: the defaults are not written.
    SorvelAudioProcessor p;
    p.setTriggerSettings (triggeredBy (TriggerSettings::Source::both, true, -30.0f));
    p.setTriggerSettings ({});
    // Comparing the states of two instances also requires that a saved state holds nothing
    // peculiar to one instance.
    EXPECT_EQ (saveState (p), freshState);

    // A state from before the trigger restores MIDI over settings of another kind.
    p.setTriggerSettings (triggeredBy (TriggerSettings::Source::audio, true, -40.0f));
    // Attributes that are absent must reset the settings to their defaults. If restoring skipped
    // them, the audio source and its 240 samples of latency would survive the load.
    restore (p, freshState);
    EXPECT_EQ (p.getTriggerSettings(), TriggerSettings {});
    EXPECT_EQ (p.getLatencySamples(), 0);
}

TEST (TriggerState, SettingsRoundTripOnlyThoseNotAtTheirDefaultsAreWrittenAndBadOnesAreTamed)
{
    // All four fields differ from their defaults here, so a field lost in saving or loading makes
    // the comparison fail.
    auto settings = triggeredBy (TriggerSettings::Source::both, true, -31.5f);
    settings.holdOffMs = 120.0f;
    SorvelAudioProcessor p;
    p.setTriggerSettings (settings);
    const auto state = saveState (p);

    SorvelAudioProcessor restored;
    restore (restored, state);
    EXPECT_EQ (restored.getTriggerSettings(), settings);

    auto onlySource = triggeredBy (TriggerSettings::Source::audio);
    p.setTriggerSettings (onlySource);
    const auto xml = xmlOf (saveState (p));
    EXPECT_EQ (xml->getStringAttribute ("triggerSource"), "audio");
    // The helper passes -24 dB explicitly, which is the default, so what counts is the value and
    // not whether it was set.
    EXPECT_FALSE (xml->hasAttribute ("triggerThreshold"));
    EXPECT_FALSE (xml->hasAttribute ("triggerHoldOff"));
    EXPECT_FALSE (xml->hasAttribute ("triggerLookAhead"));

    // Each field is judged by itself. An unknown source becomes MIDI while its valid threshold and
    // hold-off are kept. Finite numbers are limited: -75 becomes -60 dB, 5000 becomes 1000 ms and
    // -5 becomes 10 ms. Text, nan, inf and numbers too large for the type give the default instead
    // of the nearest limit.
    const struct
    {
        const char* source;
        const char* threshold;
        const char* holdOff;
        TriggerSettings expected;
    } cases[] = {
        { "sidechain", "-30", "80", [] { TriggerSettings s; s.thresholdDb = -30.0f; s.holdOffMs = 80.0f; return s; }() },
        { "audio", "nan", "inf", triggeredBy (TriggerSettings::Source::audio) },
        { "both", "-75", "5000", [] { auto s = triggeredBy (TriggerSettings::Source::both, false, -60.0f); s.holdOffMs = 1000.0f; return s; }() },
        { "both", "-1e99999", "1e99999", triggeredBy (TriggerSettings::Source::both) },
        { "audio", "loud", "-5", [] { auto s = triggeredBy (TriggerSettings::Source::audio); s.holdOffMs = 10.0f; return s; }() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.source);
        auto edited = *xmlOf (state);
        edited.setAttribute ("triggerSource", c.source);
        edited.setAttribute ("triggerThreshold", c.threshold);
        edited.setAttribute ("triggerHoldOff", c.holdOff);
        // The state was saved with the look-ahead on, and the expected settings have it off, so
        // the attribute must go for its default to apply.
        edited.removeAttribute ("triggerLookAhead");
        // The same instance takes every case, so values left over from the case before would show
        // as a mismatch.
        restore (restored, wrap (edited));
        EXPECT_EQ (restored.getTriggerSettings(), c.expected);
    }
}

TEST (TriggerState, APresetCarriesTheSettingsAndItsUndoTakesThemBack)
{
    SorvelAudioProcessor source;
    auto settings = triggeredBy (TriggerSettings::Source::audio, true, -36.0f);
    source.setTriggerSettings (settings);
    const auto preset = source.getStateForPreset ("Kick Pump");

    SorvelAudioProcessor p;
    ASSERT_TRUE (p.loadSound (preset.getData(), preset.getSize(), "Kick Pump").wasOk());
    EXPECT_EQ (p.getTriggerSettings(), settings);
    // Loading makes the preset the reference for later changes, so its own trigger settings must
    // not count as an edit.
    EXPECT_FALSE (p.isSoundChanged());

    p.setTriggerSettings (triggeredBy (TriggerSettings::Source::both, true, -36.0f));
    EXPECT_TRUE (p.isSoundChanged());

    // One undo goes back to before the preset was loaded, not to the preset's settings: the change
    // of source made after loading is no undo step of its own. A result of -1 would mean that
    // nothing was undone.
    ASSERT_NE (p.getShapeHistory().undo(), -1);
    EXPECT_EQ (p.getTriggerSettings(), TriggerSettings {});
    EXPECT_EQ (p.getLatencySamples(), 0);

    // A preset from before the trigger sets MIDI.
    SorvelAudioProcessor plain;
    const auto old = plain.getStateForPreset ("Old");
    // Sets something other than the default first, so that loading the old preset has settings to
    // replace.
    p.setTriggerSettings (settings);
    ASSERT_TRUE (p.loadSound (old.getData(), old.getSize(), "Old").wasOk());
    EXPECT_EQ (p.getTriggerSettings(), TriggerSettings {});
}
