/*
 * Keeps named shapes as small text files in a folder and turns them back into UserShape values.
 * Reading takes the raw bytes through size, encoding and text checks to the line parser, and the
 * caller's shape is assigned once all of that has passed. Writing checks the name and the shape
 * text first, then hands the finished text to AtomicFile. Renaming is built from the two: a read
 * of the old file, a write of the new one, then a delete. No state is held between calls.
 */
#include "UserShapeFile.h"

#include <algorithm>

#include "AtomicFile.h"
#include "EnvelopeShape.h"
#include "SafeFileName.h"
#include "ShapeText.h"
#include "StateBlockCheck.h"

namespace UserShapeFile
{
namespace
{
constexpr const char* magic = "SorvelShape";

bool isReadableShape (const juce::String& text)
{
    // The overload for EnvelopeShape parses into a scratch object that is thrown away; just its
    // verdict counts.
    EnvelopeShape shape;
    return fromText (shape, text.toStdString());
}
} // namespace

juce::File fileFor (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + fileExtension);
}

juce::String toText (const UserShape& shape)
{
    juce::String text;
    text << magic << " " << formatVersion << "\n"
         << "name=" << shape.name << "\n"
         << "shape=" << shape.shapeText << "\n";
    return text;
}

bool fromText (const juce::String& text, UserShape& shape, juce::String& error)
{
    // Empty lines at the end are dropped, but one between fields has no '=' and is refused below.
    auto lines = juce::StringArray::fromLines (text);
    while (! lines.isEmpty() && lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);

    const auto header = lines[0];
    // The space is part of the test, so a longer word that starts with the same letters is
    // refused. Empty text fails here too.
    if (! header.startsWith (juce::String (magic) + " "))
    {
        error = "it is not a Sorvel shape file";
        return false;
    }

    const auto versionText = header.fromFirstOccurrenceOf (" ", false, false).trim();
    // Nine digits at most keep the number inside an int: 999999999 fits, while a longer run could
    // overflow.
    if (! versionText.containsOnly ("0123456789") || versionText.isEmpty() || versionText.length() > 9)
    {
        error = "its format version is not readable";
        return false;
    }

    if (const auto version = versionText.getIntValue(); version != formatVersion)
    {
        error = "it is in shape format version " + versionText + ", which this version cannot read";
        return false;
    }

    UserShape read;
    bool hasShape = false;

    for (int i = 1; i < lines.size(); ++i)
    {
        const auto& line = lines[i];
        const auto key = line.upToFirstOccurrenceOf ("=", false, false);
        // Split at the first '=', so "name=a=b" gives the value "a=b". When a key comes twice, the
        // later line wins.
        const auto value = line.fromFirstOccurrenceOf ("=", false, false);

        if (! line.containsChar ('='))
        {
            error = "line " + juce::String (i + 1) + " is not a field";
            return false;
        }

        if (key == "name")
            read.name = value;
        else if (key == "shape")
        {
            read.shapeText = value;
            hasShape = true;
        }
        // Fields of later minor additions are passed over.
    }

    if (! hasShape || ! isReadableShape (read.shapeText))
    {
        error = hasShape ? "its shape is not readable" : "it holds no shape";
        return false;
    }

    shape = read;
    return true;
}

