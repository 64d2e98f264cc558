/*
 * Turns the program's arguments into one action for the caller to carry out, and builds the help
 * text; it prints nothing itself. The scan runs from left to right and starts from opening the
 * window. Help or version lets it go on, while an error ends it at once.
 */
#include "StandaloneCommandLine.h"

StandaloneCommandLine StandaloneCommandLine::read (const juce::StringArray& arguments)
{
    StandaloneCommandLine result;

    // Replaces an action that an earlier option chose: "--help --foo" is a usage error, not help.
    auto fail = [&result] (const juce::String& message)
    {
        result.action = Action::usageError;
        result.error = message;
        return result;
    };

    for (const auto& argument : arguments)
    {
        if (argument == "--")
            break; // what follows is not an option, whatever it looks like

        // Not an option: a file name, or "-" for the standard input.
        if (! argument.startsWithChar ('-') || argument == "-")
            continue;

       #if JUCE_MAC
        // Older macOS hands an application started from the Finder its
        // process serial number as "-psn_...".
        if (argument.startsWith ("-psn_"))
            continue;
       #endif

        // Without a "=" this is the whole argument, so a name that differs from the argument had a
        // value: "--help=1" and "--help=" are both refused.
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);

        if (name == "-h" || name == "--help" || name == "-V" || name == "--version")
        {
            if (name != argument)
                return fail (name + " takes no value");

            // The last one wins: "-h -V" prints the version.
            result.action = (name == "-h" || name == "--help") ? Action::printHelp : Action::printVersion;
            continue;
        }

        return fail ("unknown option " + argument);
    }

    return result;
}

juce::String StandaloneCommandLine::usageText (const juce::File& settingsFile)
{
    // SETTINGS stands for the path; the replacement takes every occurrence in capitals.
    return juce::String (R"(sorvel: Sorvel as a program of its own, between the sound card's input and output.

usage:
  sorvel                 open Sorvel's window and play the audio input through it
  sorvel -h, --help      print this help and exit
  sorvel -V, --version   print the version and exit

The Options button in the window's title bar chooses the audio and MIDI devices, keeps
the sound in a file and loads it again, and starts afresh. The devices and the sound are
kept for the next start in
  SETTINGS
With no host to follow, the envelopes loop at 120 bpm from the start and restart at every
MIDI note-on. An argument that is not an option (a file that a desktop launcher hands on)
is ignored.

exit status:
  0 done   2 bad command line
)").replace ("SETTINGS", settingsFile.getFullPathName());
}
