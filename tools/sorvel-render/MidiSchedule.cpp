/*
 * Collects MIDI events at sample positions and deals them out in blocks. The add methods turn
 * times into samples and append in order of arrival; finish() must run after them and before
 * fillBlock(), whose binary search needs sorted events. finish() also has thinOut() reduce any
 * overfull sample to what one block can carry, because fillBlock() never splits the events of one
 * sample between blocks.
 */
#include "MidiSchedule.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "MidiFileReader.h"
#include "ToolError.h"

// Events placed before the first input sample are dropped here.
void MidiSchedule::add (juce::int64 sample, const juce::MidiMessage& message)
{
    if (sample >= 0)
        events.push_back ({ sample, message });
}

void MidiSchedule::addMidiFile (const juce::File& file, double bpm, double sampleRate)
{
    const auto path = file.getFullPathName();

    if (! file.exists())
        throw ToolError (ExitCode::inputUnreadable, "MIDI file not found: " + path);

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        throw ToolError (ExitCode::inputUnreadable, "cannot open the MIDI file " + path + ": "
                                                        + stream.getStatus().getErrorMessage());

    juce::MemoryBlock bytes;

    // Checked before reading, so that an oversized file is not loaded into memory first.
    if (stream.getTotalLength() > (juce::int64) MidiFileReader::maximumFileSize)
        throw ToolError (ExitCode::inputUnreadable, "the MIDI file " + path + " is larger than 200 MB");

    stream.readIntoMemoryBlock (bytes);
    const auto midi = MidiFileReader::read (bytes);

    if (! midi)
        throw ToolError (ExitCode::inputUnreadable, "not a standard MIDI file: " + path);

    // A second file would replace this tempo, while its events join those already held.
    firstFileTempo = midi->firstTempo;
    events.reserve (events.size() + midi->events.size());

    // Rounds to the nearest sample: an event at 0.5 seconds lands on sample 24000 at 48 kHz.
    for (const auto& event : midi->events)
        add (std::llround (midi->secondsAt (event.time, bpm) * sampleRate), event.message);
}

void MidiSchedule::addNoteOns (const std::vector<NoteTime>& times, double bpm, double sampleRate)
{
    for (const auto& time : times)
    {
        // Beat 2 at 120 bpm is 2 * 60 / 120 = 1 second.
        const auto seconds = time.inBeats ? time.value * 60.0 / bpm : time.value;
        add (std::llround (seconds * sampleRate), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    }
}

void MidiSchedule::finish()
{
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b) { return a.sample < b.sample; });

    // Gives the index just past the events that share a sample with `begin`, which must be a valid
    // index. It relies on the sort above.
    const auto runEnd = [this] (size_t begin)
    {
        auto end = begin + 1;
        while (end < events.size() && events[end].sample == events[begin].sample)
            ++end;
        return end;
    };

    bool crowdedAnywhere = false;

    // This pass only looks, so a schedule without an overfull sample returns below with nothing
    // copied.
    for (size_t begin = 0; begin < events.size() && ! crowdedAnywhere;)
    {
        const auto end = runEnd (begin);
        crowdedAnywhere = end - begin > (size_t) maxEventsPerBlock;
        begin = end;
    }

    if (! crowdedAnywhere)
        return;

    std::vector<Event> kept;
    kept.reserve (events.size());

    for (size_t begin = 0; begin < events.size();)
    {
        const auto end = runEnd (begin);

        if (end - begin > (size_t) maxEventsPerBlock)
            thinOut (kept, begin, end);
        else
            for (auto i = begin; i < end; ++i)
                kept.push_back (std::move (events[i]));

        begin = end;
    }

    events.swap (kept);
}

void MidiSchedule::thinOut (std::vector<Event>& kept, size_t begin, size_t end)
{
    // The bytes of the events kept so far at this sample; the views point
    // into `events`, which stays as it is until finish() is done.
    std::unordered_set<std::string_view> seen;
    int keptHere = 0;
    ++crowded.samples;

    for (auto i = begin; i < end; ++i)
    {
        const auto& message = events[i].message;
        const std::string_view bytes (reinterpret_cast<const char*> (message.getRawData()), (size_t) message.getRawDataSize());

        // Repeats are tested before the limit, so a repeat of an event that was itself left out
        // counts as merged. Of 3000 events with 2500 different ones, 500 are merged, 2048 kept and
        // 452 left out.
        if (! seen.insert (bytes).second)
            ++crowded.merged;
        else if (keptHere == maxEventsPerBlock)
            ++crowded.leftOut;
        else
        {
            // Copied rather than moved, because a move could take away the bytes that the views in
            // `seen` point to.
            kept.push_back (events[i]);
            ++keptHere;
        }
    }
}

int MidiSchedule::fillBlock (juce::MidiBuffer& block, juce::int64 start, int numSamples) const
{
    block.clear();

    auto it = std::lower_bound (events.begin(), events.end(), start,
                                [] (const Event& e, juce::int64 s) { return e.sample < s; });
    int count = 0;

    while (it != events.end() && it->sample < start + numSamples)
    {
        auto runEnd = it;
        while (runEnd != events.end() && runEnd->sample == it->sample)
            ++runEnd;

        const auto run = (int) (runEnd - it);

        // With 200 events at `start` and 100 at `start` + 64, the sum of 300 is over 256, so the
        // block ends after 64 samples and the next one opens with those 100. The first test lets
        // the events at `start` in whatever their number, so the length returned here is never 0
        // and the caller always moves on.
        if (it->sample > start && count + run > eventsPerBlock)
            return (int) (it->sample - start);

        for (; it != runEnd; ++it)
            block.addEvent (it->message, (int) (it->sample - start));

        count += run;
    }

    return numSamples;
}

// isNoteOn() is false for a note-on with velocity 0, so those are not counted.
int MidiSchedule::countNoteOnsFrom (juce::int64 length) const
{
    return (int) std::count_if (events.begin(), events.end(), [length] (const Event& e)
                                { return e.sample >= length && e.message.isNoteOn(); });
}
