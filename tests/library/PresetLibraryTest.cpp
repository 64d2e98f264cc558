// The library of factory and user presets over a folder of files: listing,
// saving, renaming, deleting, importing, exporting, and files it must refuse.
#include <gtest/gtest.h>

#include "FactoryPresets.h"
#include "LibraryFolders.h"
#include "PresetFile.h"
#include "PresetLibrary.h"
#include "ScratchFolder.h"
#include "SorvelAudioProcessor.h"

namespace
{
using sorvel::test::fileNamesIn;
using sorvel::test::scratchFolder;

juce::MemoryBlock soundWithMix (float mix)
{
    SorvelAudioProcessor processor;
    auto* parameter = processor.valueTreeState.getParameter ("mix");
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (mix));
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::StringArray namesOf (const PresetLibrary& library, bool factory)
{
    juce::StringArray names;
    for (const auto& entry : library.entries())
        if (entry.factory == factory)
            names.add (entry.category + "|" + entry.name);
    return names;
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

TEST (LibraryFolders, FollowTheVst3AndDataFolderConventions)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto mine = LibraryFolders::forThisUser();

    EXPECT_EQ (mine.userPresets, home.getChildFile (".vst3/presets/Ostrakel/Sorvel"));

    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto data = xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg) ? juce::File (xdg) : home.getChildFile (".local/share");
    EXPECT_EQ (mine.userShapes, data.getChildFile ("Ostrakel/Sorvel/Shapes"));
    EXPECT_EQ (mine.settingsFile.getParentDirectory(), data.getChildFile ("Ostrakel/Sorvel"));

    const auto root = scratchFolder();
    const auto under = LibraryFolders::under (root);
    EXPECT_TRUE (under.userPresets.isAChildOf (root));
    EXPECT_TRUE (under.userShapes.isAChildOf (root));
    EXPECT_TRUE (under.settingsFile.isAChildOf (root));
}

TEST (PresetLibrary, ListsTheFactoryFirstThenUserPresetsByCategoryAndName)
{
    const auto folders = LibraryFolders::under (scratchFolder());
    PresetLibrary library (folders);

    // No user folder yet: the factory alone.
    library.scan();
    ASSERT_EQ ((int) library.entries().size(), FactoryPresets::count());
    EXPECT_TRUE (library.refusedFiles().isEmpty());

    ASSERT_TRUE (library.save ("Pump 10", "Drums", soundWithMix (10)).wasOk());
    ASSERT_TRUE (library.save ("pump 9", "Drums", soundWithMix (9)).wasOk());
    ASSERT_TRUE (library.save ("Chords", "", soundWithMix (50)).wasOk());
    ASSERT_TRUE (library.save ("Deep", "Bass/Sub", soundWithMix (70)).wasOk());
    EXPECT_TRUE (folders.userPresets.getChildFile ("Drums/Pump 10.vstpreset").existsAsFile());

    library.scan();
    const auto& entries = library.entries();
    ASSERT_EQ ((int) entries.size(), FactoryPresets::count() + 4);

    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        EXPECT_TRUE (entries[(size_t) i].factory);
        EXPECT_EQ (entries[(size_t) i].factoryIndex, i);
        EXPECT_EQ (entries[(size_t) i].name, FactoryPresets::info (i).name);
    }

    EXPECT_EQ (namesOf (library, false), (juce::StringArray { "|Chords", "Bass/Sub|Deep", "Drums|pump 9", "Drums|Pump 10" }));

    // The same files give the same order, scan after scan.
    PresetLibrary again (folders);
    again.scan();
    EXPECT_EQ (namesOf (again, false), namesOf (library, false));

    // Loading gives the sound saved, named as listed.
    const auto index = library.indexOf ("pump 9");
    ASSERT_GE (index, 0);
    const auto loaded = library.load (entries[(size_t) index]);
    ASSERT_TRUE (loaded.ok) << loaded.error;
    EXPECT_EQ (loaded.state, soundWithMix (9));
    EXPECT_EQ (loaded.info.name, "pump 9");
    EXPECT_EQ (loaded.info.category, "Drums");
}

TEST (PresetLibrary, InstancesSharingTheFolderSeeEachOthersPresetsAtTheirNextScan)
{
    const auto folders = LibraryFolders::under (scratchFolder());
    PresetLibrary first (folders), second (folders);
    first.scan();
    second.scan();

    ASSERT_TRUE (first.save ("From the first", "Shared", soundWithMix (33)).wasOk());
    EXPECT_EQ (second.indexOf ("From the first"), -1);

    second.scan();
    const auto index = second.indexOf ("From the first");
    ASSERT_GE (index, 0);
    EXPECT_EQ (second.load (second.entries()[(size_t) index]).state, soundWithMix (33));
}

