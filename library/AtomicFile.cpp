#include "AtomicFile.h"

namespace AtomicFile
{
juce::Result write (const juce::File& target, const void* data, size_t size)
{
    return writeFailingAfter (target, data, size, size + 1);
}

juce::Result write (const juce::File& target, const juce::MemoryBlock& data)
{
    return write (target, data.getData(), data.getSize());
}

juce::File temporaryFor (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + ".partial");
}

juce::Result prepareFolder (const juce::File& folder)
{
    juce::ignoreUnused (folder);
    return juce::Result::fail ("not written yet");
}

juce::Result commit (const juce::File& temporary, const juce::File& target)
{
    juce::ignoreUnused (temporary, target);
    return juce::Result::fail ("not written yet");
}

juce::Result writeFailingAfter (const juce::File& target, const void* data, size_t size, size_t bytesBeforeFailure)
{
    juce::ignoreUnused (target, data, size, bytesBeforeFailure);
    return juce::Result::fail ("not written yet");
}
} // namespace AtomicFile
