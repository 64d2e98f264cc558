#pragma once

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace sorvel::test
{
// What a run of the tool printed holds `message`, or, with no message
// expected, no warning at all.
inline void expectMessageOrNoWarning (const juce::String& output, const char* message)
{
    if (message != nullptr)
    {
        EXPECT_TRUE (output.contains (message)) << output;
    }
    else
    {
        EXPECT_FALSE (output.contains ("warning")) << output;
    }
}
} // namespace sorvel::test
