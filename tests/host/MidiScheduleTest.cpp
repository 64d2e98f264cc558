// sorvel-render's MIDI schedule: every event reaches the plug-in at its
// sample, in blocks that carry no more than the host passes on, however many
// events crowd one position.
#include <gtest/gtest.h>

#include "MidiSchedule.h"
#include "TestPaths.h"
#include "ToolError.h"

#include <functional>
#include <utility>
#include <vector>

namespace
{
// 120 bpm at 48 kHz and 960 ticks a quarter note: 25 samples a tick.
constexpr double bpm = 120.0;
constexpr double sampleRate = 48000.0;
// Derived from the two values above: a quarter note lasts 0.5 s, or 24000 samples, and 24000 / 960
// = 25. Changing the tempo or the rate means changing this too.
constexpr int samplesPerTick = 25;

// An event at an absolute sample position, used both for what goes into a file and for what comes
// out of the schedule.
struct Placed
{
    juce::int64 sample;
    juce::MidiMessage message;
};

// Writes the events as a one-track file with no tempo event. Positions must be multiples of 25:
// the division to ticks is an integer one, so sample 300 becomes tick 12, but 310 would become
// tick 12 as well and be expected at the wrong sample.
juce::File writeMidiFile (const juce::String& name, const std::vector<Placed>& events)
{
    juce::MidiMessageSequence track;

    for (const auto& event : events)
        track.addEvent (event.message, (double) (event.sample / samplesPerTick));

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);

    const auto file = juce::File (sorvel::test::outputFolder()).getChildFile ("midi-schedule").getChildFile (name + ".mid");
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file writes after its old content, so a file left by an
    // earlier run has to go first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    EXPECT_TRUE (midi.writeTo (stream));
    return file;
}

// MidiMessage has no equality operator, and its timestamp would differ between a message built
// here and one taken from a block, so the tests compare the raw bytes.
std::vector<juce::uint8> bytesOf (const juce::MidiMessage& message)
{
    return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
}
} // namespace