bool read (const juce::File& file, UserShape& shape, juce::String& error)
{
    // Returns false, so each check below can set the message and fail in one statement.
    const auto named = [&] (const juce::String& why) {
        error = "\"" + file.getFileName() + "\" was not loaded: " + why + ".";
        return false;
    };

    if (! file.existsAsFile())
        return named ("the file does not exist");

    if (file.getSize() == 0)
        return named ("the file is empty");

    if (file.getSize() > maximumFileSize)
        return named ("the file is larger than 64 KiB, far larger than any shape");

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return named ("the file cannot be read");

    // Measured again on the loaded bytes, as the file may have grown since the first check. This
    // also keeps the cast to int below in range.
    if (bytes.getSize() > (size_t) maximumFileSize)
        return named ("the file is larger than 64 KiB, far larger than any shape");

    if (! StateBlockCheck::isWellFormedUtf8 (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
        return named ("it is not UTF-8 text");

    // A zero byte is valid UTF-8, so it needs a test of its own.
    if (bytes.getSize() > 0 && std::memchr (bytes.getData(), 0, bytes.getSize()) != nullptr)
        return named ("it is not text");

    UserShape parsed;
    juce::String why;
    if (! fromText (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()), parsed, why))
        return named (why);

    if (parsed.name.isEmpty())
        parsed.name = file.getFileNameWithoutExtension();

    shape = parsed;
    return true;
}

juce::Result write (const juce::File& folder, const UserShape& shape)
{
    // A safe name also has no line break, which would split the name field into two lines of the
    // file.
    if (! SafeFileName::isSafe (shape.name))
        return juce::Result::fail ("\"" + shape.name + "\" cannot be used as a shape's name.");

    if (! isReadableShape (shape.shapeText))
        return juce::Result::fail ("The shape \"" + shape.name + "\" is not a readable shape.");

    const auto text = toText (shape);
    return AtomicFile::write (fileFor (folder, shape.name), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

namespace
{
juce::String quotedName (const juce::String& name)
{
    return juce::String::fromUTF8 ("\xe2\x80\x9c") + name + juce::String::fromUTF8 ("\xe2\x80\x9d");
}
} // namespace

juce::Result rename (const juce::File& folder, const juce::String& name, const juce::String& newName)
{
    if (! SafeFileName::isSafe (name))
        return juce::Result::fail ("There is no shape named " + quotedName (name) + ".");

    if (! SafeFileName::isSafe (newName))
        return juce::Result::fail (quotedName (newName) + " cannot be a shape's name: it is empty or holds characters a file name cannot.");

    const auto source = fileFor (folder, name);
    const auto target = fileFor (folder, newName);
    UserShape shape;
    juce::String error;

    // Read first, so that a missing or damaged source fails before anything is written.
    if (! read (source, shape, error))
        return juce::Result::fail ("The shape " + quotedName (name) + " cannot be renamed: " + error);

    if (target == source)
        return juce::Result::ok();

    // A name differing only in case is the same file where names ignore case.
    const bool sameFile = target.exists() && target.getFileIdentifier() == source.getFileIdentifier();

    // A link whose target is gone does not count as existing, so links are asked about separately.
    if ((target.exists() || target.isSymbolicLink()) && ! sameFile)
        return juce::Result::fail ("A shape named " + quotedName (newName) + " already exists.");

    shape.name = newName;

    if (const auto written = write (folder, shape); written.failed())
        return written;

    // When both names mean one file, deleting the source would remove what was just written. If
    // the delete fails, both files remain.
    if (! sameFile && ! source.deleteFile())
        return juce::Result::fail ("The shape was copied to " + quotedName (newName) + " but " + quotedName (source.getFileName())
                                   + " could not be removed.");

    return juce::Result::ok();
}

juce::Result remove (const juce::File& folder, const juce::String& name)
{
    const auto file = fileFor (folder, name);

    if (! SafeFileName::isSafe (name) || ! file.existsAsFile())
        return juce::Result::fail ("The shape " + quotedName (name) + " is no longer there.");

    if (! file.deleteFile())
        return juce::Result::fail ("The shape " + quotedName (name) + " could not be deleted from "
                                   + folder.getFullPathName() + ".");

    return juce::Result::ok();
}

std::vector<UserShape> list (const juce::File& folder)
{
    std::vector<UserShape> shapes;

    if (! folder.isDirectory())
        return shapes;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, juce::String ("*") + fileExtension,
                                                           juce::File::findFiles))
    {
        const auto file = entry.getFile();
        // write() cannot make such a file, since a safe name has no leading dot.
        if (file.getFileName().startsWithChar ('.'))
            continue;

        UserShape shape;
        juce::String error;
        if (read (file, shape, error))
        {
            // The file's name is what names the shape in the library.
            shape.name = file.getFileNameWithoutExtension();
            shapes.push_back (std::move (shape));
        }
    }

    // Natural order compares digit runs by value: "Pump 2" comes before "Pump 10".
    std::sort (shapes.begin(), shapes.end(), [] (const UserShape& a, const UserShape& b) {
        return a.name.compareNatural (b.name) < 0;
    });
    return shapes;
}
} // namespace UserShapeFile
