#pragma once

#include <optional>
#include <vector>

#include <juce_core/juce_core.h>

#include "EnvelopeShape.h"
#include "TriggerSettings.h"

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

// One --shape LANE=TEXT, read: the lane (0 volume, 1 low pass, 2 high pass)
// and its shape.
struct ShapeSetting
{
    int lane = 0;
    EnvelopeShape shape;
};

// The audio trigger's settings given on the command line (--trigger,
// --threshold, --hold-off, --lookahead); those not given keep what the
// state or preset has.
struct TriggerOptions
{
    std::optional<TriggerSettings::Source> source;
    std::optional<float> thresholdDb;
    std::optional<float> holdOffMs;
    std::optional<bool> lookAhead;

    bool any() const { return source || thresholdDb || holdOffMs || lookAhead; }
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
    // --list-params --all: also the parameters hosts do not automate (the
    // framework's MIDI controller stand-ins).
    bool allParameters = false;
    juce::File input, output;
    juce::File demoFolder;
    juce::File plugin; // empty: the Sorvel build this tool was made with
    juce::String pluginName;
    TransportSettings transport;
    juce::File midiFile;
    std::vector<NoteTime> notes;
    std::vector<ParameterSetting> settings;
    std::vector<ShapeSetting> shapes;
    TriggerOptions trigger;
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

// Reads a --shape value such as "lowpass=0,0,0,3;1000000,1000000,0": a lane
// (volume, lowpass or highpass), "=", and a shape in the text form, kinds
// included. Throws ToolError (usage).
ShapeSetting parseShapeSetting (const juce::String& text);

juce::String usageText();
