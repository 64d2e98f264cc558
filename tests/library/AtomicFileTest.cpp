// Whole-file writes: a reader sees the old file or the new one, never half a
// file, and a failed write leaves the old one as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "ScratchFolder.h"

namespace
{
using sorvel::test::fileNamesIn;
using sorvel::test::scratchFolder;

// A file that is missing or cannot be opened reads as an empty string, so comparing with a
// non-empty text also proves that the file exists. Reading follows symbolic links, which lets the
// link test compare a link with its target.
juce::String contentOf (const juce::File& file)
{
    return file.loadFileAsString();
}

// Passes the length in UTF-8 bytes, not in characters, and without the closing null, so the file
// holds exactly the text. Folders missing on the way are left for the write itself to make.
juce::Result writeText (const juce::File& file, const juce::String& text)
{
    return AtomicFile::write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

TEST (AtomicFile, WritesANewFileAndReplacesAnOldOneLeavingNoTemporary)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("sound.vstpreset");

    ASSERT_TRUE (writeText (file, "first").wasOk());
    EXPECT_EQ (contentOf (file), "first");

    ASSERT_TRUE (writeText (file, "second, longer").wasOk());
    EXPECT_EQ (contentOf (file), "second, longer");

    // A null pointer with a size of zero is a valid write: it must leave the file in place with no
    // bytes, not fail or delete it.
    ASSERT_TRUE (AtomicFile::write (file, nullptr, 0).wasOk());
    EXPECT_EQ (file.getSize(), 0);

    // The exact list checks two things at once: the target is still there, and none of the three
    // writes left a second file beside it.
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray { "sound.vstpreset" });
}

// A file kept elsewhere and linked in stays linked: the write replaces the
// file at the end of the links, atomically in that file's own folder, and
// every link sees the new data. A chain that loops is refused untouched.
TEST (AtomicFile, WritesThroughSymbolicLinksToTheFileTheyShare)
{
    const auto folder = scratchFolder();
    const auto shared = folder.getChildFile ("synced/Pump.vstpreset");
    // The folder "synced" does not exist yet, so this first write has to make it.
    ASSERT_TRUE (writeText (shared, "shared, old").wasOk());

    const auto library = folder.getChildFile ("library");
    ASSERT_TRUE (library.createDirectory());
    const auto direct = library.getChildFile ("Pump.vstpreset");
    const auto chained = library.getChildFile ("Again.vstpreset");
    ASSERT_TRUE (shared.createSymbolicLink (direct, false));
    // A relative link resolves from the folder it stands in, so this one leads to
    // library/Pump.vstpreset, itself a link. The chain is Again, then Pump, then the shared file.
    // A write that followed one link and stopped would replace the inner link.
    ASSERT_EQ (::symlink ("Pump.vstpreset", chained.getFullPathName().toRawUTF8()), 0); // relative, to the other link

    // Each pass writes its own text, so the second cannot succeed on what the first left behind.
    for (const auto& [link, text] : { std::pair { direct, "through the link" }, std::pair { chained, "through two links" } })
    {
        SCOPED_TRACE (link.getFileName());
        ASSERT_TRUE (writeText (link, text).wasOk());
        // Renaming a temporary onto the link's own path would put a plain file there and leave the
        // shared file old. These two checks and the content of the shared file rule that out.
        EXPECT_TRUE (direct.isSymbolicLink());
        EXPECT_TRUE (chained.isSymbolicLink());
        EXPECT_EQ (contentOf (shared), text);
        EXPECT_EQ (contentOf (direct), text);
        // Two folders are listed because a temporary could be left beside the link or beside the
        // real file.
        EXPECT_EQ (fileNamesIn (library), (juce::StringArray { "Again.vstpreset", "Pump.vstpreset" }));
        EXPECT_EQ (fileNamesIn (shared.getParentDirectory()), juce::StringArray { "Pump.vstpreset" });
    }

    // A points to B and B back to A, so following them reaches no file. The write has to notice
    // this and give up instead of going round without end.
    const auto loopA = library.getChildFile ("A.vstpreset"), loopB = library.getChildFile ("B.vstpreset");
    ASSERT_EQ (::symlink ("B.vstpreset", loopA.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("A.vstpreset", loopB.getFullPathName().toRawUTF8()), 0);
    const auto refused = writeText (loopA, "never");
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("loop")) << refused.getErrorMessage();
    EXPECT_TRUE (loopA.isSymbolicLink());
    EXPECT_TRUE (loopB.isSymbolicLink());
    // Four names are the two good links and the two looping ones. A fifth would be a leftover
    // temporary, a missing one a link that was lost.
    EXPECT_EQ (fileNamesIn (library).size(), 4);
}

TEST (AtomicFile, CreatesMissingFolders)
{
    const auto file = scratchFolder().getChildFile ("a/b/c/shape.sorvelshape");

    ASSERT_TRUE (writeText (file, "text").wasOk());
    EXPECT_EQ (contentOf (file), "text");
}

