#pragma once

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "TestPaths.h"

namespace sorvel::test
{
// A fresh, empty folder for the running test, under the tests' output
// folder, named after the test.
inline juce::File scratchFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto name = juce::String (info->test_suite_name()) + "-" + info->name();
    name = name.replaceCharacters ("/", "_");

    auto folder = juce::File (outputFolder()).getChildFile ("library").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// The names of the files in a folder (hidden ones too), sorted.
inline juce::StringArray fileNamesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace sorvel::test
