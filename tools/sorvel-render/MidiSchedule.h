#pragma once

#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

#include "RenderOptions.h"

// The MIDI events of a render, each at a sample position counted from the
// first sample of the input, handed out block by block. Every step is linear
// in the number of events (but for the sort), however many share a sample.
class MidiSchedule
{
public:
    // The most events one block can carry: the framework's VST3 host passes
    // a plug-in no more than 2048 a block (the limit Steinberg's host checker
    // sets) and drops the rest without a word.
    static constexpr int maxEventsPerBlock = 2048;

    // A block is cut short before a sample whose events would take it past
    // this many. The framework's MIDI buffer finds each new event's place by
    // a scan from its start, in the host and again in the plug-in, so a
    // block's cost grows with the square of its events: a few hundred keep
    // it small next to the audio.
    static constexpr int eventsPerBlock = 256;

    // Reads a standard MIDI file. With a ticks-per-quarter-note time base,
    // beat 0 of the file is the first sample and events are placed by beat at
    // `bpm` (the file's own tempo changes are not used: the render tempo is
    // the one the plug-in is told); SMPTE-timed files are placed by time.
    // Channel events are kept as the file has them (no note-offs are made
    // up; see MidiFileReader), meta and system events dropped.
    // Throws ToolError (inputUnreadable).
    void addMidiFile (const juce::File& file, double bpm, double sampleRate);

    // Note-ons (note 60, velocity 100, channel 1) at the given times.
    void addNoteOns (const std::vector<NoteTime>& times, double bpm, double sampleRate);

    // Orders the events by time, keeping the order of events at one sample.
    // Where one sample holds more events than a block can carry, repeats of
    // an event there (the same bytes) are merged into the first of them,
    // and the events still over the limit are left out.
    void finish();

    // Copies the events of the block that starts at `start` into `block`,
    // with positions relative to `start`, and returns the block's length:
    // `numSamples`, or fewer where the events of a later sample would take
    // the block past eventsPerBlock. The first sample's events always go in.
    int fillBlock (juce::MidiBuffer& block, juce::int64 start, int numSamples) const;

    // Note-ons at or after `length` samples, which the render never reaches.
    int countNoteOnsFrom (juce::int64 length) const;

    // What finish() merged and left out, and at how many samples.
    struct Crowding
    {
        int samples = 0;    // samples that held more than a block can carry
        int merged = 0;     // repeats merged into their first
        int leftOut = 0;    // events left out after the first maxEventsPerBlock
    };

    Crowding crowding() const noexcept { return crowded; }

    // The tempo of the MIDI file's first tempo event, or 0 without one.
    double fileTempo() const noexcept { return firstFileTempo; }

    int size() const noexcept { return (int) events.size(); }
    bool isEmpty() const noexcept { return events.empty(); }

private:
    struct Event
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    void add (juce::int64 sample, const juce::MidiMessage& message);
    void thinOut (std::vector<Event>& kept, size_t begin, size_t end);

    std::vector<Event> events;
    Crowding crowded;
    double firstFileTempo = 0.0;
};
