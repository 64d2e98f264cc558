#include "PresetFile.h"

namespace PresetFile
{
PresetReadResult read (const juce::File&) { return { false, "not written yet", {}, {} }; }
PresetReadResult parse (const juce::MemoryBlock&) { return { false, "not written yet", {}, {} }; }
juce::MemoryBlock write (const juce::MemoryBlock&, const PresetInfo&) { return {}; }
juce::String componentClassId() { return {}; }
juce::String checkState (const juce::MemoryBlock&) { return "not written yet"; }
} // namespace PresetFile
