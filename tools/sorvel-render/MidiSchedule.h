#pragma once

#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "RenderOptions.h"

// The MIDI events of a render, each at a sample position counted from the
// first sample of the input, handed out block by block.
class MidiSchedule
{
public:
    // Reads a standard MIDI file. With a ticks-per-quarter-note time base,
    // beat 0 of the file is the first sample and events are placed by beat at
    // `bpm` (the file's own tempo changes are not used: the render tempo is
    // the one the plug-in is told); SMPTE-timed files are placed by time.
    // Channel events are kept, meta and system-exclusive events dropped.
    // Throws ToolError (inputUnreadable).
    void addMidiFile (const juce::File& file, double bpm, double sampleRate);

    // Note-ons (note 60, velocity 100, channel 1) at the given times.
    void addNoteOns (const std::vector<NoteTime>& times, double bpm, double sampleRate);

    // Orders the events by time, keeping the order of events at one sample.
    void sort();

    // Copies the events in [start, start + numSamples) into `block`, with
    // positions relative to `start`.
    void fillBlock (juce::MidiBuffer& block, juce::int64 start, int numSamples) const;

    // Note-ons at or after `length` samples, which the render never reaches.
    int countNoteOnsFrom (juce::int64 length) const;

    // The tempo of the MIDI file's first tempo event, or 0 without one.
    double fileTempo() const noexcept { return firstFileTempo; }

    bool isEmpty() const noexcept { return events.empty(); }

private:
    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    void add (juce::int64 sample, const juce::MidiMessage& message);

    std::vector<Event> events;
    double firstFileTempo = 0.0;
};
