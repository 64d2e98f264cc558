#include "FactoryPresets.h"

namespace FactoryPresets
{
int count() { return 0; }
PresetInfo info (int) { return {}; }
juce::MemoryBlock state (int) { return {}; }
int initIndex() { return 0; }
int indexOf (const juce::String&) { return -1; }
} // namespace FactoryPresets
