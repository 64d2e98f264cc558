/*
 * Moves a hosted plug-in's state between files, memory and the plug-in, and edits a Sorvel state
 * on the way. The first four bytes tell a preset from a host state block, and that decides the
 * path in `read` and `load`. `read` does the checking and `load` does not repeat it, so data from
 * a file should pass through `read` first. `setShapes` and `setTrigger` share one round trip:
 * fetch the state, unwrap its two layers, change attributes, wrap it again and restore it.
 * Settings made in the plug-in before that call are therefore part of what is restored.
 */
#include "PluginState.h"

#include <cstring>

#include "SegmentKindsText.h"
#include "ShapeText.h"
#include "StateBlockCheck.h"
#include "ToolError.h"

namespace PluginState
{
namespace
{
// Runs `use` on the plug-in's VST3 side, if it has one.
template <typename Use>
bool withVst3Client (juce::AudioPluginInstance& plugin, Use&& use)
{
    // The plug-in calls back the method for its own format, so for a plug-in that is not VST3
    // `use` does not run and `visited` stays false. The reference to `use` is enough because the
    // visit ends before this function returns.
    struct Visitor : juce::ExtensionsVisitor
    {
        explicit Visitor (Use& u) : use (u) {}
        void visitVST3Client (const VST3Client& client) override
        {
            use (client);
            visited = true;
        }
        Use& use;
        bool visited = false;
    } visitor { use };

    plugin.getExtensions (visitor);
    return visitor.visited;
}

bool isPreset (const juce::MemoryBlock& data)
{
    // The size is tested first so that the comparison does not read past a block shorter than four
    // bytes.
    return data.getSize() >= 4 && std::memcmp (data.getData(), "VST3", 4) == 0;
}
} // namespace

namespace
{
// Rewrites a hosted Sorvel's own state (the "SorvelState" XML inside the
// host's block) with `edit`; `option` names the command-line option for the
// refusal when the plug-in keeps no such state.
template <typename Edit>
void editOwnState (juce::AudioPluginInstance& plugin, const juce::String& option, Edit&& edit)
{
    // Always throws, so the code after each check can use the pointers it tested.
    const auto refuse = [&plugin, &option]
    { throw ToolError (ExitCode::badParameter, option + ": the plug-in " + plugin.getName() + " keeps no Sorvel state"); };

    // The host's block holds the plug-in's own block, base64-encoded, which
    // the framework's wrapper may have followed with data of its own (kept).
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = host != nullptr ? host->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock own;

    // The least size of 9 is the framework's frame around an empty text: 4 bytes of marker, 4 of
    // length and a closing zero. It also makes the read of the length below stay inside the block.
    if (component == nullptr || ! own.fromBase64Encoding (component->getAllSubText()) || own.getSize() < 9)
        refuse();

    const auto xml = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());

    if (xml == nullptr || ! xml->hasTagName ("SorvelState"))
        refuse();

    edit (*xml);

    // The length is taken from the old block, as the new text may be longer or shorter. A stated
    // length of 100 gives 109 bytes in all; in a block of 130 the last 21 are the wrapper's and
    // are copied behind the new text.
    const auto ownLength = (std::size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (own.getData()) + 4) + 9;
    juce::MemoryBlock rewritten;
    juce::AudioProcessor::copyXmlToBinary (*xml, rewritten);

    // The comparison also keeps the unsigned subtraction from wrapping when the stated length
    // reaches past the block.
    if (ownLength < own.getSize())
        rewritten.append (static_cast<const char*> (own.getData()) + ownLength, own.getSize() - ownLength);

    // The old text has to go first, or the new base64 would be joined to it when the element is
    // read.
    component->deleteAllTextElements();
    component->addTextElement (rewritten.toBase64Encoding());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*host, changed);
    plugin.setStateInformation (changed.getData(), (int) changed.getSize());
}
} // namespace

void setShapes (juce::AudioPluginInstance& plugin, const std::vector<ShapeSetting>& shapes)
{
    // Without this, a run with no shapes would still restore the state, and would refuse plug-ins
    // that are not Sorvel.
    if (shapes.empty())
        return;

    editOwnState (plugin, "--shape", [&shapes] (juce::XmlElement& xml) {
        // Indexed by the setting's lane, so the order matters and a new lane needs an entry here.
        // Lane 1 writes "envLowPass" and "envLowPassKinds".
        static const char* const shapeNames[] = { "envVolume", "envLowPass", "envHighPass" };

        for (const auto& setting : shapes)
        {
            const juce::String name (shapeNames[setting.lane]);
            xml.setAttribute (name, juce::String (toPointsText (setting.shape)));

            // Without kinds the attribute is removed, since the one already in the state belongs
            // to the points just replaced.
            if (const auto kinds = toKindsText (setting.shape); ! kinds.empty())
                xml.setAttribute (name + "Kinds", juce::String (kinds));
            else
                xml.removeAttribute (name + "Kinds");
        }
    });
}

