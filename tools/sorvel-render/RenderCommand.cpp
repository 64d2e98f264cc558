/*
 * Runs the render, the parameter listing and the preset export. All three first read the saved
 * state and preset, then load the plug-in and hand it to prepareTheSound, so the same options give
 * the same sound in each. The render also opens the audio, schedules the MIDI and streams the
 * result through the plug-in into a temporary file. The files it writes are SafeOutputFile
 * objects: data is written while the plug-in is alive, the plug-in is then destroyed, and only
 * after that does commit put the files in place. A ToolError before the commits therefore leaves
 * existing targets as they were.
 */
#include "RenderCommand.h"

#include <cmath>
#include <optional>

#include "AudioFiles.h"
#include "Console.h"
#include "MidiSchedule.h"
#include "OfflineRenderer.h"
#include "OutputPaths.h"
#include "PluginLoader.h"
#include "PluginParameters.h"
#include "PluginState.h"
#include "PresetCommand.h"
#include "ProgressBar.h"
#include "SafeOutputFile.h"
#include "ToolError.h"

namespace
{
MidiSchedule scheduleMidi (const RenderOptions& options, double sampleRate, juce::int64 length)
{
    MidiSchedule midi;
    const auto bpm = options.transport.bpm;

    if (options.midiFile != juce::File())
    {
        midi.addMidiFile (options.midiFile, bpm, sampleRate);

        // A tempo of 0 or less is not compared, and a difference of up to 0.01 bpm passes
        // silently: 120.005 against 120 gives no warning, 120.5 does.
        if (midi.fileTempo() > 0.0 && std::abs (midi.fileTempo() - bpm) > 0.01)
            Console::warning ("the MIDI file is at " + juce::String (midi.fileTempo(), 2) + " bpm; its notes are placed by beat at "
                              + juce::String (bpm, 2) + " bpm, the render tempo (set it with --bpm)");
    }

    // Notes typed on the command line join those of the MIDI file in one schedule, so finish() has
    // to come after both, and the counts below after finish().
    midi.addNoteOns (options.notes, bpm, sampleRate);
    midi.finish();

    if (const auto crowding = midi.crowding(); crowding.samples > 0)
    {
        juce::StringArray what;

        // Both counts can be above zero at once; the two phrases are then joined with ", and".
        if (crowding.merged > 0)
            what.add (juce::String (crowding.merged) + " repeated events there were merged into their first");

        if (crowding.leftOut > 0)
            what.add (juce::String (crowding.leftOut) + " events past the first "
                      + juce::String (MidiSchedule::maxEventsPerBlock) + " of a sample were left out");

        Console::warning (juce::String (crowding.samples) + (crowding.samples == 1 ? " sample holds" : " samples hold")
                          + " more MIDI events than the " + juce::String (MidiSchedule::maxEventsPerBlock)
                          + " a block can carry: " + what.joinIntoString (", and "));
    }

    // Late notes are only reported. They do not stop the render, whose length stays that of the
    // input.
    if (const auto late = midi.countNoteOnsFrom (length); late > 0)
        Console::warning (juce::String (late) + " note-on" + (late == 1 ? " lies" : "s lie")
                          + " past the end of the input and will not be played");

    return midi;
}

void applySettings (juce::AudioPluginInstance& plugin, const std::vector<ParameterSetting>& settings)
{
    // Settings are applied in the order typed, so if an ID is given twice the later value stays.
    for (const auto& setting : settings)
    {
        auto& parameter = PluginParameters::find (plugin, setting.id);
        const auto value = PluginParameters::valueForText (parameter, setting.text);
        parameter.setValueNotifyingHost (value);
        // The message shows the plug-in's own text for the value rather than what was typed, so
        // any rounding to the parameter's steps becomes visible.
        Console::info ("set " + parameter.getName (1024) + " (" + PluginParameters::userId (parameter)
                       + ") to " + parameter.getText (value, 1024));
    }
}

// The --state file, read and checked before the plug-in loads; none without
// the option.
std::optional<juce::MemoryBlock> readState (const juce::File& file)
{
    // A default-constructed File means the option was not given. Returning nullopt keeps that case
    // apart from a state that was read.
    if (file == juce::File())
        return std::nullopt;
    return PluginState::read (file);
}

// The --preset choice, read and checked before the plug-in loads.
std::optional<PresetCommand::Chosen> choosePreset (const RenderOptions& options)
{
    if (options.preset.isEmpty())
        return std::nullopt;
    return PresetCommand::choose (options);
}

// The sound the options ask for, in the order a user gives it: the saved
// state, then the preset, then the --shape lanes and the trigger settings,
// then (once prepared) the --set values.
void prepareTheSound (juce::AudioPluginInstance& plugin, const std::optional<juce::MemoryBlock>& state,
                      const std::optional<PresetCommand::Chosen>& preset, const RenderOptions& options, double sampleRate)
{
    if (state)
        PluginState::load (plugin, *state, options.stateIn.getFullPathName());

    if (preset)
        PresetCommand::load (plugin, *preset);

    // These follow the state and the preset because either of those would otherwise overwrite
    // them.
    PluginState::setShapes (plugin, options.shapes);
    PluginState::setTrigger (plugin, options.trigger);

    OfflineRenderer::prepare (plugin, sampleRate, options.blockSize);
    // The individual values come last so that they win over whatever the state or the preset set
    // for the same parameter.
    applySettings (plugin, options.settings);
}
} // namespace