TEST (PresetLibrary, ADamagedFileIsSkippedWithItsReasonAndLeftAsItIs)
{
    const auto folders = LibraryFolders::under (scratchFolder());
    PresetLibrary library (folders);
    ASSERT_TRUE (library.save ("Good", "", soundWithMix (20)).wasOk());

    const auto damaged = folders.userPresets.getChildFile ("Drums/Broken.vstpreset");
    const juce::MemoryBlock garbage ("VST3 but nothing more", 21);
    writeBytes (damaged, garbage);

    // Files that are no presets at all, and the temporary of a save in
    // progress elsewhere, are not listed and not complained about.
    writeBytes (folders.userPresets.getChildFile ("notes.txt"), juce::MemoryBlock ("x", 1));
    writeBytes (folders.userPresets.getChildFile (".Good.vstpreset.partial-1-1"), juce::MemoryBlock ("x", 1));

    library.scan();
    EXPECT_EQ (namesOf (library, false), juce::StringArray { "|Good" });
    ASSERT_EQ (library.refusedFiles().size(), 1);
    EXPECT_TRUE (library.refusedFiles()[0].contains (damaged.getFullPathName()));
    EXPECT_TRUE (library.refusedFiles()[0].contains ("cut short")) << library.refusedFiles()[0];

    juce::MemoryBlock after;
    damaged.loadFileAsData (after);
    EXPECT_EQ (after, garbage);
}

TEST (PresetLibrary, ARescanSeesFilesChangedSinceTheLastScan)
{
    const auto folders = LibraryFolders::under (scratchFolder());
    PresetLibrary library (folders);
    ASSERT_TRUE (library.save ("Changing", "", soundWithMix (20)).wasOk());
    library.scan();
    ASSERT_EQ (namesOf (library, false), juce::StringArray { "|Changing" });

    // Another program damages the file between two openings of the menu.
    const auto file = folders.userPresets.getChildFile ("Changing.vstpreset");
    writeBytes (file, juce::MemoryBlock ("VST3 damaged", 12));
    library.scan();
    EXPECT_TRUE (namesOf (library, false).isEmpty());
    EXPECT_EQ (library.refusedFiles().size(), 1);

    // And mends it again.
    ASSERT_TRUE (library.save ("Changing", "", soundWithMix (21)).wasOk());
    library.scan();
    EXPECT_EQ (namesOf (library, false), juce::StringArray { "|Changing" });
    EXPECT_TRUE (library.refusedFiles().isEmpty());
    EXPECT_EQ (library.load (library.entries().back()).state, soundWithMix (21));
}

TEST (PresetLibrary, SavingRefusesUnsafeNamesAndDamagedSoundsAndTellsWhatExists)
{
    const auto root = scratchFolder();
    const auto folders = LibraryFolders::under (root);
    PresetLibrary library (folders);

    for (const auto* name : { "", "..", "../Outside", "a/b", "C:evil", "NUL", "x." })
        EXPECT_TRUE (library.save (name, "", soundWithMix (1)).failed()) << name;

    for (const auto* category : { "..", "../..", "/abs", "a/../b", "a/b/c/d" })
        EXPECT_TRUE (library.save ("Fine", category, soundWithMix (1)).failed()) << category;

    EXPECT_TRUE (library.save ("Fine", "", juce::MemoryBlock ("not a state", 11)).failed());
    EXPECT_FALSE (folders.userPresets.exists());
    EXPECT_EQ (fileNamesIn (root).size(), 0);

    EXPECT_FALSE (library.exists ("Fine", ""));
    ASSERT_TRUE (library.save ("Fine", "", soundWithMix (1)).wasOk());
    EXPECT_TRUE (library.exists ("Fine", ""));
    EXPECT_FALSE (library.exists ("Fine", "Other"));

    // Saving onto the name replaces the sound (the caller asked first).
    ASSERT_TRUE (library.save ("Fine", "", soundWithMix (2)).wasOk());
    library.scan();
    EXPECT_EQ (library.load (library.entries()[(size_t) library.indexOf ("Fine")]).state, soundWithMix (2));
}

