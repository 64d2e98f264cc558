// sorvel-render: an offline VST3 host that renders audio files (WAV, AIFF, FLAC) through Sorvel
// (or any VST3 effect) the way a DAW's export does.
#include <cstdio>
#include <exception>

#include <juce_events/juce_events.h>

#include "Console.h"
#include "DemoCommand.h"
#include "RenderCommand.h"
#include "PresetCommand.h"
#include "RenderOptions.h"
#include "ToolError.h"

namespace
{
// Every path that returns gives 0; failures leave as exceptions, which main() turns into exit
// codes.
int run (const juce::StringArray& args)
{
    const auto options = parseCommandLine (args);
    Console::setQuiet (options.quiet);

    switch (options.mode)
    {
        case RenderOptions::Mode::help:
            std::fputs (usageText().toRawUTF8(), stdout);
            return 0;

        case RenderOptions::Mode::version:
            std::printf ("sorvel-render %s\n", SORVEL_RENDER_VERSION);
            return 0;

        case RenderOptions::Mode::render:
            runRender (options);
            return 0;

        case RenderOptions::Mode::listParameters:
            listParameters (options);
            return 0;

        case RenderOptions::Mode::listPresets:
            PresetCommand::listPresets (options);
            return 0;

        case RenderOptions::Mode::savePreset:
            savePreset (options);
            return 0;

        case RenderOptions::Mode::demo:
            runDemo (options);
            return 0;
    }

    // Reached only by a mode value that has no case above.
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    // Starts at 1 to leave out the program name.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Settled before the JUCE runtime starts. The text goes to stderr with the usage status, where
    // the help mode prints it to stdout and returns 0.
    if (args.isEmpty())
    {
        std::fputs (usageText().toRawUTF8(), stderr);
        return (int) ExitCode::usage;
    }

    int status = 0;

    {
        // The runtime lives in this inner block, so JUCE is shut down after the handlers have run
        // and before main() returns; `status` is declared outside to outlast it.
        juce::ScopedJuceInitialiser_GUI runtime;

        // A ToolError brings its own exit code, so its handler comes first; other standard
        // exceptions all end as renderFailed.
        try
        {
            status = run (args);
        }
        catch (const ToolError& failure)
        {
            Console::error (failure.what());
            status = (int) failure.code;
        }
        catch (const std::exception& failure)
        {
            Console::error (failure.what());
            status = (int) ExitCode::renderFailed;
        }
    }

    return status;
}
