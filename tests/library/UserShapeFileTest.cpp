// A user's own shapes, one small text file each.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ScratchFolder.h"
#include "ShapePresets.h"
#include "ShapeText.h"
#include "UserShapeFile.h"

namespace
{
using sorvel::test::fileNamesIn;
using sorvel::test::scratchFolder;

// Tests give different names different preset numbers, so that a shape stored under the wrong name
// shows up in the comparison of texts.
juce::String presetText (int preset)
{
    return juce::String (toText (makePresetShape (preset)));
}

TEST (UserShapeFile, WritesReadsAndListsShapesByName)
{
    const auto folder = scratchFolder().getChildFile ("Shapes"); // made by the first write
    // The literal is split before the last "e" because a hex escape takes every hex digit that
    // follows it: unsplit, \x9f and "e" would be read as one escape.
    const UserShape unicode { juce::String::fromUTF8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e"), presetText (3) };

    ASSERT_TRUE (UserShapeFile::write (folder, { "Square 10", presetText (6) }).wasOk());
    ASSERT_TRUE (UserShapeFile::write (folder, { "Square 9", presetText (7) }).wasOk());
    ASSERT_TRUE (UserShapeFile::write (folder, unicode).wasOk());

    const auto file = UserShapeFile::fileFor (folder, unicode.name);
    EXPECT_EQ (file.getFileName(), unicode.name + ".sorvelshape");
    // The whole content is compared, so a change in the order of the lines, the version line or
    // the line endings fails here.
    EXPECT_EQ (file.loadFileAsString(), "SorvelShape 1\nname=" + unicode.name + "\nshape=" + unicode.shapeText + "\n");

    UserShape read;
    juce::String error;
    ASSERT_TRUE (UserShapeFile::read (file, read, error)) << error;
    EXPECT_EQ (read.name, unicode.name);
    EXPECT_EQ (read.shapeText, unicode.shapeText);

    // Sorted as people count: 9 before 10.
    const auto shapes = UserShapeFile::list (folder);
    // An assertion rather than an expectation, since the indexing below needs three entries.
    ASSERT_EQ (shapes.size(), 3u);
    EXPECT_EQ (shapes[0].name, unicode.name);
    EXPECT_EQ (shapes[1].name, "Square 9");
    EXPECT_EQ (shapes[2].name, "Square 10");
    EXPECT_EQ (shapes[2].shapeText, presetText (6));

    // Saving again under a name replaces that shape.
    ASSERT_TRUE (UserShapeFile::write (folder, { "Square 9", presetText (8) }).wasOk());
    // Index 1 is still "Square 9", as replacing a shape changes neither the count nor the order.
    EXPECT_EQ (UserShapeFile::list (folder)[1].shapeText, presetText (8));
    // fileNamesIn counts hidden files too, so a temporary file left behind by a write would make
    // this four.
    EXPECT_EQ (fileNamesIn (folder).size(), 3);
}

// The folder starts out empty and no write here may succeed, so the one check at the end covers
// every refused name and the refused shape.
TEST (UserShapeFile, RefusesUnsafeNamesAndUnreadableShapes)
{
    const auto folder = scratchFolder();

    // Besides the empty name and the ones that work as paths, Windows reserves CON for a device
    // and drops a trailing dot, so neither would give a file of that name there.
    for (const auto* name : { "", "..", "../escape", "a/b", "CON", "trailing." })
        EXPECT_TRUE (UserShapeFile::write (folder, { name, presetText (0) }).failed()) << name;

    // The name is acceptable here, so the refusal must come from the shape text, which has a
    // single point.
    EXPECT_TRUE (UserShapeFile::write (folder, { "Bad", "0,1000000,0" }).failed());
    EXPECT_TRUE (fileNamesIn (folder).isEmpty());
}

struct DamagedShape
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* label;
    // The file's bytes. Not a juce::MemoryBlock: the framework counts those,
    // and would take the table, destroyed after its count, for a leak.
    std::string text;
    // A fragment that the error must contain, not the whole message.
    const char* reasonContains;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DamagedShape. Without it, a failure would print the struct's raw bytes.
void PrintTo (const DamagedShape& c, std::ostream* os)
{
    *os << c.label;
}


class DamagedShapeFiles : public ::testing::TestWithParam<DamagedShape>
{
};

// Puts the damaged bytes on disk directly, next to one good shape, then checks that read fails
// with a message naming the file, that list returns the good shape alone, and that neither call
// changed the damaged file.
TEST_P (DamagedShapeFiles, AreRefusedLeftAsTheyAreAndSkippedInTheList)
{
    const auto& c = GetParam();
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("Damaged.sorvelshape");
    const juce::MemoryBlock bytes (c.text.data(), c.text.size());
    // replaceWithData deletes the file when given no bytes, so the "empty" row needs create() to
    // have a file at all.
    ASSERT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (UserShapeFile::write (folder, { "Good", presetText (9) }).wasOk());

    // Marker values: a failed read must not leave a half-read name in the caller's shape.
    UserShape shape { "untouched", "untouched" };
    juce::String error;
    EXPECT_FALSE (UserShapeFile::read (file, shape, error));
    EXPECT_TRUE (error.contains (c.reasonContains)) << error;
    EXPECT_TRUE (error.contains ("Damaged.sorvelshape")) << error;
    EXPECT_EQ (shape.name, "untouched");

    const auto shapes = UserShapeFile::list (folder);
    ASSERT_EQ (shapes.size(), 1u);
    EXPECT_EQ (shapes[0].name, "Good");

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, bytes);
}

// Rows about one bad line keep the rest well formed, so that only that line can cause the refusal.
// The "zero_byte" row passes its length because a plain C string would end at the zero: 14 bytes
// for the first line, 9 for the name line and 24 for the shape line make 47. The "oversized" row
// is one byte over the limit.
INSTANTIATE_TEST_SUITE_P (
    Table, DamagedShapeFiles,
    ::testing::Values (
        DamagedShape { "empty", {}, "empty" },
        DamagedShape { "not_a_shape_file", "hello\n", "not a Sorvel shape file" },
        DamagedShape { "later_version", "SorvelShape 2\nname=x\nshape=0,0,0;1000000,1000000,0\n", "version 2" },
        DamagedShape { "unreadable_version", "SorvelShape one\nname=x\n", "version is not readable" },
        DamagedShape { "no_shape", "SorvelShape 1\nname=x\n", "holds no shape" },
        DamagedShape { "one_point", "SorvelShape 1\nname=x\nshape=0,1000000,0\n", "not readable" },
        DamagedShape { "not_a_field", "SorvelShape 1\nname=x\ngarbage\nshape=0,0,0;1000000,0,0\n", "not a field" },
        DamagedShape { "not_utf8", "SorvelShape 1\nname=\xff\xfe\nshape=0,0,0;1000000,0,0\n", "not UTF-8" },
        DamagedShape { "zero_byte", std::string ("SorvelShape 1\nname=a\0b\nshape=0,0,0;1000000,0,0\n", 47), "not text" },
        DamagedShape { "oversized", std::string ((size_t) UserShapeFile::maximumFileSize + 1, 'x'), "larger than 64 KiB" }),
    [] (const auto& info) { return std::string (info.param.label); });
} // namespace

