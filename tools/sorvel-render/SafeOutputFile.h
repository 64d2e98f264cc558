#pragma once

#include <memory>

#include <juce_core/juce_core.h>

// An output file written under a hidden temporary name in the same folder
// and renamed onto its real name only by commit(), so that a reader never
// sees half a file and a failed run leaves nothing behind: the temporary is
// deleted when the object goes away uncommitted, and also when the process
// is ended by SIGINT, SIGTERM, SIGHUP or a crash.
class SafeOutputFile
{
public:
    // Throws ToolError (outputRefused) when the folder does not exist or the
    // target is a folder.
    explicit SafeOutputFile (const juce::File& target);
    ~SafeOutputFile();

    SafeOutputFile (const SafeOutputFile&) = delete;
    SafeOutputFile& operator= (const SafeOutputFile&) = delete;

    // A stream on the temporary file (created empty). Throws ToolError
    // (outputRefused) when it cannot be created.
    std::unique_ptr<juce::FileOutputStream> openStream();

    // Writes the whole block to the temporary file.
    void write (const juce::MemoryBlock& data);

    // Renames the temporary onto the target (replacing it at once), after
    // flushing it to the disk (AtomicFile::commit). Throws ToolError
    // (renderFailed) on failure.
    void commit();

    const juce::File& getTarget() const noexcept { return target; }
    const juce::File& getTemporary() const noexcept { return temporary; }

private:
    juce::File target, temporary;
    int slot = -1;
    bool opened = false, committed = false;
};
