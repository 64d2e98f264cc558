/*
 * Replaces a file by filling a temporary beside it and renaming that over the target. Both write
 * calls end in writeFailingAfter, which resolves links, prepares the folder, fills and closes the
 * temporary, then hands it to commit for the flush and the rename. Links must be resolved first,
 * because the folder and the temporary's name both come from the resolved path. Failures come back
 * as a juce::Result whose message names the file or folder concerned.
 */
#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace AtomicFile
{
namespace
{
// Reads errno, so it must be called before any other system call can overwrite the failure's code.
juce::String systemError()
{
    return juce::String (std::strerror (errno));
}

juce::Result failWriting (const juce::File& target, const juce::String& why)
{
    return juce::Result::fail ("\"" + target.getFileName() + "\" could not be saved in "
                               + target.getParentDirectory().getFullPathName() + ": " + why + ".");
}

// Asks the system to put the file's data on the disk, so that the rename
// below never makes a name point at data the disk does not hold yet.
bool flushToDisk (const juce::File& file)
{
   #if JUCE_WINDOWS
    juce::ignoreUnused (file);
    return true;
   #else
    // A read-only descriptor is enough: fsync covers the file's data however it was written.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
   #endif
}

// The renamed entry belongs to the folder's own data, so the folder needs its own fsync for the
// new name to outlast a power cut. Nothing is returned, because the target has already been
// replaced by then.
void flushFolderToDisk (const juce::File& folder)
{
   #if ! JUCE_WINDOWS
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
   #else
    juce::ignoreUnused (folder);
   #endif
}
} // namespace

juce::File temporaryFor (const juce::File& target)
{
    // A token drawn once per process (several hosts may save into one
    // folder at once) and a count of the calls in it.
    static const auto processToken = juce::String::toHexString (juce::Random().nextInt64());
    static std::atomic<juce::uint32> counter { 0 };
    // The increment is atomic and comes first, so threads saving at once get different numbers,
    // starting at 1. The addition is at most 1 + 9 + 16 + 1 + 10 = 37 bytes, which is
    // temporaryNameExtraBytes.
    return target.getSiblingFile ("." + target.getFileName() + ".partial-" + processToken + "-" + juce::String (++counter));
}

juce::Result resolveLinks (const juce::File& target, juce::File& resolved)
{
    // As many links as the system itself follows in one path.
    constexpr int mostLinks = 40;
    auto file = target;

    for (int followed = 0; file.isSymbolicLink(); ++followed)
    {
        // Tested before the next step, so a chain of 40 links passes, while a file that is still a
        // link after 40 steps is refused and `resolved` stays untouched.
        if (followed == mostLinks)
            return juce::Result::fail ("\"" + target.getFileName() + "\" could not be saved: it is a symbolic link that leads round in a loop.");

        file = file.getLinkedTarget();
    }

    resolved = file;
    return juce::Result::ok();
}

juce::Result prepareFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return juce::Result::ok();

    if (folder.existsAsFile())
        return juce::Result::fail (folder.getFullPathName() + " is a file, not a folder.");

    // Find the nearest part of the path that exists, for a useful message.
    auto existing = folder.getParentDirectory();
    // The root is its own parent, which ends the climb. With only /a present and /a/b/c wanted,
    // `existing` goes from /a/b to /a.
    while (! existing.exists() && existing != existing.getParentDirectory())
        existing = existing.getParentDirectory();

    if (existing.existsAsFile())
        return juce::Result::fail ("The folder " + folder.getFullPathName() + " cannot be made: "
                                   + existing.getFullPathName() + " is a file.");

    if (const auto made = folder.createDirectory(); made.failed() || ! folder.isDirectory())
        return juce::Result::fail ("The folder " + folder.getFullPathName() + " cannot be made"
                                   + (existing.hasWriteAccess() ? juce::String (": " + made.getErrorMessage())
                                                                : " (" + existing.getFullPathName() + " is read-only)")
                                   + ".");

    return juce::Result::ok();
}

// Takes charge of `temporary`, which should be closed and on the target's file system, since a
// POSIX rename does not cross file systems. Both failure paths delete it, so the caller has
// nothing to clean up.
juce::Result commit (const juce::File& temporary, const juce::File& target)
{
    if (! flushToDisk (temporary))
    {
        // Taken before deleteFile, whose own system calls could change errno.
        const auto why = systemError();
        temporary.deleteFile();
        return failWriting (target, "the data could not be put on the disk (" + why + ")");
    }

   #if JUCE_WINDOWS
    const bool moved = temporary.replaceFileIn (target);
    const juce::String why = "the file could not be replaced";
   #else
    const bool moved = std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    const auto why = moved ? juce::String() : systemError();
   #endif

    if (! moved)
    {
        temporary.deleteFile();
        return failWriting (target, why);
    }

    flushFolderToDisk (target.getParentDirectory());
    return juce::Result::ok();
}

juce::Result writeFailingAfter (const juce::File& linkOrTarget, const void* data, size_t size, size_t bytesBeforeFailure)
{
    juce::File target;
    if (const auto resolved = resolveLinks (linkOrTarget, target); resolved.failed())
        return resolved;

    // Tested on the resolved path, so a link to a folder is caught too, before a temporary exists.
    if (target.isDirectory())
        return failWriting (target, "a folder of that name is in the way");

    const auto folder = target.getParentDirectory();
    if (const auto prepared = prepareFolder (folder); prepared.failed())
        return prepared;

    const auto temporary = temporaryFor (target);

    auto out = std::make_unique<juce::FileOutputStream> (temporary);

    if (! out->openedOk())
    {
        const auto why = folder.hasWriteAccess() ? out->getStatus().getErrorMessage() : juce::String ("the folder is read-only");
        out.reset();
        temporary.deleteFile();
        return failWriting (target, why);
    }

    // With `size` 100, a limit of 30 writes 30 bytes and then fails below, while a limit of 100 or
    // more writes them all. Size 0 skips the write call and yields an empty file.
    const bool interrupted = bytesBeforeFailure < size;
    const auto toWrite = interrupted ? bytesBeforeFailure : size;
    bool written = toWrite == 0 || out->write (data, toWrite);
    // The stream buffers its data, so a full disk may show only at this flush; the status is
    // therefore read after it.
    out->flush();
    written = written && ! out->getStatus().failed();
    const auto status = out->getStatus().getErrorMessage();
    // Closes the file before it is deleted or renamed, which Windows can refuse while it is open.
    // The message had to be copied first, as the stream is gone after this.
    out.reset();

    if (interrupted || ! written)
    {
        temporary.deleteFile();
        const auto why = interrupted ? juce::String ("no space left on the disk") : status;
        return failWriting (target, why.isNotEmpty() ? why : juce::String ("the disk refused the data"));
    }

    return commit (temporary, target);
}

juce::Result write (const juce::File& target, const void* data, size_t size)
{
    // A limit equal to the size never counts as an interruption, so this is the ordinary whole
    // write.
    return writeFailingAfter (target, data, size, size);
}

juce::Result write (const juce::File& target, const juce::MemoryBlock& data)
{
    return write (target, data.getData(), data.getSize());
}
} // namespace AtomicFile
