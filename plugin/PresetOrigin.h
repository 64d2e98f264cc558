#pragma once

#include <juce_core/juce_core.h>

#include "PresetIdentity.h"
#include "Sound.h"

// Where the playing sound came from, as the preset bar shows it: the preset
// it was loaded or saved as (its name and where it lives), the sound it was
// then (what the "changed" mark compares with), and the mark a restored
// state brought with it. The processor keeps it as one value, so that it is
// kept, saved and taken back whole: a name never travels without its place.
struct PresetOrigin
{
    static constexpr const char* initName = "Init";

    juce::String name { initName };
    Sound sound;
    bool markedChanged = false;
    PresetIdentity identity;

    // Whether `now` shows as changed from this preset.
    bool isChanged (const Sound& now) const { return markedChanged || now != sound; }

    friend bool operator== (const PresetOrigin& a, const PresetOrigin& b)
    {
        return a.name == b.name && a.identity == b.identity && a.markedChanged == b.markedChanged && a.sound == b.sound;
    }

    friend bool operator!= (const PresetOrigin& a, const PresetOrigin& b) { return ! (a == b); }
};
