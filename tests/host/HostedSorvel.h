#pragma once

#include <memory>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "TestPaths.h"

// The built Sorvel.vst3 as a host loads it, and what it hands the host back.
namespace sorvel::test
{
inline std::unique_ptr<juce::AudioPluginInstance> loadSorvel()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, vst3Bundle());

    if (types.isEmpty())
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*types.getFirst(), 48000.0, 512, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

// A root property of the plug-in's own state (a lane's shape text, the
// editor's grid...), read from the component's part of the host's state.
inline juce::String stateProperty (juce::AudioPluginInstance& plugin, const char* property)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    const auto outer = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = outer != nullptr ? outer->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return "(no component state)";

    juce::MemoryBlock state;
    state.fromBase64Encoding (component->getAllSubText());
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    return xml != nullptr ? xml->getStringAttribute (property) : "(unreadable state)";
}
} // namespace sorvel::test
