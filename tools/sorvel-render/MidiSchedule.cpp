#include "MidiSchedule.h"

#include <algorithm>
#include <cmath>

#include "ToolError.h"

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

    juce::MidiFile midi;

    if (! midi.readFrom (stream, true))
        throw ToolError (ExitCode::inputUnreadable, "not a standard MIDI file: " + path);

    juce::MidiMessageSequence tempoEvents;
    midi.findAllTempoEvents (tempoEvents);

    if (tempoEvents.getNumEvents() > 0)
        firstFileTempo = 60.0 / tempoEvents.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();

    const auto timeFormat = midi.getTimeFormat();
    const bool ticksPerQuarter = timeFormat > 0;

    if (! ticksPerQuarter)
        midi.convertTimestampTicksToSeconds();

    for (int track = 0; track < midi.getNumTracks(); ++track)
    {
        for (const auto* holder : *midi.getTrack (track))
        {
            const auto& message = holder->message;

            if (message.isMetaEvent() || message.isSysEx())
                continue;

            const auto seconds = ticksPerQuarter ? message.getTimeStamp() / timeFormat * 60.0 / bpm
                                                 : message.getTimeStamp();
            add (std::llround (seconds * sampleRate), message);
        }
    }
}

void MidiSchedule::addNoteOns (const std::vector<NoteTime>& times, double bpm, double sampleRate)
{
    for (const auto& time : times)
    {
        const auto seconds = time.inBeats ? time.value * 60.0 / bpm : time.value;
        add (std::llround (seconds * sampleRate), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    }
}

void MidiSchedule::sort()
{
    std::stable_sort (events.begin(), events.end(),
                      [] (const Event& a, const Event& b) { return a.sample < b.sample; });
}

void MidiSchedule::fillBlock (juce::MidiBuffer& block, juce::int64 start, int numSamples) const
{
    block.clear();

    auto it = std::lower_bound (events.begin(), events.end(), start,
                                [] (const Event& e, juce::int64 s) { return e.sample < s; });

    for (; it != events.end() && it->sample < start + numSamples; ++it)
        block.addEvent (it->message, (int) (it->sample - start));
}

int MidiSchedule::countNoteOnsFrom (juce::int64 length) const
{
    return (int) std::count_if (events.begin(), events.end(), [length] (const Event& e)
                                { return e.sample >= length && e.message.isNoteOn(); });
}
