/*
 * Builds the Turtle text that describes the plug-in to LV2 hosts and writes it out as four files.
 * One function per file returns its whole text as a string, and writeAll calls them and then does
 * the writing. The files refer to one another by URI and port symbol, so the same helpers produce
 * these wherever they appear. Building the presets loads each factory state into the processor it
 * is given, which therefore ends up holding the last one.
 */
#include "Lv2DataWriter.h"

#include "FactoryPresets.h"
#include "Lv2PortLayout.h"
#include "Lv2PortValue.h"
#include "Lv2StateBridge.h"
#include "Lv2Uris.h"
#include "ParameterIds.h"
#include "SorvelAudioProcessor.h"

namespace
{
// Every file starts with this block, because each is parsed on its own and a short name such as
// pset: means nothing without its declaration. A prefix newly used in any text below has to be
// added here.
const char* prefixes =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufs:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi:  <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz:   <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time:  <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Makes a Turtle string literal. Backslashes are doubled first; done after the quotes, that step
// would also double the backslashes just added. So a"b becomes a\"b, while the other order would
// give a\\"b, whose bare quote ends the literal too early.
juce::String quoted (const juce::String& text)
{
    return "\"" + text.replace ("\\", "\\\\").replace ("\"", "\\\"").replace ("\n", "\\n") + "\"";
}

// Ranges, defaults, scale points and preset values all pass through here, so a value is spelled
// the same way in dsp.ttl and presets.ttl.
juce::String number (float value)
{
    return Lv2PortValue::text (value);
}

// Text built with << from a temporary.
struct Text
{
    // A member function may be called on a temporary, which the framework's own << for strings,
    // taking a non-const reference, does not allow. The returned reference is good only until the
    // end of the full expression, so callers take .text within it.
    template <typename T>
    Text& operator<< (const T& value)
    {
        text << value;
        return *this;
    }

    juce::String text;
};

// Nothing is escaped here: the URI must already be free of spaces and angle brackets, which
// presetSlug ensures for names.
juce::String uriRef (const juce::String& uri) { return "<" + uri + ">"; }

// The unit a parameter's value is in, by ID; none for plain numbers and
// switches.
juce::String unitOf (const juce::String& id)
{
    namespace p = ParameterIds;
    // An ID that matches none of these gives an empty string, and parameterPort then writes no
    // unit line.
    if (id == p::smooth) return "units:ms";
    if (id == p::mix) return "units:pc";
    if (id == p::lpFreq || id == p::hpFreq) return "units:hz";
    return {};
}

// Only a hint to hosts on how to scale a control; the port still carries the plain value. A
// logarithmic scale has no place for zero, so an ID added here needs a range that starts above it.
bool isLogarithmic (const juce::String& id)
{
    return id == ParameterIds::lpFreq || id == ParameterIds::hpFreq;
}

// Returns the inside of one port's [ ] node, without the brackets, which plugin() adds. The
// channel counts from 1 and only forms the names: input channel 2 becomes audio_in_2 and "Audio In
// 2".
juce::String audioPort (std::uint32_t index, bool input, int channel, bool optional)
{
    juce::String s;
    s << "\t\ta lv2:" << (input ? "InputPort" : "OutputPort") << " , lv2:AudioPort ;\n"
      << "\t\tlv2:index " << (int) index << " ;\n"
      << "\t\tlv2:symbol \"" << (input ? "audio_in_" : "audio_out_") << channel << "\" ;\n"
      << "\t\tlv2:name \"" << (input ? "Audio In " : "Audio Out ") << channel << "\" ;\n";
    // Lets a host leave the port unconnected, as a mono host does with the right channels.
    if (optional)
        s << "\t\tlv2:portProperty lv2:connectionOptional ;\n";
    return s;
}

// The parameter's ID is used unchanged as the port symbol, so it must be a valid LV2 symbol:
// letters, digits and underscores, not starting with a digit. Changing an ID breaks the link to
// whatever a host has stored under that symbol.
juce::String parameterPort (const juce::RangedAudioParameter& p, std::uint32_t index)
{
    // The bounds are in the parameter's plain units, not the normalised 0 to 1, so default and
    // preset values must be plain as well.
    const auto& range = p.getNormalisableRange();
    const auto defaultValue = Lv2PortValue::defaultOf (p);
    juce::String s;
    s << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
      << "\t\tlv2:index " << (int) index << " ;\n"
      << "\t\tlv2:symbol " << quoted (p.paramID) << " ;\n"
      << "\t\tlv2:name " << quoted (p.getName (1024)) << " ;\n"
      << "\t\tlv2:default " << number (defaultValue) << " ;\n"
      << "\t\tlv2:minimum " << number (range.start) << " ;\n"
      << "\t\tlv2:maximum " << number (range.end) << " ;\n";

    if (dynamic_cast<const juce::AudioParameterBool*> (&p) != nullptr)
    {
        s << "\t\tlv2:portProperty lv2:toggled ;\n";
    }
    else if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&p))
    {
        s << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n";
        // A choice's port value is its index, so three choices give scale points 0, 1 and 2,
        // matching the parameter's range of 0 to 2.
        for (int i = 0; i < choice->choices.size(); ++i)
            s << "\t\tlv2:scalePoint [ rdfs:label " << quoted (choice->choices[i]) << " ; rdf:value "
              << number ((float) i) << " ] ;\n";
    }
    else
    {
        if (const auto unit = unitOf (p.paramID); unit.isNotEmpty())
            s << "\t\tunits:unit " << unit << " ;\n";
        if (isLogarithmic (p.paramID))
            s << "\t\tlv2:portProperty pprop:logarithmic ;\n";
    }

    return s;
}

