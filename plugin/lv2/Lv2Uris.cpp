/*
 * Builds the plug-in's own URIs by adding suffixes to SORVEL_LV2_URI, and has the host map them,
 * with the LV2 ones, to integers. Readers such as Lv2TimeReport then compare numbers instead of
 * strings.
 */
#include "Lv2Uris.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#ifndef SORVEL_LV2_URI
 #error "SORVEL_LV2_URI must name the plug-in"
#endif

namespace Lv2Uris
{
juce::String plugin() { return SORVEL_LV2_URI; }
juce::String ui() { return plugin() + ":UI"; }
// This and the two names below are keys in saved sessions and presets; changing a suffix or the
// base URI leaves state saved before unfound.
juce::String stateString() { return plugin() + ":StateString"; }
juce::String preset() { return plugin() + ":preset"; }
juce::String presetName() { return plugin() + ":presetName"; }
} // namespace Lv2Uris

Lv2Urids::Lv2Urids (const LV2_URID_Map& map)
{
    // The map is used only while constructing; no reference to it is kept.
    const auto m = [&map] (const char* uri) { return map.map (map.handle, uri); };
    atomBlank = m (LV2_ATOM__Blank);
    atomObject = m (LV2_ATOM__Object);
    atomSequence = m (LV2_ATOM__Sequence);
    atomFloat = m (LV2_ATOM__Float);
    atomDouble = m (LV2_ATOM__Double);
    atomInt = m (LV2_ATOM__Int);
    atomLong = m (LV2_ATOM__Long);
    atomBool = m (LV2_ATOM__Bool);
    atomString = m (LV2_ATOM__String);
    atomChunk = m (LV2_ATOM__Chunk);
    midiEvent = m (LV2_MIDI__MidiEvent);
    timePosition = m (LV2_TIME__Position);
    timeFrame = m (LV2_TIME__frame);
    timeSpeed = m (LV2_TIME__speed);
    timeBeat = m (LV2_TIME__beat);
    timeBar = m (LV2_TIME__bar);
    timeBarBeat = m (LV2_TIME__barBeat);
    timeBeatUnit = m (LV2_TIME__beatUnit);
    timeBeatsPerBar = m (LV2_TIME__beatsPerBar);
    timeBeatsPerMinute = m (LV2_TIME__beatsPerMinute);
    bufMaxBlockLength = m (LV2_BUF_SIZE__maxBlockLength);
    bufNominalBlockLength = m (LV2_BUF_SIZE__nominalBlockLength);
    // The temporary string lives until the end of this statement, so its pointer is good only
    // during the map call.
    stateString = m (Lv2Uris::stateString().toRawUTF8());
    preset = m (Lv2Uris::preset().toRawUTF8());
    presetName = m (Lv2Uris::presetName().toRawUTF8());
}
