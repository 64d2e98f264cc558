#pragma once

#include <juce_core/juce_core.h>

// Writes a whole file so that it is never seen half written: the data goes to
// a hidden temporary file in the same folder, is flushed to the disk, and is
// then renamed onto the target in one step. A failure at any point (a full
// disk, a read-only folder, a crash) leaves the old file, if there was one,
// whole, and removes the temporary. A missing folder is created.
namespace AtomicFile
{
juce::Result write (const juce::File& target, const void* data, size_t size);
juce::Result write (const juce::File& target, const juce::MemoryBlock& data);

// The temporary file a write to `target` uses: a hidden name in the same
// folder, unique to this process and call.
juce::File temporaryFor (const juce::File& target);

// Creates the folder (and its parents) when it is missing. Fails with a
// message for the user when it cannot, or when it is not a folder.
juce::Result prepareFolder (const juce::File& folder);

// Flushes `temporary` to the disk and renames it onto `target`.
juce::Result commit (const juce::File& temporary, const juce::File& target);

// For tests: a write that stops, as a full disk would stop it, after
// `bytesBeforeFailure` bytes of the data.
juce::Result writeFailingAfter (const juce::File& target, const void* data, size_t size, size_t bytesBeforeFailure);
} // namespace AtomicFile