TEST (MidiSchedule, EveryEventReachesItsSampleInBlocksAHostPassesOn)
{
    // `file` is what gets written, `expected` what should come out, in order: 1 + 1 + 400 + 2048
    // events.
    std::vector<Placed> file, expected;

    // Thousands of one note-on at the first sample: one of them is enough.
    for (int i = 0; i < 3000; ++i)
        file.push_back ({ 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    expected.push_back (file.front());

    // A note-on in the same block, which a host that stops at 2048 events
    // a block would drop.
    file.push_back ({ 300, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100) });
    expected.push_back (file.back());

    // 400 note-ons within one block's length, 20 to a sample.
    for (int tick = 800; tick < 820; ++tick)
        for (int note = 40; note < 60; ++note)
        {
            // Ticks 800 to 819 are samples 20000 to 20475. If the blocks before were all full, one
            // would start at 19968 (39 * 512) and hold all 400 unless it is cut short.
            file.push_back ({ tick * samplesPerTick, juce::MidiMessage::noteOn (2, note, (juce::uint8) 90) });
            expected.push_back (file.back());
        }

    // More different events at one sample than a block can carry: the first
    // 2048 of them go.
    for (int channel = 1; channel <= 16; ++channel)
        for (int note = 0; note < 128; ++note)
        {
            file.push_back ({ 2000 * samplesPerTick, juce::MidiMessage::noteOn (channel, note, (juce::uint8) 64) });
            expected.push_back (file.back());
        }

    // The 16 * 128 note-ons above already make 2048, so these 52, written after them at the same
    // tick, are the ones left out and are not added to `expected`.
    for (int controller = 0; controller < 52; ++controller)
        file.push_back ({ 2000 * samplesPerTick, juce::MidiMessage::controllerEvent (1, controller, 1) });

    MidiSchedule schedule;
    schedule.addMidiFile (writeMidiFile ("crowded", file), bpm, sampleRate);
    schedule.finish();

    const auto crowding = schedule.crowding();
    // The two samples are 0, where 3000 equal events become one (2999 merged), and 50000, where
    // 2100 different ones meet a limit of 2048 (52 left out). The 400 note-ons, at 20 a sample,
    // count as neither.
    EXPECT_EQ (crowding.samples, 2);
    EXPECT_EQ (crowding.merged, 2999);
    EXPECT_EQ (crowding.leftOut, 52);

    // Block by block as the renderer asks, with blocks of up to 512 samples.
    std::vector<Placed> delivered;
    // Reused for every block, so the comparison at the end also shows that fillBlock replaces the
    // previous block's events instead of adding to them.
    juce::MidiBuffer block;
    const juce::int64 total = 60000;
    int shortBlocks = 0;

    for (juce::int64 position = 0; position < total;)
    {
        const auto asked = (int) juce::jmin<juce::int64> (512, total - position);
        const auto n = schedule.fillBlock (block, position, asked);
        // The position moves on by `n`, not by the length asked for, so a result of 0 would keep
        // this loop running for ever.
        ASSERT_GE (n, 1);
        ASSERT_LE (n, asked);
        shortBlocks += n < asked ? 1 : 0;

        int atFirstSample = 0;

        for (const auto event : block)
        {
            ASSERT_GE (event.samplePosition, 0);
            ASSERT_LT (event.samplePosition, n);
            atFirstSample += event.samplePosition == 0 ? 1 : 0;
            delivered.push_back ({ position + event.samplePosition, event.getMessage() });
        }

        EXPECT_LE (block.getNumEvents(), MidiSchedule::maxEventsPerBlock) << "at " << position;
        // A block can be shortened to one sample but no further, so only events at its first
        // sample may take it over eventsPerBlock. The 2048 at sample 50000 therefore have to start
        // a block of their own.
        EXPECT_LE (block.getNumEvents(), juce::jmax (MidiSchedule::eventsPerBlock, atFirstSample)) << "at " << position;
        position += n;
    }

    EXPECT_GE (shortBlocks, 2) << "the 400 note-ons in one block's length are split";

    // Stops the test on a different count, since the loop below indexes `delivered` by the size of
    // `expected`.
    ASSERT_EQ (delivered.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (delivered[i].sample, expected[i].sample) << "event " << i;
        EXPECT_EQ (bytesOf (delivered[i].message), bytesOf (expected[i].message)) << "event " << i;
    }
}

// Note 60 is struck twice with no note-off between, a case where JUCE's matching of note-ons to
// note-offs inserts one. The size check below would then find more than five events.
TEST (MidiSchedule, KeepsTheFilesEventsWithoutMakingUpNoteOffs)
{
    // Note-ons left hanging and a note-on with velocity 0 (a note-off): the
    // plug-in gets these five events and no others.
    const std::vector<Placed> file { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                     { 250, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) },
                                     { 250, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100) },
                                     { 500, juce::MidiMessage (0x90, 64, 0) },
                                     { 750, juce::MidiMessage::controllerEvent (3, 7, 99) } };

    MidiSchedule schedule;
    schedule.addMidiFile (writeMidiFile ("hanging", file), bpm, sampleRate);
    schedule.finish();
    ASSERT_EQ (schedule.size(), (int) file.size());

    juce::MidiBuffer block;
    // Five events are too few to shorten the block, so one call covers the whole file, and
    // positions in the block equal positions in the file.
    ASSERT_EQ (schedule.fillBlock (block, 0, 1000), 1000);
    size_t i = 0;

    for (const auto event : block)
    {
        ASSERT_LT (i, file.size());
        EXPECT_EQ (event.samplePosition, file[i].sample);
        EXPECT_EQ (bytesOf (event.getMessage()), bytesOf (file[i].message));
        ++i;
    }

    // The check inside the loop catches an event too many, this one an event too few.
    EXPECT_EQ (i, file.size());
    EXPECT_EQ (schedule.crowding().samples, 0);
}

TEST (MidiSchedule, ReadsTriggersOfNoLengthAtOneTickWithTheirNoteOffsFirst)
{
    // Each note-on with its note-off at the same tick, thousands of them: at
    // one tick note-offs go first, so the note sounds on; the repeats merge.
    std::vector<Placed> file;

    for (int i = 0; i < 20000; ++i)
    {
        file.push_back ({ 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
        file.push_back ({ 0, juce::MidiMessage::noteOff (1, 60) });
    }

    file.push_back ({ 100, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) });
    file.push_back ({ 100, juce::MidiMessage::noteOff (1, 62) });

    MidiSchedule schedule;
    schedule.addMidiFile (writeMidiFile ("triggers", file), bpm, sampleRate);
    schedule.finish();
    // Sample 0 has 40000 events but only two different ones, so 39998 merge. The pair at sample
    // 100 has nothing to merge with.
    EXPECT_EQ (schedule.crowding().merged, 39998);

    juce::MidiBuffer block;
    ASSERT_EQ (schedule.fillBlock (block, 0, 512), 512);
    std::vector<std::pair<int, std::vector<juce::uint8>>> delivered;

    for (const auto event : block)
        delivered.push_back ({ event.samplePosition, bytesOf (event.getMessage()) });

    const std::vector<std::pair<int, std::vector<juce::uint8>>> expected {
        { 0, bytesOf (juce::MidiMessage::noteOff (1, 60)) },
        { 0, bytesOf (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)) },
        { 100, bytesOf (juce::MidiMessage::noteOff (1, 62)) },
        { 100, bytesOf (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100)) }
    };
    EXPECT_EQ (delivered, expected);
}

