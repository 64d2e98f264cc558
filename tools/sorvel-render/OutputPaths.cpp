/*
 * Compares files by identity instead of by spelling, and uses that to stop an output from landing
 * on one of the inputs.
 */
#include "OutputPaths.h"

#include <filesystem>
#include <system_error>

#include "ToolError.h"

namespace OutputPaths
{
bool sameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    const fs::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    std::error_code error;

    // Equivalence compares the files themselves, which is what finds hard links, but it needs both
    // to exist.
    if (fs::exists (pa, error) && fs::exists (pb, error))
        return fs::equivalent (pa, pb, error);

    // Resolves links in whatever part of the path exists, so an output not yet written still
    // compares correctly.
    const auto ca = fs::weakly_canonical (pa, error);
    const auto cb = fs::weakly_canonical (pb, error);
    return ca == cb;
}

void refuseInputs (const juce::File& output, const juce::String& what, std::initializer_list<juce::File> inputs)
{
    for (const auto& input : inputs)
        if (input != juce::File() && sameFile (output, input))
            throw ToolError (ExitCode::outputRefused, "refusing to write the " + what + " over an input file: "
                                                          + output.getFullPathName());
}
} // namespace OutputPaths