juce::String presetSlug (const juce::String& name)
{
    juce::String slug;
    // The limit of 128 is needed because isLetterOrDigit also accepts accented and other non-ASCII
    // letters. Each replaced character gives one underscore: "Pad 2 (soft)" becomes Pad_2__soft_.
    // Names that differ only in replaced characters share a slug, and so a URI.
    for (auto c : name)
        slug << (juce::CharacterFunctions::isLetterOrDigit (c) && c < 128 ? juce::String::charToString (c) : "_");
    return slug;
}
} // namespace

namespace Lv2DataWriter
{
// The ":bank:" part keeps a category apart from a preset of the same name.
juce::String bankUri (const juce::String& category)
{
    return Lv2Uris::plugin() + ":bank:" + presetSlug (category);
}

// Both the manifest and presets.ttl take the URI from here. Renaming a preset changes its URI, so
// a host that remembers the old one no longer finds it.
juce::String presetUri (const juce::String& presetName)
{
    return Lv2Uris::plugin() + ":preset:" + presetSlug (presetName);
}

// A host reads this file first to learn what the bundle offers, then follows rdfs:seeAlso for
// details. It therefore holds just the type, the binary or the plug-in it applies to, and that
// pointer.
juce::String manifest (const SorvelAudioProcessor&, const Identity& id)
{
    juce::String s (prefixes);
    s << uriRef (Lv2Uris::plugin()) << "\n"
      << "\ta lv2:Plugin ;\n"
      << "\tlv2:binary <" << id.binary << "> ;\n"
      << "\trdfs:seeAlso <dsp.ttl> .\n\n"
      << uriRef (Lv2Uris::ui()) << "\n"
      << "\ta ui:X11UI ;\n"
      << "\tlv2:binary <" << id.binary << "> ;\n"
      << "\trdfs:seeAlso <ui.ttl> .\n";

    for (int i = 0; i < FactoryPresets::count(); ++i)
        s << "\n" << uriRef (presetUri (FactoryPresets::info (i).name)) << "\n"
          << "\ta pset:Preset ;\n"
          << "\tlv2:appliesTo " << uriRef (Lv2Uris::plugin()) << " ;\n"
          << "\trdfs:seeAlso <presets.ttl> .\n";

    return s;
}

juce::String plugin (SorvelAudioProcessor& processor, const Identity& id)
{
    using namespace Lv2PortLayout;
    // For "1.4.2" the minor version is 4 and the micro version 2; the leading 1 appears only in
    // doap:revision. A part that is absent reads as an empty string and gives 0, so "1.4" has
    // micro version 0.
    const auto version = juce::StringArray::fromTokens (id.version, ".", {});

    juce::String s (prefixes);
    s << uriRef (Lv2Uris::plugin()) << "\n"
      << "\ta lv2:Plugin ;\n"
      << "\tdoap:name " << quoted (id.name) << " ;\n"
      << "\tdoap:description " << quoted (id.name) << " ;\n"
      << "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " << quoted (id.maker) << " ;\n\t] ;\n"
      << "\tdoap:release [\n\t\ta doap:Version ;\n\t\tdoap:revision " << quoted (id.version) << " ;\n\t] ;\n"
      << "\tlv2:minorVersion " << version[1].getIntValue() << " ;\n"
      << "\tlv2:microVersion " << version[2].getIntValue() << " ;\n"
      << "\tlv2:requiredFeature urid:map ;\n"
      << "\tlv2:optionalFeature lv2:hardRTCapable , opts:options , bufs:boundedBlockLength ;\n"
      << "\topts:supportedOption bufs:maxBlockLength , bufs:nominalBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n"
      << "\tui:ui " << uriRef (Lv2Uris::ui()) << " ;\n"
      << "\tlv2:port [\n";

    // Each entry is the inside of one port node. Hosts go by the written lv2:index, not by the
    // order of the entries.
    juce::StringArray ports;
    ports.add (audioPort (audioInLeft, true, 1, false));
    ports.add (audioPort (audioInRight, true, 2, true));
    ports.add (audioPort (audioOutLeft, false, 1, false));
    ports.add (audioPort (audioOutRight, false, 2, true));
    // The main event input: the lv2:control designation tells hosts to send their MIDI and
    // transport events here. The minimum size asks for a buffer of at least 8192 bytes.
    ports.add ((Text()
               << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
               << "\t\tlv2:index " << (int) events << " ;\n"
               << "\t\tlv2:symbol \"in\" ;\n"
               << "\t\tlv2:name \"MIDI In\" ;\n"
               << "\t\tatom:bufferType atom:Sequence ;\n"
               << "\t\tatom:supports midi:MidiEvent , time:Position ;\n"
               << "\t\tlv2:designation lv2:control ;\n"
               << "\t\trsz:minimumSize 8192 ;\n").text);
    // A second event input for transport positions alone, which a host may leave unconnected.
    ports.add ((Text()
               << "\t\ta lv2:InputPort , atom:AtomPort ;\n"
               << "\t\tlv2:index " << (int) transport << " ;\n"
               << "\t\tlv2:symbol \"time\" ;\n"
               << "\t\tlv2:name \"Transport\" ;\n"
               << "\t\tatom:bufferType atom:Sequence ;\n"
               << "\t\tatom:supports time:Position ;\n"
               << "\t\tlv2:portProperty lv2:connectionOptional ;\n").text);
    // The declared range runs from 0 to 0, so a plug-in that came to report a delay would need a
    // wider one here.
    ports.add ((Text()
               << "\t\ta lv2:OutputPort , lv2:ControlPort ;\n"
               << "\t\tlv2:index " << (int) latency << " ;\n"
               << "\t\tlv2:symbol \"latency\" ;\n"
               << "\t\tlv2:name \"Latency\" ;\n"
               << "\t\tlv2:designation lv2:latency ;\n"
               << "\t\tlv2:portProperty lv2:reportsLatency , lv2:integer , pprop:notOnGUI ;\n"
               << "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 0 ;\n\t\tlv2:default 0 ;\n"
               << "\t\tunits:unit units:frame ;\n").text);
    ports.add ((Text()
               << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               << "\t\tlv2:index " << (int) freeWheeling << " ;\n"
               << "\t\tlv2:symbol \"freeWheeling\" ;\n"
               << "\t\tlv2:name \"Free Wheeling\" ;\n"
               << "\t\tlv2:designation lv2:freeWheeling ;\n"
               << "\t\tlv2:portProperty lv2:toggled , pprop:notOnGUI ;\n"
               << "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n\t\tlv2:default 0 ;\n").text);
    // The opposite sense of a bypass switch: 1 means processing, and as the default it keeps the
    // plug-in running in hosts that never touch the port.
    ports.add ((Text()
               << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
               << "\t\tlv2:index " << (int) enabled << " ;\n"
               << "\t\tlv2:symbol \"enabled\" ;\n"
               << "\t\tlv2:name \"Enabled\" ;\n"
               << "\t\tlv2:designation lv2:enabled ;\n"
               << "\t\tlv2:portProperty lv2:toggled , pprop:notOnGUI ;\n"
               << "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n\t\tlv2:default 1 ;\n").text);

    const auto& parameters = processor.getParameters();
    // The index comes from the position in the full parameter list, so a parameter that is not
    // ranged would leave a gap rather than shift the ports after it. Inserting or reordering
    // parameters renumbers the ports that follow.
    for (int i = 0; i < parameters.size(); ++i)
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameters[i]))
            ports.add (parameterPort (*ranged, firstParameter + (std::uint32_t) i));

    // The header text has already opened the first bracket and the separator closes and reopens
    // between entries, so only the last one remains to be closed here.
    s << ports.joinIntoString ("\t] , [\n") << "\t] .\n";
    return s;
}

