#pragma once

#include <juce_core/juce_core.h>

// Writes a whole file so that it is never seen half written: the data goes to
// a hidden temporary file in the same folder, is flushed to the disk, and is
// then renamed onto the target in one step. A failure at any point (a full
// disk, a read-only folder, a crash) leaves the old file, if there was one,
// whole, and removes the temporary. A missing folder is created.
//
// A target that is a symbolic link (a preset kept on another disk or in a
// synced folder and linked in) stays a link: the file it points to (at the
// end of a chain of links) is the one replaced, its temporary written in that
// file's own folder, so that every place that shares the file sees the new
// data. A chain of links that loops is refused.
namespace AtomicFile
{
juce::Result write (const juce::File& target, const void* data, size_t size);
juce::Result write (const juce::File& target, const juce::MemoryBlock& data);

// The temporary file a write to `target` uses: a hidden name in the same
// folder, unique to this process and call. Its name is the target's with at
// most temporaryNameExtraBytes bytes more.
juce::File temporaryFor (const juce::File& target);
inline constexpr int temporaryNameExtraBytes = 37; // "." + name + ".partial-" + 16 hex digits + "-" + 10 digits

// The file a write to `target` replaces: `target` itself, or the file at the
// end of its chain of symbolic links. Fails when the chain loops or is longer
// than the system follows.
juce::Result resolveLinks (const juce::File& target, juce::File& resolved);

// Creates the folder (and its parents) when it is missing. Fails with a
// message for the user when it cannot, or when it is not a folder.
juce::Result prepareFolder (const juce::File& folder);

// Flushes `temporary` to the disk and renames it onto `target`.
juce::Result commit (const juce::File& temporary, const juce::File& target);

// For tests: a write that stops, as a full disk would stop it, after
// `bytesBeforeFailure` bytes of the data.
juce::Result writeFailingAfter (const juce::File& target, const void* data, size_t size, size_t bytesBeforeFailure);
} // namespace AtomicFile
