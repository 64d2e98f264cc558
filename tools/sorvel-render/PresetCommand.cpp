#include "PresetCommand.h"

#include <cstdio>

#include "Console.h"
#include "FactoryPresets.h"
#include "NearestNames.h"
#include "PluginState.h"
#include "PresetFile.h"
#include "PresetLibrary.h"
#include "ToolError.h"

namespace PresetCommand
{
namespace
{
juce::MemoryBlock namedAs (const juce::MemoryBlock& state, const juce::String& name)
{
    // The sound is saved as a preset of this name, as the window's Save does:
    // a host that loads the file shows the name, unchanged. Everything else in
    // the state stays as the plug-in wrote it.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());

    if (xml == nullptr)
        return state;

    xml->setAttribute ("presetName", name);
    xml->setAttribute ("presetChanged", 0);
    juce::MemoryBlock named;
    juce::AudioProcessor::copyXmlToBinary (*xml, named);
    return named;
}
} // namespace

LibraryFolders folders (const RenderOptions& options)
{
    auto where = LibraryFolders::forThisUser();
    if (options.presetsFolder != juce::File())
        where.userPresets = options.presetsFolder;
    return where;
}

Chosen choose (const RenderOptions& options)
{
    const auto& wanted = options.preset;
    const auto asFile = juce::File::getCurrentWorkingDirectory().getChildFile (wanted);

    const auto fromFile = [] (const juce::File& file) -> Chosen {
        const auto read = PresetFile::read (file);
        if (! read.ok)
            throw ToolError (ExitCode::inputUnreadable, read.error);
        return { read.info.name, PresetFile::write (read.state, read.info) };
    };

    // An existing file first, then the library's names; a name that looks
    // like a path but names no preset is a missing file.
    if (asFile.existsAsFile() || asFile.isDirectory())
        return fromFile (asFile);

    PresetLibrary library (folders (options));
    library.scan();

    const auto chosen = [&library] (int index) -> Chosen {
        const auto read = library.load (library.entries()[(size_t) index]);
        if (! read.ok)
            throw ToolError (ExitCode::inputUnreadable, read.error);
        return { read.info.name, PresetFile::write (read.state, read.info) };
    };

    if (const auto index = library.indexOf (wanted); index >= 0)
        return chosen (index);

    // The names as --list-presets shows them; one that differs only in case
    // is taken when it is the only one.
    juce::StringArray keys, sameButForCase;

    for (int i = 0; i < (int) library.entries().size(); ++i)
    {
        keys.add (library.keyOf (i));

        if (keys[i].equalsIgnoreCase (wanted))
            sameButForCase.add (keys[i]);
    }

    if (sameButForCase.size() == 1)
        return chosen (keys.indexOf (sameButForCase[0]));

    if (wanted.endsWithIgnoreCase (PresetFile::fileExtension))
        return fromFile (asFile);

    const auto quoted = [] (const juce::StringArray& names)
    { return "\"" + names.joinIntoString ("\", \"") + "\""; };

    if (sameButForCase.size() > 1)
        throw ToolError (ExitCode::badParameter, "\"" + wanted + "\" names several presets when case is ignored: "
                                                     + quoted (sameButForCase) + "; give one as --list-presets shows it");

    const auto nearest = nearestNames (wanted, keys, 4);
    throw ToolError (ExitCode::badParameter,
                     "no preset is named \"" + wanted + "\" and there is no such file"
                         + (nearest.isEmpty() ? juce::String() : "; did you mean " + quoted (nearest) + "?")
                         + " (--list-presets lists them all)");
}

void load (juce::AudioPluginInstance& plugin, const Chosen& preset)
{
    PluginState::load (plugin, preset.presetFile, preset.name);
    Console::info ("loaded the preset " + preset.name);
}

juce::MemoryBlock presetFileOf (juce::AudioPluginInstance& plugin, const juce::File& target)
{
    // The host's preset holds the plug-in's state (with the framework's
    // wrapper data, the host's Bypass, which a sound leaves out).
    const auto hostPreset = PluginState::save (plugin, true);
    const auto read = PresetFile::parse (hostPreset);

    if (! read.ok)
        throw ToolError (ExitCode::renderFailed, "the plug-in " + plugin.getName() + " gave no Sorvel sound to save: " + read.error);

    const auto name = target.getFileNameWithoutExtension();
    return PresetFile::write (namedAs (read.state, name), { name, {} });
}


void listPresets (const RenderOptions& options)
{
    PresetLibrary library (folders (options));
    library.scan();

    const auto& entries = library.entries();
    int width = 0;

    for (int i = 0; i < (int) entries.size(); ++i)
        width = juce::jmax (width, library.keyOf (i).length());

    juce::String text;

    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& entry = entries[(size_t) i];
        text << library.keyOf (i).paddedRight (' ', width) << "  "
             << (entry.category.isEmpty() ? juce::String ("(no category)") : entry.category) << ", "
             << (entry.factory ? "factory" : "user") << "\n";
    }

    std::fputs (text.toRawUTF8(), stdout);

    for (const auto& refused : library.refusedFiles())
        Console::warning ("skipped " + refused);
}
} // namespace PresetCommand
