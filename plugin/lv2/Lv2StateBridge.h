#pragma once

#include <lv2/state/state.h>

#include "Lv2Uris.h"

class SorvelAudioProcessor;

// The LV2 state extension over the processor's saved state.
//
// A session's state is the block getStateInformation writes (the same as
// the VST3's), stored under Lv2Uris::stateString as the framework's base64
// text, as the earlier LV2 build stored it: sessions of either build open in
// the other. A preset (the bundle's factory presets, or one a host saved with
// a preset name) holds its block under Lv2Uris::preset as a chunk and loads
// as the window's preset bar loads a sound: the sound and the preset's name
// change, the instance's own settings stay.
//
// Not the audio thread.
namespace Lv2StateBridge
{
LV2_State_Status store (SorvelAudioProcessor& processor, const Lv2Urids& urids, LV2_State_Store_Function store,
                        LV2_State_Handle handle);
LV2_State_Status retrieve (SorvelAudioProcessor& processor, const Lv2Urids& urids,
                           LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

// The base64 text under which a state block is stored (with the framework's
// size prefix), and back; false for text that is not such a block.
juce::String toText (const juce::MemoryBlock& block);
bool fromText (const juce::String& text, juce::MemoryBlock& block);
} // namespace Lv2StateBridge
