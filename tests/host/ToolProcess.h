#pragma once

#include <juce_core/juce_core.h>

// Runs a program and collects what it printed (stdout and stderr together)
// and how it ended. Unlike the framework's ChildProcess, which reports a
// program killed by a signal, or one still running, as exit code 0, this
// tells those apart: a crash can never pass for success.
namespace sorvel::test
{
struct ToolResult
{
    int exitCode = -1;  // the program's exit status; 128 + N if signal N ended it; -1 if it never started
    int signal = 0;     // the signal that ended it, or 0
    bool finished = false; // false if it did not start or was killed at the time limit
    double seconds = 0.0;
    juce::String output;

    // How it ended, for failure messages.
    juce::String describe() const;
};

ToolResult runProgram (const juce::StringArray& command, double limitSeconds = 120.0);
} // namespace sorvel::test
