#pragma once

#include <juce_core/juce_core.h>

// Which preset a sound came from. A preset is told by where it lives, not by
// its name: two user presets may share a name in two categories, and a user
// preset may be named like a factory one.
//  - factory: a factory preset, picked out by its name (factory names are
//    unique);
//  - user: a user preset file, picked out by its path inside the user preset
//    folder, folders separated by '/' ("Lead/Pump.vstpreset"; a preset at the
//    top of the folder is "Pump.vstpreset");
//  - byName: only a name is known (a state saved before presets had a place,
//    or a preset file a host loaded). It stands for the factory preset of
//    that name, else for the one user preset of that name, and for no preset
//    when several user presets share it.
// Any thread; a plain value.
struct PresetIdentity
{
    enum class Kind
    {
        byName,
        factory,
        user
    };

    Kind kind = Kind::byName;
    juce::String path; // user presets only

    static PresetIdentity factory();

    // The user preset of this name and category ("Lead", "Bass/Sub", or ""
    // for the top of the folder), as the library lists it.
    static PresetIdentity user (const juce::String& name, const juce::String& category);

    // A user preset from its path inside the folder (as `path` holds it, for
    // example read back from a saved state). A path the library could not
    // have listed (empty, absolute, with "." or ".." or hidden parts, a
    // backslash or a drive, deeper than a category goes, another extension)
    // gives byName: it never leads outside the folder.
    static PresetIdentity fromUserPath (const juce::String& path);

    bool isUser() const noexcept { return kind == Kind::user; }
    bool isFactory() const noexcept { return kind == Kind::factory; }

    // A user preset's name (its file's name without the extension) and
    // category (its folders, "" at the top); empty for the other kinds.
    juce::String name() const;
    juce::String category() const;

    // How a user sees a preset: its category's folders and its name joined
    // by " › " ("Lead › Pump", "Bass › Sub › Deep"); the name alone at the
    // top of the folder.
    static juce::String describe (const juce::String& name, const juce::String& category);

    // The text that picks out a user preset among presets of the same name
    // (what sorvel-render lists and takes): "User/Lead/Pump", "User/Pump".
    static juce::String userKey (const juce::String& name, const juce::String& category);

    // Sub-folders below the user folder that are categories; deeper ones are
    // not read.
    static constexpr int deepestCategory = 3;

    // True for "" and for one to deepestCategory safe folder names joined
    // by '/'.
    static bool isSafeCategory (const juce::String& category);

    bool operator== (const PresetIdentity& other) const noexcept { return kind == other.kind && path == other.path; }
    bool operator!= (const PresetIdentity& other) const noexcept { return ! operator== (other); }
};
