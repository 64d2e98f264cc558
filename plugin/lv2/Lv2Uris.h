#pragma once

#include <lv2/urid/urid.h>

#include <juce_core/juce_core.h>

// The plug-in's own URIs, and the URIDs of every URI the instance reads or
// writes, mapped once when it is created (the host's map may lock or
// allocate, so never from run()).
namespace Lv2Uris
{
// The plug-in, its window, and the state properties. stateString holds the
// saved state block as the earlier LV2 build wrote it (the framework's
// base64 text), so sessions saved by either read in the other; preset holds
// a factory or user preset's state block, which loads as the preset bar
// loads a sound.
juce::String plugin();
juce::String ui();
juce::String stateString();
juce::String preset();
juce::String presetName();
} // namespace Lv2Uris

struct Lv2Urids
{
    explicit Lv2Urids (const LV2_URID_Map& map);

    LV2_URID atomBlank, atomObject, atomSequence, atomFloat, atomDouble, atomInt, atomLong, atomBool, atomString,
        atomChunk, midiEvent, timePosition, timeFrame, timeSpeed, timeBeat, timeBar, timeBarBeat, timeBeatUnit,
        timeBeatsPerBar, timeBeatsPerMinute, bufMaxBlockLength, bufNominalBlockLength, stateString, preset,
        presetName;
};