// Requiring instance-access means the window is given a pointer to the running plug-in, so it
// works only in hosts that keep both in one process. That URI is written out in full since the
// shared block declares no prefix for it.
juce::String ui (const Identity& id)
{
    juce::String s (prefixes);
    s << uriRef (Lv2Uris::ui()) << "\n"
      << "\ta ui:X11UI ;\n"
      << "\tlv2:binary <" << id.binary << "> ;\n"
      << "\tlv2:requiredFeature ui:parent , <http://lv2plug.in/ns/ext/instance-access> , ui:idleInterface ;\n"
      << "\tlv2:optionalFeature ui:resize , ui:touch ;\n"
      << "\tlv2:extensionData ui:idleInterface , ui:resize .\n";
    return s;
}

juce::String presets (SorvelAudioProcessor& processor)
{
    juce::String s (prefixes);
    const auto& parameters = processor.getParameters();

    // The categories, as banks a host may group the presets by.
    juce::StringArray categories;
    // Collects each category once, in order of first appearance. Presets with an empty category
    // create no bank and get no pset:bank line below.
    for (int i = 0; i < FactoryPresets::count(); ++i)
        if (const auto category = FactoryPresets::info (i).category; category.isNotEmpty())
            categories.addIfNotAlreadyThere (category);

    for (const auto& category : categories)
        s << uriRef (bankUri (category)) << "\n"
          << "\ta pset:Bank ;\n"
          << "\tlv2:appliesTo " << uriRef (Lv2Uris::plugin()) << " ;\n"
          << "\trdfs:label " << quoted (category) << " .\n\n";

    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        const auto info = FactoryPresets::info (i);
        const auto block = FactoryPresets::state (i);
        // Must come before the port values are read below, since those are taken from the
        // processor, not from the block. Each pass replaces the sound of the preset before.
        processor.setStateInformation (block.getData(), (int) block.getSize());

        s << uriRef (presetUri (info.name)) << "\n"
          << "\ta pset:Preset ;\n"
          << "\tlv2:appliesTo " << uriRef (Lv2Uris::plugin()) << " ;\n"
          << "\trdfs:label " << quoted (info.name) << " ;\n";

        if (info.category.isNotEmpty())
            s << "\tpset:bank " << uriRef (bankUri (info.category)) << " ;\n";

        juce::StringArray portValues;
        for (int p = 0; p < parameters.size(); ++p)
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameters[p]);
            // Retrigger is a trigger, not part of a sound.
            if (ranged == nullptr || ranged->paramID == juce::String (ParameterIds::retrigger))
                continue;
            // The value the state gives the processor, not one read back
            // through the parameter's range.
            const auto plain = processor.valueTreeState.getRawParameterValue (ranged->paramID)->load();
            // Hosts match these entries to the ports in dsp.ttl by symbol, so this must be the
            // same ID that parameterPort writes.
            portValues.add ("\t\tlv2:symbol " + quoted (ranged->paramID) + " ;\n\t\tpset:value " + number (plain)
                            + " ;\n");
        }

        // The port values cover parameters only, so the complete state block goes along with them.
        // Base64 text holds no quotes or backslashes and can stand between quotes without
        // escaping.
        s << "\tlv2:port [\n" << portValues.joinIntoString ("\t] , [\n") << "\t] ;\n"
          << "\tstate:state [\n"
          << "\t\t" << uriRef (Lv2Uris::preset()) << " \"" << juce::Base64::toBase64 (block.getData(), block.getSize())
          << "\"^^xsd:base64Binary ;\n"
          << "\t\t" << uriRef (Lv2Uris::presetName()) << " " << quoted (info.name) << " ;\n"
          << "\t] .\n\n";
    }

    return s;
}

bool writeAll (SorvelAudioProcessor& processor, const Identity& identity, const juce::File& folder, juce::String& error)
{
    // All four texts are complete before the first file is touched. The list is evaluated in
    // order, so plugin() sees the processor before presets() loads the factory states into it.
    const std::pair<const char*, juce::String> files[] = {
        { "manifest.ttl", manifest (processor, identity) },
        { "dsp.ttl", plugin (processor, identity) },
        { "ui.ttl", ui (identity) },
        { "presets.ttl", presets (processor) },
    };

    for (const auto& [name, text] : files)
    {
        const auto file = folder.getChildFile (name);
        // The two false arguments select UTF-8 without a byte order mark, the encoding Turtle
        // requires, and the last one gives plain line feeds on any platform.
        if (! file.replaceWithText (text, false, false, "\n"))
        {
            // The first failure ends the run; files written before it stay in the folder.
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }

    return true;
}
} // namespace Lv2DataWriter