TEST (MidiSchedule, RefusesWhatIsNoStandardMidiFile)
{
    const auto folder = juce::File (sorvel::test::outputFolder()).getChildFile ("midi-schedule");
    folder.createDirectory();
    const auto good = writeMidiFile ("good", { { 0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) } });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));

    // Each damage is done to a fresh copy of the good file's bytes, so every case has exactly one
    // fault.
    const auto damaged = [&] (const char* name, std::function<void (juce::MemoryBlock&)> damage)
    {
        auto copy = bytes;
        damage (copy);
        const auto file = folder.getChildFile (juce::String (name) + ".mid");
        EXPECT_TRUE (file.replaceWithData (copy.getData(), copy.getSize()));
        return file;
    };

    // The header chunk is 14 bytes long, so 10 bytes cut it off. Byte 9 is the low byte of the
    // big-endian format number, for which the standard defines 0 to 2. Dropping the last two bytes
    // leaves the track chunk shorter than its stated length.
    for (const auto& file : { damaged ("no-header", [] (auto& b) { b[0] = 'X'; }),
                              damaged ("cut-in-the-header", [] (auto& b) { b.setSize (10); }),
                              damaged ("type-3", [] (auto& b) { b[9] = 3; }),
                              damaged ("track-past-the-end", [] (auto& b) { b.setSize (b.getSize() - 2); }),
                              damaged ("bytes-after-the-tracks", [] (auto& b) { b.append ("xx", 2); }) })
    {
        MidiSchedule schedule;
        try
        {
            schedule.addMidiFile (file, bpm, sampleRate);
            // Reached only if addMidiFile returns without throwing.
            ADD_FAILURE() << file.getFileName() << " was read";
        }
        catch (const ToolError& error)
        {
            EXPECT_EQ (error.code, ExitCode::inputUnreadable) << file.getFileName();
            EXPECT_TRUE (juce::String (error.what()).contains ("not a standard MIDI file")) << error.what();
        }
    }

    // The undamaged file is accepted, so the refusals above come from the damage and not from the
    // way the file was written.
    MidiSchedule schedule;
    schedule.addMidiFile (good, bpm, sampleRate);
    EXPECT_EQ (schedule.size(), 1);
}

TEST (MidiSchedule, PlacesSmpteTimedFilesByTimeAndReportsTheFirstTempo)
{
    // 25 frames a second of 40 ticks: 1000 ticks a second, whatever the tempo.
    juce::MidiMessageSequence first, second;
    // The tempo events are in microseconds a quarter note: 60000000 / 600000 = 100 bpm. The
    // earlier one is in the second track, so taking the first in track order would report 120.
    first.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 100.0); // 120 bpm, later
    first.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 500.0);
    second.addEvent (juce::MidiMessage::tempoMetaEvent (600000), 0.0); // 100 bpm, first
    second.addEvent (juce::MidiMessage::noteOn (2, 61, (juce::uint8) 100), 250.0);

    juce::MidiFile midi;
    midi.setSmpteTimeFormat (25, 40);
    midi.addTrack (first);
    midi.addTrack (second);
    const auto file = juce::File (sorvel::test::outputFolder()).getChildFile ("midi-schedule/smpte.mid");
    file.deleteFile();
    {
        // The inner scope closes the stream, which writes out its buffer before the schedule reads
        // the file.
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (midi.writeTo (stream));
    }

    MidiSchedule schedule;
    schedule.addMidiFile (file, bpm, sampleRate);
    schedule.finish();
    EXPECT_NEAR (schedule.fileTempo(), 100.0, 1.0e-9);

    juce::MidiBuffer block;
    std::vector<int> positions;

    for (juce::int64 position = 0; position < 48000;)
    {
        const auto n = schedule.fillBlock (block, position, 512);

        for (const auto event : block)
            positions.push_back ((int) position + event.samplePosition);

        position += n;
    }

    // A tick is 48 samples here, so ticks 250 and 500 land on 12000 and 24000. The second track's
    // note comes first, as the tracks are merged by time.
    EXPECT_EQ (positions, (std::vector<int> { 12000, 24000 }));
}