namespace
{
TEST (UserShapeFileRenameAndRemove, RenameMovesTheShapeWholeAndRefusesWhatWouldLoseOne)
{
    const auto folder = scratchFolder().getChildFile ("Shapes");
    ASSERT_TRUE (UserShapeFile::write (folder, { "Ramp", presetText (4) }).wasOk());
    ASSERT_TRUE (UserShapeFile::write (folder, { "Gate", presetText (6) }).wasOk());

    ASSERT_TRUE (UserShapeFile::rename (folder, "Ramp", "Slow ramp").wasOk());
    // The expected names must be listed in sorted order, as fileNamesIn returns them.
    EXPECT_EQ (fileNamesIn (folder), (juce::StringArray { "Gate.sorvelshape", "Slow ramp.sorvelshape" }));
    UserShape renamed;
    juce::String error;
    ASSERT_TRUE (UserShapeFile::read (UserShapeFile::fileFor (folder, "Slow ramp"), renamed, error)) << error;
    EXPECT_EQ (renamed.name, "Slow ramp");
    EXPECT_EQ (renamed.shapeText, presetText (4));

    // Refusals leave every file as it was.
    struct Refusal
    {
        const char* from;
        const char* to;
        const char* message;
    };

    // A missing source with a usable name ("Gone") and a source that is a path ("../Gate") get
    // different messages. The rows share one folder, so each relies on the refusals before it
    // having changed nothing.
    const Refusal refusals[] = {
        { "Slow ramp", "Gate", "A shape named \xe2\x80\x9cGate\xe2\x80\x9d already exists." },
        { "Slow ramp", "../Outside", "cannot be a shape's name" },
        { "Slow ramp", "", "cannot be a shape's name" },
        { "Gone", "Other", "cannot be renamed" },
        { "../Gate", "Other", "There is no shape named" },
    };

    for (const auto& r : refusals)
    {
        const auto result = UserShapeFile::rename (folder, juce::String::fromUTF8 (r.from), juce::String::fromUTF8 (r.to));
        EXPECT_TRUE (result.failed()) << r.from << " -> " << r.to;
        // The messages hold curly quotes as UTF-8 bytes, so they are decoded before the
        // comparison.
        EXPECT_TRUE (result.getErrorMessage().contains (juce::String::fromUTF8 (r.message))) << result.getErrorMessage();
        EXPECT_EQ (fileNamesIn (folder), (juce::StringArray { "Gate.sorvelshape", "Slow ramp.sorvelshape" }));
    }

    // The same name, or another case of it, keeps the one file.
    EXPECT_TRUE (UserShapeFile::rename (folder, "Gate", "Gate").wasOk());
    // On a file system that ignores case, "GATE" already exists as the very file being renamed,
    // and must not be refused as a clash.
    EXPECT_TRUE (UserShapeFile::rename (folder, "Gate", "GATE").wasOk());
    EXPECT_EQ (UserShapeFile::list (folder).size(), 2u);
}

TEST (UserShapeFileRenameAndRemove, RemoveTakesOnlyTheNamedShape)
{
    const auto folder = scratchFolder().getChildFile ("Shapes");
    ASSERT_TRUE (UserShapeFile::write (folder, { "Ramp", presetText (4) }).wasOk());
    ASSERT_TRUE (UserShapeFile::write (folder, { "Gate", presetText (6) }).wasOk());

    ASSERT_TRUE (UserShapeFile::remove (folder, "Ramp").wasOk());
    EXPECT_EQ (fileNamesIn (folder), (juce::StringArray { "Gate.sorvelshape" }));

    // "Ramp" was removed just above. "../Shapes/Gate" would lead back to the existing Gate file if
    // the name were followed as a path, so it shows that names are not.
    for (auto name : { "Ramp", "../Shapes/Gate", "" })
    {
        const auto result = UserShapeFile::remove (folder, name);
        EXPECT_TRUE (result.failed()) << name;
        EXPECT_TRUE (result.getErrorMessage().contains ("is no longer there")) << result.getErrorMessage();
    }

    EXPECT_EQ (fileNamesIn (folder), (juce::StringArray { "Gate.sorvelshape" }));
}
} // namespace
