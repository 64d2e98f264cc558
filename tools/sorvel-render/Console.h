#pragma once

#include <juce_core/juce_core.h>

// Messages on stderr. Warnings (something in the result a user should
// know about) are printed unless --quiet; information only on a terminal.
namespace Console
{
void setQuiet (bool quiet);
void error (const juce::String& message);
void warning (const juce::String& message);
void info (const juce::String& message);
} // namespace Console
