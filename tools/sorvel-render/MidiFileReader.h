#pragma once

#include <optional>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

// Reads a standard MIDI file (types 0, 1 and 2, also inside a RIFF RMID
// file) in one pass over its bytes, in time linear in its events however
// many share a tick. It takes the files the framework's reader takes (a
// header longer than six bytes it skips, as the file format says), and at
// one tick of a track it puts the note-offs before the note-ons, the rest
// keeping the file's order. Unlike the framework's reader, it makes up no
// note-offs and does not scan a tick's events once for every note-on there,
// which makes a file of many notes at one tick take minutes.
namespace MidiFileReader
{
struct Event
{
    double time;             // in ticks of the file's time format
    juce::MidiMessage message;
};

struct Contents
{
    // > 0: ticks per quarter note; < 0: SMPTE frames per second (negated, in
    // the high byte) and ticks per frame (in the low byte).
    short timeFormat = 0;

    // The channel events of every track, in time order within each track,
    // one track after another (meta and system-exclusive events left out).
    std::vector<Event> events;

    // The tempo of the earliest tempo event, in quarter notes a minute; 0
    // when the file has none.
    double firstTempo = 0.0;

    // Ticks as seconds: by `bpm` for ticks per quarter note, by the frame
    // rate for SMPTE time.
    double secondsAt (double ticks, double bpm) const noexcept;
};

// The files the framework's reader takes, up to its 200 MB; nothing for
// anything else.
std::optional<Contents> read (const juce::MemoryBlock& file);

constexpr size_t maximumFileSize = 200 * 1024 * 1024;
} // namespace MidiFileReader
