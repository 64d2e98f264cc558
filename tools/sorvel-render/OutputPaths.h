#pragma once

#include <initializer_list>

#include <juce_core/juce_core.h>

namespace OutputPaths
{
// True when both name one file: the same path in other spellings, through
// symbolic links, or hard links to one file.
bool sameFile (const juce::File& a, const juce::File& b);

// Throws ToolError (outputRefused) when `output` is one of `inputs`
// (empty entries are skipped); `what` names the output in the message.
void refuseInputs (const juce::File& output, const juce::String& what, std::initializer_list<juce::File> inputs);
} // namespace OutputPaths
