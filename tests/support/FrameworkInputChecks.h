#pragma once

#include <initializer_list>
#include <iostream>

#include <juce_core/juce_core.h>

// While alive, takes over the framework's log. The framework asserts when it
// is handed malformed UTF-8 or XML to read; a test that feeds it damaged data
// on purpose expects exactly those messages, so they are counted here
// instead of printed. Every other message is printed as usual, where the test
// run's check for assertion failures and leak reports still sees it.
class FrameworkInputChecks : public juce::Logger
{
public:
    FrameworkInputChecks() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~FrameworkInputChecks() override { juce::Logger::setCurrentLogger (previous); }

    void logMessage (const juce::String& message) override
    {
        for (auto* reader : { "juce_String.cpp", "juce_CharPointer_UTF8.h", "juce_XmlDocument.cpp",
                              "juce_XmlElement.cpp", "juce_ValueTree.cpp" })
        {
            if (message.startsWith ("JUCE Assertion failure in " + juce::String (reader) + ":"))
            {
                ++expected;
                return;
            }
        }
        std::cerr << message << std::endl;
    }

    int expected = 0;

private:
    juce::Logger* previous;
};
