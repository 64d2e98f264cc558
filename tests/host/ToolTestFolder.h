#pragma once

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include "TestFolder.h"
#include "TestPaths.h"

namespace sorvel::test
{
// A fresh, empty folder for the running test, under `area` in the tests'
// output folder, named after the test (and its parameter).
inline juce::File freshTestFolder (const char* area)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = (juce::String (info->test_suite_name()) + "-" + info->name()).replaceCharacters ("/", "_");
    auto folder = juce::File (outputFolder()).getChildFile (area).getChildFile (name);
    folder.deleteRecursively();
    EXPECT_TRUE (makeFolder (folder)) << folder.getFullPathName();
    return folder;
}
} // namespace sorvel::test
