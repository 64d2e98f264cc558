#pragma once

#include <unordered_map>
#include <vector>

#include <juce_core/juce_core.h>

#include "LibraryFolders.h"
#include "PresetFile.h"
#include "PresetIdentity.h"

// One preset of the library: a factory preset (factoryIndex into
// FactoryPresets, no file) or a user preset file (factoryIndex -1). A user
// preset's name is its file name without the extension, its category the
// sub-folder it lies in ("" for the folder itself; sub-folders are joined
// by '/').
struct PresetEntry
{
    juce::String name;
    juce::String category;
    bool factory = false;
    juce::File file;
    int factoryIndex = -1;

    // Where it lives: the factory, or its file's path inside the user folder.
    PresetIdentity identity() const
    {
        return factory ? PresetIdentity::factory() : PresetIdentity::user (name, category);
    }

    // "Lead › Pump" for a user preset, the name of a factory one.
    juce::String describe() const { return factory ? name : PresetIdentity::describe (name, category); }
};

// The factory presets and the user presets in one list. A scan reads the
// user folder afresh, so presets saved by other instances or hosts show up
// at the next scan. Scans and file operations run on the message thread or a
// background thread, never the audio thread; one object is not meant to be
// used from two threads at once.
class PresetLibrary
{
public:
    explicit PresetLibrary (LibraryFolders folders);

    // Reads the user folder and its sub-folders (also those that are
    // symbolic links to folders elsewhere; each folder is read once, so
    // links that loop or lead back to a parent add nothing). Files that are not readable
    // presets are left as they are, skipped and listed in refusedFiles().
    // Each file is read and checked whole the first time a scan meets it;
    // later scans of the same object read again only files that changed
    // (another size or modification time; a save
    // replaces a file by a new one), so that scanning again to
    // open a menu costs little more than listing the folder. load() always
    // reads and checks the file afresh.
    void scan();

    // Factory presets first, in their own order (by category), then user
    // presets sorted by category and name (natural, case-insensitive). The
    // order is stable for previous / next.
    const std::vector<PresetEntry>& entries() const;

    // Files skipped by the last scan, each "path: reason".
    juce::StringArray refusedFiles() const;

    // Reads a preset. A user preset's info.name is the entry's name.
    PresetReadResult load (const PresetEntry& entry) const;

    // Writes a user preset atomically, replacing one of the same name and
    // category (the caller asks first: see exists). The name and category
    // must be safe (SafeFileName); the state must pass PresetFile::checkState.
    juce::Result save (const juce::String& name, const juce::String& category, const juce::MemoryBlock& state);

    // Writes the sound over a listed user preset's own file, whatever its
    // name (a file made by hand or by an older version may have one that
    // save() would refuse today). Refuses when the file has gone since the
    // scan: a save never brings back a file without asking.
    juce::Result saveOver (const PresetEntry& entry, const juce::MemoryBlock& state);

    // True when a user preset file of this name and category exists.
    bool exists (const juce::String& name, const juce::String& category) const;

    // Renames a user preset's file (and the name in its metadata).
    juce::Result rename (const PresetEntry& entry, const juce::String& newName);

    // Deletes a user preset file; factory presets are refused.
    juce::Result remove (const PresetEntry& entry);

    // Checks a preset file and copies it into the user folder, into the
    // sub-folder of its category; refuses to replace an existing preset.
    juce::Result importFile (const juce::File& file);
    // The same, telling which user preset the file became.
    juce::Result importFile (const juce::File& file, PresetIdentity& imported);

    // Writes the preset (factory or user) to a file of the caller's choice.
    juce::Result exportTo (const PresetEntry& entry, const juce::File& target) const;

    // The index in entries() of the preset a sound of this name came from
    // (see PresetIdentity for how a name alone is taken), -1 if it is not
    // listed.
    int indexOf (const PresetIdentity& identity, const juce::String& name) const;

    // The index in entries() of the first preset with this name (or with
    // this key, see keyOf), -1 if none.
    int indexOf (const juce::String& name) const;

    // The name that picks this entry out by indexOf: its name, or
    // "User/category/name" (PresetIdentity::userKey) for a user preset whose
    // name an earlier entry has.
    juce::String keyOf (int index) const;

    // The file a user preset of this name and category is kept in.
    juce::File userFileFor (const juce::String& name, const juce::String& category) const;

    const LibraryFolders& folders() const noexcept { return where; }

private:
    // What the last scans learnt about a file, and how the file was then.
    struct Checked
    {
        juce::int64 size = -1;
        juce::Time modified;
        juce::String error; // empty: a readable preset
    };

    LibraryFolders where;
    std::vector<PresetEntry> list;
    juce::StringArray refused;
    std::unordered_map<juce::String, Checked> checked;
};
