#pragma once

#include <juce_core/juce_core.h>

// The names a user most likely meant by a name that matches none of them,
// ignoring case: first those that hold the typed text (or that it holds),
// then those a few typing errors away (letters added, left out or changed),
// nearest first, at most `most` of them. None when nothing is near.
juce::StringArray nearestNames (const juce::String& typed, const juce::StringArray& names, int most);