void runRender (const RenderOptions& options)
{
    // Everything that can be checked is checked before the plug-in loads
    // and before any file is created.
    auto input = AudioFiles::open (options.input);
    auto& reader = input.reader;
    const auto inputFormat = WavFiles::formatOf (*reader);
    const auto length = reader->lengthInSamples;
    const auto container = AudioFiles::outputContainer (options.output, input.container);
    const auto format = AudioFiles::outputFormat (container, input.container, inputFormat);

    // The container may force another sample format. From 16-bit to 24-bit is only a note; from
    // 32-bit float to 24-bit is a warning, and so is float to integer at the same width.
    if (format.bitsPerSample != inputFormat.bitsPerSample || format.isFloat != inputFormat.isFloat)
    {
        const auto note = AudioFiles::nameOf (container) + " files are written with " + AudioFiles::depthsWritten (container)
                        + ": the output is " + juce::String (format.bitsPerSample) + "-bit, the input "
                        + WavFiles::describe (inputFormat).fromLastOccurrenceOf (", ", false, false);

        // Fewer bits than the input's are worth a warning; more, a note.
        if (format.bitsPerSample < inputFormat.bitsPerSample || (inputFormat.isFloat && ! format.isFloat))
            Console::warning (note);
        else
            Console::info (note);
    }

    const auto state = readState (options.stateIn);
    const auto preset = choosePreset (options);
    // The three outputs are checked against the inputs and, through the lists further down,
    // against each other: the preset against the audio and the state, the state against the audio.
    OutputPaths::refuseInputs (options.output, "output", { options.input, options.midiFile, options.stateIn });

    // These stay null when the option is absent, which is what the later write and commit steps
    // test.
    std::unique_ptr<SafeOutputFile> stateOut, presetOut;

    if (options.presetOut != juce::File())
    {
        OutputPaths::refuseInputs (options.presetOut, "preset", { options.input, options.midiFile, options.output, options.stateOut });
        presetOut = std::make_unique<SafeOutputFile> (options.presetOut);
    }

    if (options.stateOut != juce::File())
    {
        // The --state file is not in this list: it is already in memory, so the new state may
        // replace it.
        OutputPaths::refuseInputs (options.stateOut, "saved state", { options.input, options.midiFile, options.output });
        stateOut = std::make_unique<SafeOutputFile> (options.stateOut);
    }

    // Declared before the writer, so that if something throws, the writer is destroyed and its
    // stream closed before this object deletes the temporary file.
    SafeOutputFile audioOut (options.output);
    const auto midi = scheduleMidi (options, format.sampleRate, length);

    const auto bundle = resolvePluginBundle (options.plugin);
    auto plugin = loadPlugin (bundle, options.pluginName, format.sampleRate, options.blockSize);
    const auto pluginChannels = configureChannels (*plugin, format.channels);

    if (pluginChannels != format.channels)
        Console::info (plugin->getName() + " takes stereo only: the mono input feeds both sides and the output is their mean");

    prepareTheSound (*plugin, state, preset, options, format.sampleRate);

    // Read after prepareTheSound, because a plug-in may settle its latency only when it is
    // prepared.
    if (const auto latency = plugin->getLatencySamples(); latency > 0)
        Console::info (plugin->getName() + " delays its output by " + juce::String (latency)
                       + " samples; the render takes that delay out, as a DAW's export does");

    auto stream = audioOut.openStream();
    // The writer takes over the stream, but its status is needed after the render. This pointer is
    // valid only as long as the writer lives.
    auto* rawStream = stream.get();
    auto writer = AudioFiles::createWriter (std::move (stream), container, format);

    if (writer == nullptr)
        throw ToolError (ExitCode::outputRefused, "cannot write a " + AudioFiles::nameOf (container) + " file in the format "
                                                      + WavFiles::describe (format));

    WriterSink sink (*writer, ! format.isFloat);
    ReaderSource source (*reader);
    OfflineRenderer renderer (*plugin, options.transport, format.sampleRate, options.blockSize, format.channels,
                              pluginChannels);

    {
        // The inner scope ends the bar's life before any later message is printed.
        ProgressBar bar ("rendering " + options.input.getFileName(), ! options.quiet);
        renderer.render (source, length, midi, sink, [&bar] (double done) { bar.update (done); });
        bar.finish();
    }

    // Flushing first pushes buffered samples out, so that a full disk shows in the status checked
    // next.
    writer->flush();

    if (rawStream->getStatus().failed())
        throw ToolError (ExitCode::renderFailed, "writing " + options.output.getFullPathName() + " failed: "
                                                     + rawStream->getStatus().getErrorMessage());

    // Destroying the writer completes the file and closes the stream, which must happen before the
    // commit renames it. rawStream must not be used from here on.
    writer.reset();

    // Saved after the render, so the file holds the state the plug-in ended with. The target's
    // file name selects the format.
    if (stateOut != nullptr)
        stateOut->write (PluginState::save (*plugin, PluginState::isPresetFileName (options.stateOut)));

    if (presetOut != nullptr)
        presetOut->write (PresetCommand::presetFileOf (*plugin, options.presetOut));

    // The plug-in is torn down before any commit, so a crash while it unloads leaves the target
    // files untouched.
    plugin->releaseResources();
    plugin.reset();

    // The commits are separate steps: if a later one fails, the files already committed stay in
    // place.
    audioOut.commit();

    if (stateOut != nullptr)
        stateOut->commit();

    if (presetOut != nullptr)
        presetOut->commit();

    if (sink.clippedSamples > 0)
        Console::warning (juce::String (sink.clippedSamples) + " output samples went beyond full scale and were clipped to fit "
                          + juce::String (format.bitsPerSample) + "-bit");

    Console::info ("wrote " + options.output.getFullPathName() + " (" + AudioFiles::nameOf (container) + ", "
                   + WavFiles::describe (format) + ")");
}

