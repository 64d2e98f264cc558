/*
 * Writes a file so that its target changes only when the content is complete. The constructor
 * checks the target and picks a temporary name, openStream or write fills that file, and commit
 * renames it onto the target; without a commit the destructor deletes it. A fixed table of paths
 * lets the signal handler remove temporaries when destructors will not run.
 */
#include "SafeOutputFile.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "AtomicFile.h"
#include "ToolError.h"

namespace
{
// Temporary paths still to remove if a signal ends the process. Written on
// the main thread before the file exists; read by the handler, which only
// calls unlink().
constexpr int maxPending = 8;
// Includes the terminating zero.
constexpr size_t maxPathBytes = 4096;

struct PendingPath
{
    std::atomic<bool> used { false };
    char path[maxPathBytes] {};
};

std::array<PendingPath, maxPending> pending;

extern "C" void removePendingAndDie (int signalNumber)
{
    for (auto& entry : pending)
        if (entry.used.load())
            ::unlink (entry.path);

    // Raising the signal again under its default action makes the process end by that signal, as
    // its parent expects.
    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}

void installHandlersOnce()
{
    static const bool installed = []
    {
        for (auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
            std::signal (signalNumber, removePendingAndDie);

        // Past a file-size limit, a write fails like one on a full disk
        // instead of ending the process.
        std::signal (SIGXFSZ, SIG_IGN);
        return true;
    }();
    juce::ignoreUnused (installed);
}

int registerPath (const juce::String& path)
{
    installHandlersOnce();
    const auto utf8 = path.toStdString();

    // A result of -1, here or when the table is full, only means the handler does not cover this
    // file; writing continues.
    if (utf8.size() >= maxPathBytes)
        return -1;

    for (int i = 0; i < maxPending; ++i)
    {
        auto& entry = pending[(size_t) i];

        if (! entry.used.load())
        {
            std::memcpy (entry.path, utf8.c_str(), utf8.size() + 1);
            // Set after the copy, so the handler never sees a half-written path.
            entry.used.store (true);
            return i;
        }
    }

    return -1;
}

void unregisterPath (int slot)
{
    if (slot >= 0)
        pending[(size_t) slot].used.store (false);
}
} // namespace

SafeOutputFile::SafeOutputFile (const juce::File& file) : target (file)
{
    const auto folder = target.getParentDirectory();

    if (target.isDirectory())
        throw ToolError (ExitCode::outputRefused, "the output is a folder: " + target.getFullPathName());

    if (! folder.isDirectory())
        throw ToolError (ExitCode::outputRefused, "the output folder does not exist: " + folder.getFullPathName());

    // The same folder keeps the rename within one file system; the process ID separates runs
    // writing the same target.
    temporary = folder.getChildFile ("." + target.getFileName() + ".partial-" + juce::String (::getpid()));
}

SafeOutputFile::~SafeOutputFile()
{
    if (opened && ! committed)
        temporary.deleteFile();

    unregisterPath (slot);
}

std::unique_ptr<juce::FileOutputStream> SafeOutputFile::openStream()
{
    if (! opened)
        slot = registerPath (temporary.getFullPathName());

    // Set before the file is created, so the destructor also cleans up after a failed open.
    opened = true;

    // FileOutputStream appends to an existing file, so leftovers must go first.
    temporary.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (temporary);

    if (! stream->openedOk())
        throw ToolError (ExitCode::outputRefused, "cannot write in " + target.getParentDirectory().getFullPathName()
                                                      + ": " + stream->getStatus().getErrorMessage());

    return stream;
}

void SafeOutputFile::write (const juce::MemoryBlock& data)
{
    auto stream = openStream();

    const bool written = stream->write (data.getData(), data.getSize());
    stream->flush();

    if (! written || stream->getStatus().failed())
        throw ToolError (ExitCode::renderFailed, "cannot write " + target.getFullPathName() + ": "
                                                     + stream->getStatus().getErrorMessage());
}

void SafeOutputFile::commit()
{
    // The library's atomic step: the data flushed to the disk, then the
    // rename onto the target.
    if (const auto moved = AtomicFile::commit (temporary, target); moved.failed())
        throw ToolError (ExitCode::renderFailed, "cannot move the finished file onto " + target.getFullPathName() + ": "
                                                     + moved.getErrorMessage());

    // Reached only on success; after a failure the destructor still deletes the temporary.
    committed = true;
    unregisterPath (slot);
    // Keeps the destructor from freeing a slot that another file may have taken since.
    slot = -1;
}
