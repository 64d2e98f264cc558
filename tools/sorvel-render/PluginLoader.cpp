/*
 * Finds a VST3 bundle, starts one plug-in from it and sets its buses for mono or stereo audio. The
 * three steps run in that order, each taking the result of the one before. Each reports failure by
 * throwing the same exit code with a message that says what was tried.
 */
#include "PluginLoader.h"

#include "ToolError.h"

#ifndef SORVEL_DEFAULT_VST3
 #define SORVEL_DEFAULT_VST3 ""
#endif
#ifndef SORVEL_BUILT_TOOL
 #define SORVEL_BUILT_TOOL ""
#endif

juce::File resolvePluginBundle (const juce::File& requested)
{
    // An explicit choice is returned unchecked and has no fallback; loadPlugin() reports it if it
    // does not exist.
    if (requested != juce::File())
        return requested;

    juce::Array<juce::File> candidates;
    // Where this program's file is, with every link resolved. The framework
    // finds it from the name it was started by, which for a program found on
    // PATH is a bare name taken as relative to the working folder.
    auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
   #if JUCE_LINUX || JUCE_BSD
    // The kernel's link names the running binary however it was started. If the target is no
    // longer there, for instance because it was replaced during the run, the framework's answer
    // stands.
    if (const juce::File proc ("/proc/self/exe"); proc.isSymbolicLink())
        if (const auto target = proc.getLinkedTarget(); target.existsAsFile())
            self = target;
   #endif

    // The tool in its build folder renders the Sorvel built with it; a copy
    // installed elsewhere renders the installed plug-in.
    const juce::File built (juce::String (SORVEL_DEFAULT_VST3));
    const juce::File builtTool (juce::String (SORVEL_BUILT_TOOL));

    // The paths must match exactly, so a copy of the tool in another folder skips this candidate.
    if (built != juce::File() && builtTool != juce::File() && self == builtTool)
        candidates.add (built);

    // Run from an unpacked release package, the package's own plug-in:
    // bin/sorvel-render beside vst3/Sorvel.vst3.
    candidates.add (self.getParentDirectory().getSiblingFile ("vst3").getChildFile ("Sorvel.vst3"));

    // The order of the candidates is their priority: the user's own copy is found before a
    // system-wide one.
    candidates.add (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Sorvel.vst3"));
    // A system-wide install puts the tool in PREFIX/bin and the plug-in in
    // PREFIX/lib/vst3.
    candidates.add (self.getParentDirectory().getSiblingFile ("lib").getChildFile ("vst3/Sorvel.vst3"));
    candidates.add (juce::File ("/usr/lib/vst3/Sorvel.vst3"));

    juce::StringArray looked;

    for (const auto& candidate : candidates)
    {
        // A bundle is a folder here, so a plain file of that name is passed over.
        if (candidate.isDirectory())
            return candidate;

        // For a tool in /usr/bin the last two candidates are the same path, which the message
        // should list once.
        looked.addIfNotAlreadyThere (candidate.getFullPathName());
    }

    throw ToolError (ExitCode::pluginNotLoaded,
                     "Sorvel.vst3 not found (looked at " + looked.joinIntoString (", ")
                         + "); install it or give --plugin PATH");
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, const juce::String& className,
                                                       double sampleRate, int blockSize)
{
    const auto path = bundle.getFullPathName();

    if (! bundle.exists())
        throw ToolError (ExitCode::pluginNotLoaded, "plug-in not found: " + path);

    juce::VST3PluginFormat format;

    // A cheap test on the path, made before the next step loads the module's code.
    if (! format.fileMightContainThisPluginType (path))
        throw ToolError (ExitCode::pluginNotLoaded, "not a VST3 bundle: " + path);

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, path);

    if (types.isEmpty())
        throw ToolError (ExitCode::pluginNotLoaded, "the VST3 module does not load or holds no plug-in: " + path);

    const juce::PluginDescription* chosen = nullptr;

    for (auto* type : types)
    {
        // Without a name the first type that is not an instrument is taken. With a name, case is
        // ignored and an instrument may match too.
        const bool wanted = className.isEmpty() ? ! type->isInstrument : type->name.equalsIgnoreCase (className);

        if (wanted)
        {
            chosen = type;
            break;
        }
    }

    // Reached when the bundle holds nothing but instruments. The list is known not to be empty by
    // now.
    if (chosen == nullptr && className.isEmpty())
        chosen = types.getFirst();

    if (chosen == nullptr)
    {
        juce::StringArray names;
        for (auto* type : types)
            names.add (type->name);

        throw ToolError (ExitCode::pluginNotLoaded,
                         "no plug-in named '" + className + "' in " + path + " (it holds: " + names.joinIntoString (", ") + ")");
    }

    juce::String error;
    // The description belongs to the list above, which must outlive this call and the error
    // message below.
    auto instance = format.createInstanceFromDescription (*chosen, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw ToolError (ExitCode::pluginNotLoaded,
                         "the plug-in " + chosen->name + " in " + path + " failed to start"
                             + (error.isNotEmpty() ? ": " + error : juce::String()));

    return instance;
}

namespace
{
bool tryLayout (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& set)
{
    auto layout = plugin.getBusesLayout();

    // A plug-in without an audio input or output has no main bus to set, and the accesses to bus 0
    // below rely on there being one.
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return false;

    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;

    for (int i = 1; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    for (int i = 1; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    if (plugin.setBusesLayout (layout))
        return true;

    // Some plug-ins cannot turn their extra buses off; keep those as they are.
    auto mainOnly = plugin.getBusesLayout();
    // Starts again from the plug-in's current layout, because the rejected one has its extra buses
    // disabled.
    mainOnly.inputBuses.getReference (0) = set;
    mainOnly.outputBuses.getReference (0) = set;
    return plugin.setBusesLayout (mainOnly);
}
} // namespace

int configureChannels (juce::AudioPluginInstance& plugin, int channels)
{
    // Any count other than 1 is treated as stereo, so the caller must have limited it to 1 or 2.
    const auto wanted = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

    if (tryLayout (plugin, wanted))
        return channels;

    // The fallback goes one way: a mono file may use a stereo effect, but stereo audio is not
    // folded down for a mono one. The returned 2 tells the caller that the plug-in's channel count
    // differs from the file's.
    if (channels == 1 && tryLayout (plugin, juce::AudioChannelSet::stereo()))
        return 2;

    throw ToolError (ExitCode::pluginNotLoaded,
                     "the plug-in " + plugin.getName() + " does not take " + (channels == 1 ? "mono" : "stereo")
                         + " audio (its main buses: " + juce::String (plugin.getMainBusNumInputChannels())
                         + " in, " + juce::String (plugin.getMainBusNumOutputChannels()) + " out)");
}