void listParameters (const RenderOptions& options)
{
    const auto state = readState (options.stateIn);
    const auto preset = choosePreset (options);

    const auto bundle = resolvePluginBundle (options.plugin);
    // No input file supplies a rate here, so a fixed one is used; the latency line names it
    // because a count of samples depends on it.
    constexpr double listingSampleRate = 48000.0;
    auto plugin = loadPlugin (bundle, options.pluginName, listingSampleRate, options.blockSize);

    prepareTheSound (*plugin, state, preset, options, listingSampleRate);

    auto text = PluginParameters::describeAll (*plugin, options.allParameters);

    if (const auto latency = plugin->getLatencySamples(); latency > 0)
        text << "latency: " << latency << " samples at " << juce::roundToInt (listingSampleRate) << " Hz\n";

    std::fputs (text.toRawUTF8(), stdout);
    plugin->releaseResources();
}

void savePreset (const RenderOptions& options)
{
    const auto state = readState (options.stateIn);
    const auto preset = choosePreset (options);
    OutputPaths::refuseInputs (options.presetOut, "preset", { options.midiFile, options.stateIn });

    // Checked before the plug-in loads, so a wrong name fails at once. The comparison ignores
    // case, so .VSTPRESET passes too.
    if (! options.presetOut.hasFileExtension ("vstpreset"))
        throw ToolError (ExitCode::outputRefused, "a preset file's name ends in .vstpreset: " + options.presetOut.getFullPathName());

    SafeOutputFile out (options.presetOut);

    const auto bundle = resolvePluginBundle (options.plugin);
    constexpr double sampleRate = 48000.0;
    auto plugin = loadPlugin (bundle, options.pluginName, sampleRate, options.blockSize);

    prepareTheSound (*plugin, state, preset, options, sampleRate);

    // The preset is taken from the live plug-in, but moved to its final name only once the plug-in
    // is gone, as in runRender.
    out.write (PresetCommand::presetFileOf (*plugin, options.presetOut));
    plugin->releaseResources();
    plugin.reset();
    out.commit();

    Console::info ("wrote the preset " + options.presetOut.getFullPathName());
}
