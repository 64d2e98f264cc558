/*
 * Redraws one stderr line in place while a job calls `update`, and ends that line once. `drawn`
 * links the methods: `draw` sets it, and `finish`, or the destructor when a job stops early,
 * writes the newline only if it is set.
 */
#include "ProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace
{
constexpr juce::uint32 quietMs = 300;  // jobs shorter than this show no bar
constexpr juce::uint32 redrawMs = 100;
constexpr int barWidth = 32;
} // namespace

bool ProgressBar::stderrIsTerminal()
{
    return ::isatty (STDERR_FILENO) == 1;
}

ProgressBar::ProgressBar (const juce::String& text, bool allowed)
    : label (text), enabled (allowed && stderrIsTerminal()), startTime (juce::Time::getMillisecondCounter())
{
}

ProgressBar::~ProgressBar()
{
    if (drawn)
    {
        std::fputs ("\n", stderr);
        std::fflush (stderr);
    }
}

void ProgressBar::update (double fraction)
{
    if (! enabled)
        return;

    const auto now = juce::Time::getMillisecondCounter();

    // The unsigned differences stay right when the millisecond counter wraps round to zero.
    if (now - startTime < quietMs || (drawn && now - lastDraw < redrawMs))
        return;

    lastDraw = now;
    draw (fraction);
}

void ProgressBar::finish()
{
    if (drawn)
    {
        // Called directly, past the redraw interval, so that the full bar is shown.
        draw (1.0);
        std::fputs ("\n", stderr);
        std::fflush (stderr);
        // Keeps the destructor from adding a second newline.
        drawn = false;
    }
}

void ProgressBar::draw (double fraction)
{
    fraction = juce::jlimit (0.0, 1.0, fraction);
    const auto filled = juce::roundToInt (fraction * barWidth);
    const auto elapsed = (juce::Time::getMillisecondCounter() - startTime) / 1000.0;

    juce::String line;
    line << "\r" << label << " [" << juce::String::repeatedString ("#", filled)
         << juce::String::repeatedString ("-", barWidth - filled) << "] " << juce::String (juce::roundToInt (fraction * 100)).paddedLeft (' ', 3)
         << " %  " << juce::String (elapsed, 1) << " s";

    // The estimate assumes a steady pace: 10 s at 0.25 gives 10 * 0.75 / 0.25 = 30 s left. The
    // lower bound avoids a division by zero and wild early guesses.
    if (fraction > 0.02 && fraction < 1.0)
        line << ", about " << juce::roundToInt (elapsed * (1.0 - fraction) / fraction) << " s left ";

    line << "\x1b[K"; // clear what an earlier, longer line left
    std::fputs (line.toRawUTF8(), stderr);
    std::fflush (stderr);
    drawn = true;
}
