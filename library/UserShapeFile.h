#pragma once

#include <vector>

#include <juce_core/juce_core.h>

// One lane's shape kept by the user: a name and the shape's text form.
struct UserShape
{
    juce::String name;
    juce::String shapeText;
};

// A user shape file (.sorvelshape): small UTF-8 text, one field a line:
//   SorvelShape 1
//   name=<the name>
//   shape=<the shape text>
// The first line names the format and its version; a file of a later
// version, or one whose shape text does not read, is refused. The file's
// name is the shape's name (mended by SafeFileName) plus the extension.
namespace UserShapeFile
{
inline constexpr const char* fileExtension = ".sorvelshape";
inline constexpr int formatVersion = 1;

// Files larger than this are refused without being read.
inline constexpr std::int64_t maximumFileSize = 64 * 1024;

// Writes the shape into the folder (created if missing), atomically,
// replacing a shape of the same name. The name must be safe
// (SafeFileName::isSafe) and the shape text readable.
juce::Result write (const juce::File& folder, const UserShape& shape);

// Gives the shape kept under `name` the name `newName` (which must be safe):
// the file under the new name is written whole before the old one goes.
// Refused, with a message for the user, when there is no such shape, when
// another shape has the new name, or when a file cannot be written or
// removed; the old file then stays as it was.
juce::Result rename (const juce::File& folder, const juce::String& name, const juce::String& newName);

// Removes the shape kept under `name`; refused with a message when it is not
// there or cannot be removed.
juce::Result remove (const juce::File& folder, const juce::String& name);

// The readable shapes in the folder, sorted by name; others are skipped.
std::vector<UserShape> list (const juce::File& folder);

bool read (const juce::File& file, UserShape& shape, juce::String& error);

// The file a shape of this name is kept in.
juce::File fileFor (const juce::File& folder, const juce::String& name);

// The file's text for a shape.
juce::String toText (const UserShape& shape);

// Reads a file's text; false with a message when it is not a shape file.
bool fromText (const juce::String& text, UserShape& shape, juce::String& error);
} // namespace UserShapeFile
