#pragma once

#include <filesystem>
#include <system_error>

#include <juce_core/juce_core.h>

namespace sorvel::test
{
// Creates `folder` and its parents. Tests run in parallel processes that
// share the output folder, and the framework's createDirectory fails when
// another process makes a parent folder between its check and its mkdir;
// the standard library's takes a folder that appeared meanwhile as made.
inline bool makeFolder (const juce::File& folder)
{
    std::error_code error;
    std::filesystem::create_directories (folder.getFullPathName().toStdString(), error);
    return folder.isDirectory();
}
} // namespace sorvel::test