TEST (PresetLibrary, RenamesAndDeletesUserPresetsOnlyAndNeverOverwritesByRenaming)
{
    const auto folders = LibraryFolders::under (scratchFolder());
    PresetLibrary library (folders);
    ASSERT_TRUE (library.save ("Old name", "Pads", soundWithMix (40)).wasOk());
    ASSERT_TRUE (library.save ("Taken", "Pads", soundWithMix (41)).wasOk());
    library.scan();

    const auto entry = library.entries()[(size_t) library.indexOf ("Old name")];
    EXPECT_TRUE (library.rename (entry, "Taken").failed());
    EXPECT_TRUE (library.rename (entry, "../Escape").failed());
    EXPECT_TRUE (entry.file.existsAsFile());

    ASSERT_TRUE (library.rename (entry, juce::String::fromUTF8 ("Fl\xc3\xa4" "che")).wasOk());
    library.scan();
    EXPECT_EQ (library.indexOf ("Old name"), -1);
    const auto renamed = library.indexOf (juce::String::fromUTF8 ("Fl\xc3\xa4" "che"));
    ASSERT_GE (renamed, 0);
    const auto loaded = library.load (library.entries()[(size_t) renamed]);
    EXPECT_EQ (loaded.state, soundWithMix (40));
    EXPECT_EQ (PresetFile::read (library.entries()[(size_t) renamed].file).info.name, juce::String::fromUTF8 ("Fl\xc3\xa4" "che"));
    EXPECT_EQ (fileNamesIn (folders.userPresets.getChildFile ("Pads")).size(), 2);

    const auto factoryEntry = library.entries()[(size_t) FactoryPresets::initIndex()];
    EXPECT_TRUE (library.rename (factoryEntry, "Mine").failed());
    EXPECT_TRUE (library.remove (factoryEntry).failed());

    ASSERT_TRUE (library.remove (library.entries()[(size_t) renamed]).wasOk());
    library.scan();
    EXPECT_EQ (namesOf (library, false), juce::StringArray { "Pads|Taken" });
}

TEST (PresetLibrary, ImportsCheckedFilesAndExportsAnyPreset)
{
    const auto root = scratchFolder();
    const auto folders = LibraryFolders::under (root.getChildFile ("library"));
    PresetLibrary library (folders);
    library.scan();

    // Every factory preset exports as a file that reads back as its sound.
    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        const auto target = root.getChildFile ("export").getChildFile (juce::String (i) + ".vstpreset");
        ASSERT_TRUE (library.exportTo (library.entries()[(size_t) i], target).wasOk());
        const auto read = PresetFile::read (target);
        ASSERT_TRUE (read.ok) << read.error;
        EXPECT_EQ (read.state, FactoryPresets::state (i));
        EXPECT_EQ (read.info.name, FactoryPresets::info (i).name);
        EXPECT_EQ (read.info.category, FactoryPresets::info (i).category);
    }

    // Imported into the category its metadata names, under its file's name.
    const auto outside = root.getChildFile ("export").getChildFile ("1.vstpreset");
    ASSERT_TRUE (library.importFile (outside).wasOk());
    EXPECT_TRUE (library.exists ("1", FactoryPresets::info (1).category));
    EXPECT_TRUE (library.importFile (outside).failed()); // already there

    const auto damaged = root.getChildFile ("damaged.vstpreset");
    writeBytes (damaged, juce::MemoryBlock ("VST3", 4));
    const auto refused = library.importFile (damaged);
    EXPECT_TRUE (refused.failed());
    EXPECT_TRUE (refused.getErrorMessage().contains ("damaged.vstpreset")) << refused.getErrorMessage();
    EXPECT_FALSE (library.exists ("damaged", ""));

    library.scan();
    EXPECT_EQ (namesOf (library, false), juce::StringArray { FactoryPresets::info (1).category + "|1" });
    EXPECT_TRUE (library.refusedFiles().isEmpty());
}

TEST (PresetLibrary, UserPresetsNamedLikeOthersAreFoundByTheirKey)
{
    const auto folders = LibraryFolders::under (scratchFolder());
    PresetLibrary library (folders);
    ASSERT_TRUE (library.save ("Init", "", soundWithMix (5)).wasOk());
    ASSERT_TRUE (library.save ("Init", "Mine", soundWithMix (6)).wasOk());
    library.scan();

    // The name alone picks the factory's Init; the keys the user's.
    EXPECT_EQ (library.indexOf ("Init"), FactoryPresets::initIndex());

    for (int i = 0; i < (int) library.entries().size(); ++i)
        EXPECT_EQ (library.indexOf (library.keyOf (i)), i) << library.keyOf (i);

    const auto mine = library.indexOf ("User/Mine/Init");
    ASSERT_GE (mine, 0);
    EXPECT_EQ (library.load (library.entries()[(size_t) mine]).state, soundWithMix (6));
}
} // namespace
