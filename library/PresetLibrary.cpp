#include "PresetLibrary.h"

PresetLibrary::PresetLibrary (LibraryFolders folders) : where (std::move (folders)) {}
void PresetLibrary::scan() {}
const std::vector<PresetEntry>& PresetLibrary::entries() const { return list; }
juce::StringArray PresetLibrary::refusedFiles() const { return refused; }
PresetReadResult PresetLibrary::load (const PresetEntry&) const { return { false, "not written yet", {}, {} }; }
juce::Result PresetLibrary::save (const juce::String&, const juce::String&, const juce::MemoryBlock&) { return juce::Result::fail ("not written yet"); }
bool PresetLibrary::exists (const juce::String&, const juce::String&) const { return false; }
juce::Result PresetLibrary::rename (const PresetEntry&, const juce::String&) { return juce::Result::fail ("not written yet"); }
juce::Result PresetLibrary::remove (const PresetEntry&) { return juce::Result::fail ("not written yet"); }
juce::Result PresetLibrary::importFile (const juce::File&) { return juce::Result::fail ("not written yet"); }
juce::Result PresetLibrary::exportTo (const PresetEntry&, const juce::File&) const { return juce::Result::fail ("not written yet"); }
int PresetLibrary::indexOf (const juce::String&) const { return -1; }
juce::String PresetLibrary::keyOf (int) const { return {}; }
juce::File PresetLibrary::userFileFor (const juce::String& name, const juce::String& category) const
{
    return (category.isEmpty() ? where.userPresets : where.userPresets.getChildFile (category)).getChildFile (name + PresetFile::fileExtension);
}
