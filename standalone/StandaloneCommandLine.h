#pragma once

#include <juce_core/juce_core.h>

// What the Standalone application's command line asks for. Its options are
// --help and --version; an argument that is not an option (a file that a
// desktop launcher hands on, say) does not stop the window from opening,
// which has no use for it. An option it does not know is a usage error.
struct StandaloneCommandLine
{
    enum class Action
    {
        openWindow,
        printHelp,
        printVersion,
        usageError
    };

    Action action = Action::openWindow;
    juce::String error; // what is wrong, for a usage error

    static StandaloneCommandLine read (const juce::StringArray& arguments);

    // The text --help prints, naming the file the settings are kept in.
    static juce::String usageText (const juce::File& settingsFile);

    // The exit status of a usage error.
    static constexpr int usageStatus = 2;
};
