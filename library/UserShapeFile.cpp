#include "UserShapeFile.h"

namespace UserShapeFile
{
juce::Result write (const juce::File&, const UserShape&) { return juce::Result::fail ("not written yet"); }
std::vector<UserShape> list (const juce::File&) { return {}; }
bool read (const juce::File&, UserShape&, juce::String& error) { error = "not written yet"; return false; }
juce::File fileFor (const juce::File& folder, const juce::String& name) { return folder.getChildFile (name + fileExtension); }
juce::String toText (const UserShape&) { return {}; }
bool fromText (const juce::String&, UserShape&, juce::String& error) { error = "not written yet"; return false; }
} // namespace UserShapeFile
