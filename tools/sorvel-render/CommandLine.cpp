/*
 * Turns the program's arguments into one RenderOptions and holds the help text. parseCommandLine
 * walks the arguments once, sending values through small helpers that either return a checked
 * value or throw a usage ToolError, and gathers whatever is not an option as positional arguments.
 * Rules that involve several options are checked only after the loop, because options may come in
 * any order. Files are resolved to paths but not opened here, and parameter settings are only
 * split into ID and value.
 */
#include "RenderOptions.h"

#include <cmath>
#include <cstdlib>

#include "ShapeText.h"
#include "ToolError.h"

namespace
{
// Every complaint raised here ends this way, with the exit code for a bad command line and a
// pointer to the help; it does not return, so callers need no else.
[[noreturn]] void usageError (const juce::String& message)
{
    throw ToolError (ExitCode::usage, message + "\nTry 'sorvel-render --help'.");
}

// A relative path is taken from the current working directory and an absolute one stays as it is.
// An empty text, as in "--state=", is refused because it would otherwise resolve to the working
// directory itself.
juce::File fileArgument (const juce::String& path)
{
    if (path.isEmpty())
        usageError ("empty file name");

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// The whole text must be one finite number.
bool readNumber (const juce::String& text, double& result)
{
    // Blanks around the number are dropped first, so the end test below sees only the number and "
    // 1.5 " passes.
    const auto trimmed = text.trim().toStdString();

    if (trimmed.empty())
        return false;

    char* end = nullptr;
    const auto value = std::strtod (trimmed.c_str(), &end);

    // strtod stops at the first character it cannot use, so "1.5x" leaves end short of the text
    // and fails. It also accepts "inf" and "nan" and turns "1e999" into infinity; isfinite refuses
    // all three. `result` is left untouched on failure.
    if (end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

double numberOption (const juce::String& option, const juce::String& text)
{
    double value = 0.0;

    if (! readNumber (text, value))
        usageError (option + " needs a number, not '" + text + "'");

    return value;
}

int integerOption (const juce::String& option, const juce::String& text, int lowest, int highest)
{
    const auto value = numberOption (option, text);

    // The value is checked as a double, before the cast, so a huge number is refused and not
    // squeezed into an int. Any spelling of a whole number passes: "4.0" and "1e3" do, "4.5" does
    // not.
    if (value != std::floor (value) || value < lowest || value > highest)
        usageError (option + " needs a whole number from " + juce::String (lowest) + " to "
                    + juce::String (highest) + ", not '" + text + "'");

    return (int) value;
}
} // namespace

std::vector<NoteTime> parseNoteList (const juce::String& text)
{
    std::vector<NoteTime> notes;
    // Commas, semicolons and spaces all separate, and empty pieces are dropped, so "0, 1.5;;3b"
    // gives the three items 0, 1.5 and 3b.
    auto items = juce::StringArray::fromTokens (text, ",; ", "");
    items.removeEmptyStrings();

    if (items.isEmpty())
        usageError ("--notes needs a list of times, such as \"0,1.5,3\" (seconds) or \"0b,2b\" (beats)");

    for (auto item : items)
    {
        NoteTime note;
        auto number = item;

        // The suffix picks the unit and is cut off before the number is read: "2b" is 2 quarter
        // notes, "2s" and plain "2" are 2 seconds. A lone "b" leaves an empty number and is
        // refused below.
        if (item.endsWithIgnoreCase ("b"))
        {
            note.inBeats = true;
            number = item.dropLastCharacters (1);
        }
        else if (item.endsWithIgnoreCase ("s"))
        {
            number = item.dropLastCharacters (1);
        }

        if (! readNumber (number, note.value) || note.value < 0.0)
            usageError ("--notes: cannot read the time '" + item
                        + "' (seconds such as 1.5, or quarter notes such as 4b; not negative)");

        // Notes keep the order in which they were typed; they are not sorted here and duplicates
        // stay.
        notes.push_back (note);
    }

    return notes;
}

RenderOptions parseCommandLine (const juce::StringArray& args)
{
    RenderOptions options;
    juce::StringArray positional;
    // Records that --bars was typed at all, which demoBars cannot tell because it holds a number
    // either way.
    bool barsGiven = false;

    for (int i = 0; i < args.size(); ++i)
    {
        auto arg = args[i];
        juce::String inlineValue;
        bool hasInlineValue = false;

        // Only the first '=' splits, so "--set=lpFreq=2k" gives the option --set with the value
        // "lpFreq=2k". Single-dash arguments are not split.
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
            arg = arg.upToFirstOccurrenceOf ("=", false, false);
            hasInlineValue = true;
        }

        // Fetches the option's value from behind '=' or from the next argument. In the second case
        // it moves i on, so it must be called just once for an option; a second call would swallow
        // the argument after it. Only a leading "--" is refused in a separate value, so negative
        // numbers such as "--threshold -30" get through, and the '=' form takes even a value
        // beginning with "--".
        auto value = [&]() -> juce::String
        {
            if (hasInlineValue)
                return inlineValue;

            if (i + 1 >= args.size())
                usageError (arg + " needs a value");

            // "--demo --help" is a forgotten value, not a folder named "--help";
            // a file of such a name is still reachable as ./--help.
            if (args[i + 1].startsWith ("--"))
                usageError (arg + " needs a value, not the option " + args[i + 1]);

            return args[++i];
        };

        // For options that stand alone: "--quiet=yes" is refused instead of having its value
        // silently dropped.
        auto flag = [&]
        {
            if (hasInlineValue)
                usageError (arg + " takes no value");
        };

        if (arg == "-h" || arg == "--help")
        {
            // Parsing goes on after this, so a mistake later on the line is still reported. Each
            // option that sets a mode overwrites the one before, and the last one given wins.
            flag();
            options.mode = RenderOptions::Mode::help;
        }
        else if (arg == "--version")
        {
            flag();
            options.mode = RenderOptions::Mode::version;
        }
        else if (arg == "--demo")
        {
            options.mode = RenderOptions::Mode::demo;
            // The value is read and checked here, but whether other arguments suit the demo mode
            // is decided after the loop.
            options.demoFolder = fileArgument (value());
        }
        else if (arg == "--list-params")
        {
            flag();
            options.mode = RenderOptions::Mode::listParameters;
        }
        else if (arg == "--all")
        {
            flag();
            options.allParameters = true;
        }
        else if (arg == "--list-presets")
        {
            flag();
            options.mode = RenderOptions::Mode::listPresets;
        }
        else if (arg == "--preset")
        {
            options.preset = value();
            // Reached with "--preset=" or an empty quoted argument. The text may be a name or a
            // file, so it is kept as typed and not resolved to a path.
            if (options.preset.isEmpty())
                usageError ("--preset needs a preset's name (see --list-presets) or a .vstpreset file");
        }
        else if (arg == "--save-preset")
            options.presetOut = fileArgument (value());
        else if (arg == "--presets-folder")
            options.presetsFolder = fileArgument (value());
        else if (arg == "--bars")
        {
            options.demoBars = integerOption (arg, value(), 1, 16);
            barsGiven = true;
        }
        else if (arg == "--plugin")
            options.plugin = fileArgument (value());
        else if (arg == "--plugin-name")
            options.pluginName = value();
        else if (arg == "--bpm")
        {
            const auto bpm = numberOption (arg, value());
            // Zero is excluded and 999 is included; fractions such as 97.5 are allowed, unlike in
            // the options that go through integerOption.
            if (bpm <= 0.0 || bpm > 999.0)
                usageError ("--bpm needs a tempo above 0 and up to 999");
            options.transport.bpm = bpm;
        }
        else if (arg == "--start")
            options.transport.startPpq = numberOption (arg, value());
        else if (arg == "--ppq-resolution")
            options.transport.ppqResolution = integerOption (arg, value(), 1, 1000000);
        else if (arg == "--stopped")
        {
            flag();
            options.transport.playing = false;
        }
        else if (arg == "--time-sig")
        {
            const auto text = value();
            // The cut at the first '/' leaves everything behind it to the denominator, so "4/4/4"
            // gives "4/4" there, which integerOption refuses as no number.
            const auto numerator = text.upToFirstOccurrenceOf ("/", false, false);
            const auto denominator = text.fromFirstOccurrenceOf ("/", false, false);

            // Without a slash the denominator would be empty and the complaint would be about a
            // missing number; this test gives the clearer message first.
            if (! text.containsChar ('/'))
                usageError ("--time-sig needs a signature such as 4/4, not '" + text + "'");

            options.transport.timeSigNumerator = integerOption (arg, numerator, 1, 64);
            options.transport.timeSigDenominator = integerOption (arg, denominator, 1, 64);
        }
        else if (arg == "--midi")
            options.midiFile = fileArgument (value());
        else if (arg == "--notes")
        {
            const auto notes = parseNoteList (value());
            // Appended and not assigned, so several --notes options add up.
            options.notes.insert (options.notes.end(), notes.begin(), notes.end());
        }
        else if (arg == "--set")
        {
            const auto text = value();

            if (! text.containsChar ('='))
                usageError ("--set needs ID=VALUE, such as --set lpFreq=2k; got '" + text + "'");

            // The value is everything after the first '=', which lets it contain more of them. It
            // stays text here and may be empty; only the ID must not be.
            ParameterSetting setting { text.upToFirstOccurrenceOf ("=", false, false).trim(),
                                       text.fromFirstOccurrenceOf ("=", false, false).trim() };

            if (setting.id.isEmpty())
                usageError ("--set needs a parameter ID before '=': '" + text + "'");

            // Settings are kept in the order typed, including repeats of one ID.
            options.settings.push_back (setting);
        }
        else if (arg == "--shape")
            options.shapes.push_back (parseShapeSetting (value()));
        else if (arg == "--trigger")
        {
            const auto text = value();
            // The name is trimmed and lower-cased first, so "MIDI" works as well as "midi"; an
            // empty result means that the name is unknown.
            const auto source = TriggerSettings::sourceFromName (text.trim().toLowerCase().toStdString());

            if (! source)
                usageError ("--trigger needs midi, audio or both, not '" + text + "'");

            options.trigger.source = *source;
        }
        else if (arg == "--threshold")
        {
            const auto db = numberOption (arg, value());

            // Both ends are allowed. The limits are constants of TriggerSettings, but this message
            // and the help text spell the numbers out, so a change to the constants has to be made
            // in all three places.
            if (db < TriggerSettings::lowestThresholdDb || db > TriggerSettings::highestThresholdDb)
                usageError ("--threshold needs a level in dBFS from -60 to 0, not " + juce::String (db));

            options.trigger.thresholdDb = (float) db;
        }
        else if (arg == "--hold-off")
        {
            const auto ms = numberOption (arg, value());

            // As with the threshold, the numbers in the message and in the help text are typed by
            // hand and must follow the constants.
            if (ms < TriggerSettings::shortestHoldOffMs || ms > TriggerSettings::longestHoldOffMs)
                usageError ("--hold-off needs a time in milliseconds from 10 to 1000, not " + juce::String (ms));

            options.trigger.holdOffMs = (float) ms;
        }
        else if (arg == "--lookahead")
        {
            const auto text = value().trim().toLowerCase();

            // Exactly two words are accepted, in any case; after this test, anything that is not
            // "on" is "off".
            if (text != "on" && text != "off")
                usageError ("--lookahead needs on or off, not '" + text + "'");

            options.trigger.lookAhead = text == "on";
        }
        else if (arg == "--state")
            options.stateIn = fileArgument (value());
        else if (arg == "--save-state")
            options.stateOut = fileArgument (value());
        else if (arg == "--block")
            options.blockSize = integerOption (arg, value(), 1, 65536);
        else if (arg == "-q" || arg == "--quiet")
        {
            flag();
            options.quiet = true;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            usageError ("unknown option " + arg);
        else
            positional.add (args[i]);
    }

    // These checks wait until the whole line is read, so "--all --list-params" works as well as
    // the other order.
    if (options.allParameters && options.mode != RenderOptions::Mode::listParameters)
        usageError ("--all lists every parameter and goes with --list-params");

    // Tests the flag and not the number, so even a --bars equal to the default is refused outside
    // the demo.
    if (barsGiven && options.mode != RenderOptions::Mode::demo)
        usageError ("--bars sets the length of the demo loop and goes with --demo FOLDER");

    // --save-preset alone writes the sound without rendering.
    if (options.mode == RenderOptions::Mode::render && positional.isEmpty() && options.presetOut != juce::File())
        options.mode = RenderOptions::Mode::savePreset;

    // After the preset case above, a render needs exactly two names, input first. With
    // --save-preset and two names the mode stays render and presetOut stays set beside them.
    if (options.mode == RenderOptions::Mode::render)
    {
        if (positional.size() != 2)
            usageError (positional.isEmpty() ? juce::String ("give an input audio file and an output file")
                                             : "give exactly one input audio file and one output file");

        // Resolved only now, because until the mode is known these could be stray arguments. An
        // empty name is refused here as well.
        options.input = fileArgument (positional[0]);
        options.output = fileArgument (positional[1]);
    }
    else if (! positional.isEmpty())
        usageError ("unexpected argument '" + positional[0] + "'");

    return options;
}

ShapeSetting parseShapeSetting (const juce::String& text)
{
    if (! text.containsChar ('='))
        usageError ("--shape needs LANE=TEXT, such as --shape volume=0,1000000,0,4;1000000,0,0; got '" + text + "'");

    // Split at the first '=', with blanks around both parts dropped; without the test above, a
    // text lacking '=' would be taken whole as the lane name.
    const auto lane = text.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto shapeText = text.fromFirstOccurrenceOf ("=", false, false).trim();
    // The position in this list is the lane's number, volume 0, lowpass 1 and highpass 2, so the
    // order is part of the meaning and must not be changed on its own.
    const juce::StringArray lanes { "volume", "lowpass", "highpass" };
    ShapeSetting setting;
    // The search ignores case, so "Volume" gives 0; a name not in the list gives -1, which the
    // next test refuses.
    setting.lane = lanes.indexOf (lane, true);

    if (setting.lane < 0)
        usageError ("--shape needs a lane, volume, lowpass or highpass, before '=': '" + text + "'");

    // Shape texts can be long, so the message quotes only the first 80 characters.
    if (! fromText (setting.shape, shapeText.toStdString()))
        usageError ("--shape " + lane + ": '" + shapeText.substring (0, 80)
                    + "' is not a shape (points x,y,curve or x,y,curve,kind in millionths, separated by ';')");

    return setting;
}

juce::String usageText()
{
    // A raw string literal: line breaks and quotes appear just as typed, and the first closing
    // bracket directly followed by a double quote would end it. Ranges, defaults and exit statuses
    // are written out by hand, so a change to an option in parseCommandLine has to be repeated
    // here.
    return R"(sorvel-render: renders an audio file through a VST3 effect, offline, as a DAW's export does.

usage:
  sorvel-render [options] INPUT OUTPUT
                                       render INPUT (a WAV, RF64, BW64, AIFF or FLAC file)
                                       into OUTPUT (its name picks WAV, AIFF or FLAC)
  sorvel-render --demo FOLDER          render the demo loop into FOLDER (with --preset:
                                       that preset alone; --bars N: the loop's length)
  sorvel-render --list-params [--all]  list the plug-in's parameters, their values and ranges
                                       (--all: also the ones hosts do not automate)
  sorvel-render --list-presets         list Sorvel's factory and user presets
  sorvel-render [--state FILE] [--preset P] [--shape ...] [--trigger ...] [--set ...] --save-preset FILE.vstpreset
                                       write that sound as a preset file

plug-in:
  --plugin PATH.vst3     the VST3 bundle (default: the Sorvel this tool was built with
                         when run from its build folder, the package's vst3/Sorvel.vst3
                         when run from an unpacked release package, else the installed
                         one: ~/.vst3/Sorvel.vst3, PREFIX/lib/vst3/Sorvel.vst3 next to
                         PREFIX/bin/sorvel-render, /usr/lib/vst3/Sorvel.vst3)
  --plugin-name NAME     which effect of a bundle that holds several
  --set ID=VALUE         set a parameter as typed into the plug-in's own fields,
                         e.g. --set division=1/8 --set lpOn=on --set lpFreq=2k
                         (ID: Sorvel's parameter IDs, a VST3 parameter number, or the name;
                         a value outside the parameter's range is refused)
  --shape LANE=TEXT      draw a lane's shape (LANE: volume, lowpass, highpass) in the text
                         form: points x,y,curve[,kind] in millionths separated by ';', kind
                         0 curve, 1 hold, 2 S-curve, 3 stairs, 4 pulse, 5 triangle, 6 sine,
                         e.g. --shape volume=0,1000000,0,4;1000000,0,0 (a gate of 8 pulses);
                         after --state and --preset, before the --set values
  --trigger midi|audio|both
                         what restarts Sorvel's envelopes: MIDI note-ons (the default of
                         a new instance), the hits the audio trigger finds in the input,
                         or both; like the options below, after --state, --preset and
                         --shape, and kept in a state or preset saved
  --threshold DB         the audio trigger's threshold, -60 to 0 dBFS (default -24)
  --hold-off MS          the shortest time between two hits, 10 to 1000 ms (default 50)
  --lookahead on|off     delay the audio by 5 ms so that each restart lands on its hit's
                         first sample (default off); the plug-in reports it as latency,
                         which the render takes out
  --state FILE           load a saved state (.vstpreset, or one saved with --save-state)
                         before the --set values are applied
  --save-state FILE      save the state after rendering (.vstpreset when the name ends so)
  --preset NAME|FILE     load a Sorvel preset: a name as --list-presets shows it (factory or
                         user; case does not matter where only one name fits), or a
                         .vstpreset file; after --state, before the --set values
  --save-preset FILE     write the sound (--state, --preset, --shape, the trigger and --set) as a Sorvel preset
                         file named after FILE; with INPUT and OUTPUT, after rendering
  --presets-folder DIR   the user presets (default: ~/.vst3/presets/Ostrakel/Sorvel)

presets, one a line: the name as --preset takes it, two or more spaces, then its category
and "factory" or "user". A damaged preset file is refused with its reason (exit status 3).

host transport:
  --bpm N                tempo (default 120)
  --start BEATS          position of the first sample in quarter notes (default 0)
  --ppq-resolution N     report the position rounded to 1/N quarter note, as hosts
                         that count in ticks do (e.g. 960 or 1920; default: exact)
  --stopped              report the transport as stopped (default: playing)
  --time-sig N/D         time signature (default 4/4)

MIDI:
  --midi FILE            events from a standard MIDI file; beat 0 is the first sample,
                         notes are placed by beat at --bpm; where more than 2048 events
                         (all a block carries) fall on one sample, repeats there are
                         merged and any still over are left out, with a warning
  --notes LIST           note-ons at these times: seconds (1.5) or quarter notes (4b)

rendering:
  --block N              block size in samples (default 512); a block is cut short
                         before a sample whose MIDI events would take it past 256
A plug-in that reports a latency gets that many samples more input (silence past the end)
and the first that many samples of its output are dropped, as a DAW's export does: the
output lines up with the input.
  -q, --quiet            no progress bar (it is shown only on a terminal anyway)

The output is as long as the input's audio: a header that claims more than the file holds
(a file cut short, or a recording never finished) is warned about and the samples the file
holds are rendered; a file that holds none of them, or whose chunks cannot be followed, is
refused (exit status 3).
The output's name picks its format: .wav, .aif/.aiff/.aifc or .flac; any other name keeps
the input's. It has the input's sample rate, channels and sample format, or the nearest one
its format holds (AIFF: 8, 16 or 24 bits; FLAC: 16 or 24 bits); a WAV file past 4 GiB is
written as RF64. It is written next to its final place and renamed when complete; the input
file is never overwritten.

exit status:
  0 done   1 render failed   2 bad command line   3 input file missing, unreadable or damaged
  4 plug-in does not load   5 unknown parameter or preset, value unreadable or out of range
  6 output refused
)";
}
