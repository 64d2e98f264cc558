#pragma once

#include "TestPaths.h"
#include "ToolProcess.h"

// Runs the built sorvel-render with the given arguments and collects what it
// printed and how it ended.
namespace sorvel::test
{
inline ToolResult runRenderTool (const juce::StringArray& args, double limitSeconds = 120.0)
{
    juce::StringArray command { juce::File (renderTool()).getFullPathName() };
    command.addArray (args);
    return runProgram (command, limitSeconds);
}
} // namespace sorvel::test
