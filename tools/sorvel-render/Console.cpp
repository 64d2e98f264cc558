/*
 * Writes prefixed lines to stderr, flushing each one; errors ignore the quiet flag, while warnings
 * and information check it before printing.
 */
#include "Console.h"

#include <cstdio>

#include "ProgressBar.h"

namespace Console
{
namespace
{
// Starts false, so a warning sent before setQuiet is called still gets printed.
bool quietMode = false;

void print (const juce::String& line)
{
    std::fputs ((line + "\n").toRawUTF8(), stderr);
    std::fflush (stderr);
}
} // namespace

void setQuiet (bool quiet) { quietMode = quiet; }

void error (const juce::String& message) { print ("sorvel-render: error: " + message); }

void warning (const juce::String& message)
{
    if (! quietMode)
        print ("sorvel-render: warning: " + message);
}

void info (const juce::String& message)
{
    if (! quietMode && ProgressBar::stderrIsTerminal())
        print ("sorvel-render: " + message);
}
} // namespace Console