void setTrigger (juce::AudioPluginInstance& plugin, const TriggerOptions& trigger)
{
    if (! trigger.any())
        return;

    editOwnState (plugin, "--trigger", [&trigger] (juce::XmlElement& xml) {
        // As the plug-in writes them: each only when not at its default.
        const TriggerSettings defaults;
        // Setting a default means removing the attribute, because the fetched state may still hold
        // an earlier value.
        const auto put = [&xml] (const char* name, bool isDefault, const juce::String& text) {
            if (isDefault)
                xml.removeAttribute (name);
            else
                xml.setAttribute (name, text);
        };

        // An option that was not given holds no value, and its attribute stays as the plug-in
        // saved it.
        if (trigger.source)
            put ("triggerSource", *trigger.source == defaults.source, TriggerSettings::sourceName (*trigger.source));
        if (trigger.thresholdDb)
            put ("triggerThreshold", *trigger.thresholdDb == defaults.thresholdDb, juce::String (*trigger.thresholdDb));
        if (trigger.holdOffMs)
            put ("triggerHoldOff", *trigger.holdOffMs == defaults.holdOffMs, juce::String (*trigger.holdOffMs));
        if (trigger.lookAhead)
            put ("triggerLookAhead", *trigger.lookAhead == defaults.lookAhead, "1");
    });
}

// Goes by the name alone; `read` and `load` go by the content, so a renamed file is still
// recognised there.
bool isPresetFileName (const juce::File& file)
{
    return file.hasFileExtension ("vstpreset");
}

juce::MemoryBlock read (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        throw ToolError (ExitCode::inputUnreadable,
                         (file.isDirectory() ? "the state file is a folder: " : "state file not found: ") + path);

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        throw ToolError (ExitCode::inputUnreadable, "cannot read the state file " + path);

    // A preset is known here by its first four bytes only; the plug-in judges the rest when `load`
    // hands it over.
    if (isPreset (data))
        return data;

    // Checked before the framework's XML reader sees the text, which some
    // damaged texts make run away (StateBlockCheck).
    const auto check = [&path] (const juce::MemoryBlock& block) {
        if (const auto fault = StateBlockCheck::findFault (block.getData(), block.getSize());
            fault != StateBlockCheck::Fault::none)
            throw ToolError (ExitCode::inputUnreadable, "the state file is damaged ("
                                                            + juce::String (StateBlockCheck::describe (fault)) + "): " + path);
    };

    check (data);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());

    if (xml == nullptr || ! xml->hasTagName ("VST3PluginState"))
        throw ToolError (ExitCode::inputUnreadable,
                         "not a saved state (a .vstpreset or a file written by --save-state): " + path);

    // The plug-in's own state travels inside, base64-encoded; a damaged one
    // would be passed on to the plug-in's restore unseen.
    if (const auto* component = xml->getChildByName ("IComponent"))
    {
        juce::MemoryBlock componentState;

        if (componentState.fromBase64Encoding (component->getAllSubText()))
            check (componentState);
    }

    // The file's own bytes are returned; the XML was parsed only to check them.
    return data;
}

void load (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& data, const juce::String& whatItIs)
{
    if (isPreset (data))
    {
        // Starts as false so that a plug-in without a VST3 side, where the lambda does not run, is
        // refused like one that rejects the preset.
        bool accepted = false;
        withVst3Client (plugin, [&] (const juce::ExtensionsVisitor::VST3Client& client)
                        { accepted = client.setPreset (data); });

        if (! accepted)
            throw ToolError (ExitCode::inputUnreadable,
                             "the plug-in " + plugin.getName() + " does not take the preset " + whatItIs);
        return;
    }

    // This call reports no result, so a state the plug-in ignores goes unnoticed here.
    plugin.setStateInformation (data.getData(), (int) data.getSize());
}

juce::MemoryBlock save (juce::AudioPluginInstance& plugin, bool asPreset)
{
    // Stays empty if a preset is asked of a plug-in without a VST3 side, which then ends in the
    // same error as an empty state.
    juce::MemoryBlock data;

    if (asPreset)
        withVst3Client (plugin, [&] (const juce::ExtensionsVisitor::VST3Client& client) { data = client.getPreset(); });
    else
        plugin.getStateInformation (data);

    if (data.isEmpty())
        throw ToolError (ExitCode::renderFailed, "the plug-in " + plugin.getName() + " gave no state to save");

    return data;
}
} // namespace PluginState
