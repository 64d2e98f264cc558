// GoogleTest entry point for tests that use the framework: the message
// manager and the rest of the GUI runtime exist for the whole run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

#include "TestPaths.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (::testing::GTEST_FLAG (list_tests))
        return RUN_ALL_TESTS();

    // Windows that the tests open and resize remember their size in the
    // user's data folder: the tests keep a folder of their own for it.
    const auto userData = juce::File (sorvel::test::outputFolder()).getChildFile ("user-data");
    userData.createDirectory();
    setenv ("XDG_DATA_HOME", userData.getFullPathName().toRawUTF8(), 1);

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
