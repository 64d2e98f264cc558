#pragma once

#include <juce_core/juce_core.h>

// A one-line progress bar on stderr, drawn only when stderr is a terminal
// and only once the job has taken long enough to be worth watching.
class ProgressBar
{
public:
    ProgressBar (const juce::String& label, bool allowed);
    ~ProgressBar();

    void update (double fraction);
    void finish();

    static bool stderrIsTerminal();

private:
    void draw (double fraction);

    juce::String label;
    bool enabled;
    bool drawn = false;
    juce::uint32 startTime, lastDraw = 0;
};
