#pragma once

#include <stdexcept>

#include <juce_core/juce_core.h>

// Exit status of sorvel-render: one value per kind of failure, as listed by
// --help, so that scripts can tell them apart.
enum class ExitCode : int
{
    ok = 0,
    renderFailed = 1,    // processing or writing failed part-way
    usage = 2,           // the command line cannot be read
    inputUnreadable = 3, // an input file (audio, MIDI, state) is missing, unreadable or damaged
    pluginNotLoaded = 4, // the VST3 module does not load or has no usable effect
    badParameter = 5,    // unknown parameter ID or preset name, or a value it cannot read or out of range
    outputRefused = 6    // the output path cannot be used (an input file, a missing folder, a format it does not write...)
};

// A failure that ends the run with a message and an exit status.
class ToolError : public std::runtime_error
{
public:
    ToolError (ExitCode exitCode, const juce::String& message)
        : std::runtime_error (message.toStdString()), code (exitCode)
    {
    }

    ExitCode code;
};
