#pragma once

#include <juce_core/juce_core.h>

#include "PresetIdentity.h"
#include "Sound.h"

// What an instance's sound was last loaded or saved as: the preset's name,
// where that preset lives, the sound as it was then (the "changed" mark
// compares the sound playing with it) and a mark kept from a restored state
// that had it. One plain value, so that it is kept, saved and put back (by
// undo) whole: a name never travels without its place.
struct PresetOrigin
{
    static constexpr const char* initName = "Init";

    juce::String name { initName };
    PresetIdentity identity;
    Sound sound;
    bool markedChanged = false;

    bool isChanged (const Sound& now) const { return markedChanged || now != sound; }
};