TEST (AtomicFile, AWriteThatFailsPartWayLeavesTheOldFileWholeAndNoTemporary)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("keep.vstpreset");
    const juce::String old = "the old preset, which must survive";
    ASSERT_TRUE (writeText (file, old).wasOk());

    // Nine bytes repeated 1000 times make 9000, enough for the stops below to fall at clearly
    // different stages of the write.
    const juce::String replacement = juce::String::repeatedString ("new data ", 1000);

    // The stops are before the first byte, after one byte, in the middle at 4096, and at 8999,
    // where a single byte is missing and the new file looks almost complete.
    for (const size_t stopAt : { (size_t) 0, (size_t) 1, (size_t) 4096, replacement.getNumBytesAsUTF8() - 1 })
    {
        const auto result = AtomicFile::writeFailingAfter (file, replacement.toRawUTF8(), replacement.getNumBytesAsUTF8(), stopAt);

        EXPECT_TRUE (result.failed()) << "stopped after " << stopAt << " bytes";
        // The message has to carry both the file's name and the cause, since a user sees nothing
        // else of the failure.
        EXPECT_TRUE (result.getErrorMessage().contains ("keep.vstpreset")) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains ("no space left")) << result.getErrorMessage();
        EXPECT_EQ (contentOf (file), old);
        EXPECT_EQ (fileNamesIn (folder), juce::StringArray { "keep.vstpreset" });
    }
}

TEST (AtomicFile, AReallyFullDiskLeavesTheOldFileWhole)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("keep.vstpreset");
    ASSERT_TRUE (writeText (file, "old").wasOk());

    // A file-size limit makes the system refuse the write as a full disk
    // does (the limit's signal ignored, as a host would have it).
    struct rlimit saved {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
    // write call return an error that the code under test can handle.
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowering the soft limit alone keeps the hard limit as it was, so the process may raise it
    // again afterwards without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    // 64 KiB of zeros is sixteen times the limit, so the write must fail part way.
    const juce::MemoryBlock big (64 * 1024, true);
    const auto result = AtomicFile::write (file, big);

    ::setrlimit (RLIMIT_FSIZE, &saved);
    // The limit is lifted before the handler returns, and both before the checks, because they
    // hold for the whole process and would also hit other files the test run writes.
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (contentOf (file), "old");
    EXPECT_EQ (fileNamesIn (folder), juce::StringArray { "keep.vstpreset" });
}

TEST (AtomicFile, AFailedWriteOfANewFileLeavesNothing)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("new.vstpreset");

    // Three of six bytes are let through, so a temporary has begun when the write fails. With no
    // old file to keep, the folder must end up empty.
    EXPECT_TRUE (AtomicFile::writeFailingAfter (file, "abcdef", 6, 3).failed());
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (fileNamesIn (folder).isEmpty());
}

TEST (AtomicFile, RefusesWithAClearMessageWhereNoFileCanBeWritten)
{
    const auto folder = scratchFolder();

    // A file standing where a folder would have to be made.
    const auto blocker = folder.getChildFile ("Presets");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // Making the folder Drums would need Presets to be a folder, but it is a plain file. The write
    // must refuse and keep that file's text.
    const auto underFile = AtomicFile::write (blocker.getChildFile ("Drums/x.vstpreset"), "x", 1);
    EXPECT_TRUE (underFile.failed());
    EXPECT_TRUE (underFile.getErrorMessage().contains ("is a file")) << underFile.getErrorMessage();
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");

    // A folder in the way of the file.
    const auto folderInTheWay = folder.getChildFile ("taken.vstpreset");
    ASSERT_TRUE (folderInTheWay.createDirectory().wasOk());
    const auto onFolder = AtomicFile::write (folderInTheWay, "x", 1);
    EXPECT_TRUE (onFolder.failed());
    EXPECT_TRUE (folderInTheWay.isDirectory());

    // A file system nobody may write to, whoever runs the test.
    const auto readOnly = AtomicFile::write (juce::File ("/proc/sorvel-library/x.vstpreset"), "x", 1);
    EXPECT_TRUE (readOnly.failed());
    EXPECT_TRUE (readOnly.getErrorMessage().contains ("/proc")) << readOnly.getErrorMessage();
}

TEST (AtomicFile, AReadOnlyFolderGivesAClearMessage)
{
    // Root may write into a folder whatever its mode bits say, so the refusal this test waits for
    // would not come.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";

    const auto folder = scratchFolder().getChildFile ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto old = folder.getChildFile ("old.vstpreset");
    ASSERT_TRUE (old.replaceWithText ("old"));
    // The second argument leaves out the folder's contents: old.vstpreset stays writable itself,
    // and the refusal must come from the folder, where a replacement file cannot be made.
    ASSERT_TRUE (folder.setReadOnly (true, false));

    const auto result = AtomicFile::write (old, "new", 3);
    // Unlocked before any check, since files cannot be deleted from a folder without write
    // permission and cleaning up would fail.
    folder.setReadOnly (false, false);

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("read-only")) << result.getErrorMessage();
    EXPECT_EQ (old.loadFileAsString(), "old");
}

TEST (AtomicFile, TemporaryFilesAreHiddenSiblingsThatNeverRepeat)
{
    const auto target = scratchFolder().getChildFile ("x.vstpreset");
    const auto a = AtomicFile::temporaryFor (target);
    const auto b = AtomicFile::temporaryFor (target);

    // The same folder means the same file system, which a rename needs in order to replace the
    // target in one step.
    EXPECT_EQ (a.getParentDirectory(), target.getParentDirectory());
    EXPECT_TRUE (a.getFileName().startsWith ("."));
    // Two names asked for the same target must differ, or two writes at once would mix their bytes
    // in one temporary.
    EXPECT_NE (a, b);
}
} // namespace
