#pragma once

#include <juce_core/juce_core.h>

#include "TestPaths.h"

// Runs the built sorvel-render with the given arguments and collects what it
// printed and its exit code (-1 if it could not be started).
namespace sorvel::test
{
struct ToolResult
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

inline ToolResult runRenderTool (const juce::StringArray& args)
{
    juce::StringArray command { juce::File (renderTool()).getFullPathName() };
    command.addArray (args);

    juce::ChildProcess process;
    ToolResult result;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    result.exitCode = (int) process.getExitCode();
    return result;
}
} // namespace sorvel::test
