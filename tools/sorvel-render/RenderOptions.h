#pragma once

#include <vector>

#include <juce_core/juce_core.h>

// A note-on time typed with --notes: seconds, or quarter notes ("b" suffix).
struct NoteTime
{
    double value = 0.0;
    bool inBeats = false;
};

// One --set ID=VALUE, kept as typed.
struct ParameterSetting
{
    juce::String id;
    juce::String text;
};

// The host transport reported to the plug-in for the first sample of the
// input; while playing it advances with the audio at the given tempo. With a
// PPQ resolution the position is reported rounded to that many ticks per
// quarter note, as hosts that count in ticks report it.
struct TransportSettings
{
    double bpm = 120.0;
    double startPpq = 0.0;
    bool playing = true;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    int ppqResolution = 0; // > 0: positions reported rounded to 1/N quarter note
};

// Everything the command line asks for.
struct RenderOptions
{
    enum class Mode
    {
        render,
        demo,
        listParameters,
        listPresets,
        savePreset,
        help,
        version
    };

    Mode mode = Mode::render;
    juce::File input, output;
    juce::File demoFolder;
    juce::File plugin; // empty: the Sorvel build this tool was made with
    juce::String pluginName;
    TransportSettings transport;
    juce::File midiFile;
    std::vector<NoteTime> notes;
    std::vector<ParameterSetting> settings;
    juce::File stateIn, stateOut;
    juce::String preset;       // --preset: a preset's name or file, loaded after --state
    juce::File presetOut;      // --save-preset
    juce::File presetsFolder;  // --presets-folder: the user presets (empty: the user's own)
    int demoBars = 2;
    int blockSize = 512;
    bool quiet = false;
};

// Reads the arguments (without the program name). Throws ToolError with
// ExitCode::usage when they cannot be read.
RenderOptions parseCommandLine (const juce::StringArray& args);

// Reads a --notes list such as "0, 1.5, 4b": plain numbers and an "s" suffix
// are seconds, a "b" suffix quarter notes. Throws ToolError (usage).
std::vector<NoteTime> parseNoteList (const juce::String& text);

juce::String usageText();
