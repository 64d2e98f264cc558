#pragma once

#include <juce_core/juce_core.h>

// The name and category a preset file carries in its metadata.
struct PresetInfo
{
    juce::String name;
    juce::String category;
};

// What reading a preset file gave: on success the plug-in's own state block
// (exactly the bytes getStateInformation writes, ready for
// setStateInformation) and the metadata; on failure a message for the user
// and nothing else.
struct PresetReadResult
{
    bool ok = false;
    juce::String error;
    juce::MemoryBlock state;
    PresetInfo info;
};

// The VST3 preset file (.vstpreset): the "VST3" header, the format version,
// the component's class ID as 32 ASCII hex digits, the offset of the chunk
// list; the chunks' data; the chunk list ("List", a count, then per chunk its
// four-letter ID, offset and size). Sorvel writes two chunks: 'Comp', the
// component state, and 'Info', the metadata XML with the preset's name and
// category. A file written by a host may also hold a 'Cont' (controller)
// chunk, which is ignored, and its 'Comp' chunk may end with the framework's
// wrapper data (the host's Bypass), which is cut off: Bypass is not part of a
// sound.
//
// Reading refuses, with a message naming what is wrong: an empty, truncated
// or oversized (over maximumFileSize) file; a file of another format version
// or for another plug-in; a chunk list that points outside the file or
// overlaps the header; a missing or empty component state; metadata that is
// not UTF-8; and a component state that is not a Sorvel state or that the
// state restore's own check (StateBlockCheck) refuses. Nothing throws.
namespace PresetFile
{
// Files larger than this are refused without being read.
inline constexpr std::int64_t maximumFileSize = 1 << 20;

// The format version written in the header, and the only one read.
inline constexpr std::int32_t formatVersion = 1;

inline constexpr const char* fileExtension = ".vstpreset";

PresetReadResult read (const juce::File& file);
PresetReadResult parse (const juce::MemoryBlock& fileBytes);

// The bytes of a preset file holding `state` (a block as getStateInformation
// writes it) and the metadata.
juce::MemoryBlock write (const juce::MemoryBlock& state, const PresetInfo& info);

// The audio component's class ID as the header writes it (32 hex digits).
juce::String componentClassId();

// Checks a bare state block as a preset's component state is checked: it
// must be the framework's binary XML framing around a "SorvelState" tree
// that StateBlockCheck passes. Returns an empty string when it is, else what
// is wrong.
juce::String checkState (const juce::MemoryBlock& state);
} // namespace PresetFile
