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

// A preset is found by where it lives. Presets sharing a name in several
// categories, and user presets named like factory ones, are each their own;
// a name alone (a state from before places were kept) picks the factory's
// preset of that name, else the one user preset of that name, else none.
TEST (PresetLibrary, APresetIsFoundByItsPlaceAndANameAloneOnlyWhenItIsUnambiguous)
{
    const auto folders = LibraryFolders::under (scratchFolder());
    PresetLibrary library (folders);
    const std::pair<const char*, const char*> files[] = {
        { "Bass", "Pump" }, { "Lead", "Pump" }, { "", "Pump" }, { "Lead/Sub", "Pump" },
        { "", "Init" },     { "Mine", "Init" }, { "Pads", "Only" },
    };
    float mix = 1.0f;
    for (const auto& [category, name] : files)
        ASSERT_TRUE (library.save (name, category, soundWithMix (mix++)).wasOk());
    library.scan();

    mix = 1.0f;
    for (const auto& [category, name] : files)
    {
        SCOPED_TRACE (juce::String (category) + "|" + name);
        const auto identity = PresetIdentity::user (name, category);
        EXPECT_EQ (identity.name(), name);
        EXPECT_EQ (identity.category(), category);
        EXPECT_EQ (PresetIdentity::fromUserPath (identity.path), identity);

        const auto index = library.indexOf (identity, name);
        ASSERT_GE (index, FactoryPresets::count());
        const auto& entry = library.entries()[(size_t) index];
        EXPECT_EQ (entry.identity(), identity);
        EXPECT_EQ (entry.file, folders.userPresets.getChildFile (identity.path));
        EXPECT_EQ (library.load (entry).state, soundWithMix (mix++));

        // What sorvel-render lists picks out the same entry.
        EXPECT_EQ (library.indexOf (library.keyOf (index)), index);
    }

    EXPECT_EQ (PresetIdentity::user ("Pump", "Lead/Sub").path, "Lead/Sub/Pump.vstpreset");
    EXPECT_EQ (PresetIdentity::describe ("Pump", "Lead/Sub"), juce::String::fromUTF8 ("Lead \xe2\x80\xba Sub \xe2\x80\xba Pump"));
    EXPECT_EQ (PresetIdentity::describe ("Pump", ""), "Pump");

    // The factory's Init is the factory's, also with user presets of its name.
    EXPECT_EQ (library.indexOf (PresetIdentity::factory(), "Init"), FactoryPresets::initIndex());
    EXPECT_EQ (library.indexOf (PresetIdentity::factory(), "Only"), -1);

    // A name alone.
    EXPECT_EQ (library.indexOf (PresetIdentity {}, "Init"), FactoryPresets::initIndex());
    EXPECT_EQ (library.indexOf (PresetIdentity {}, "Pump"), -1);
    const auto only = library.indexOf (PresetIdentity {}, "Only");
    ASSERT_GE (only, 0);
    EXPECT_EQ (library.entries()[(size_t) only].identity(), PresetIdentity::user ("Only", "Pads"));

    // A place that is not listed (gone, or never there) is no preset.
    EXPECT_EQ (library.indexOf (PresetIdentity::user ("Pump", "Drums"), "Pump"), -1);
    ASSERT_TRUE (folders.userPresets.getChildFile ("Lead/Pump.vstpreset").deleteFile());
    library.scan();
    EXPECT_EQ (library.indexOf (PresetIdentity::user ("Pump", "Lead"), "Pump"), -1);

    // Saving over a listed file writes that file; one gone since is not
    // brought back.
    const auto bass = library.entries()[(size_t) library.indexOf (PresetIdentity::user ("Pump", "Bass"), "Pump")];
    ASSERT_TRUE (library.saveOver (bass, soundWithMix (90)).wasOk());
    EXPECT_EQ (library.load (bass).state, soundWithMix (90));
    ASSERT_TRUE (bass.file.deleteFile());
    EXPECT_TRUE (library.saveOver (bass, soundWithMix (91)).failed());
    EXPECT_FALSE (bass.file.exists());
}

// Category folders kept elsewhere and linked in are listed under the link's
// name. Each folder is read once: a link that loops, or leads back to the
// user folder or a parent, adds nothing, and one to a folder of the library
// lists it where the folder lies; a link that leads nowhere is skipped.
TEST (PresetLibrary, ListsLinkedCategoryFoldersOnceEachWithoutFollowingLoops)
{
    const auto root = scratchFolder();
    const auto folders = LibraryFolders::under (root.getChildFile ("library"));
    PresetLibrary library (folders);
    ASSERT_TRUE (library.save ("Pump", "Lead", soundWithMix (1)).wasOk());
    ASSERT_TRUE (library.save ("Deep", "Lead/Sub", soundWithMix (2)).wasOk());

    // Elsewhere: a folder on another disk, with a sub-folder of its own.
    const auto elsewhere = root.getChildFile ("other disk/Synced");
    writeBytes (elsewhere.getChildFile ("Far.vstpreset"), PresetFile::write (soundWithMix (3), { "Far", {} }));
    writeBytes (elsewhere.getChildFile ("Inner/Farther.vstpreset"), PresetFile::write (soundWithMix (4), { "Farther", {} }));

    const auto link = [] (const juce::File& target, const juce::File& linkFile) {
        ASSERT_TRUE (target.createSymbolicLink (linkFile, false)) << linkFile.getFullPathName();
    };
    const auto user = folders.userPresets;
    link (elsewhere, user.getChildFile ("Synced"));
    link (user, user.getChildFile ("Myself"));                        // the user folder itself
    link (root, user.getChildFile ("Up"));                            // a parent of it
    link (user.getChildFile ("Lead"), user.getChildFile ("Lead/Sub/Up")); // a parent
    link (user.getChildFile ("Lead"), user.getChildFile ("Also Lead"));   // folders of the library
    link (user.getChildFile ("Lead/Sub"), user.getChildFile ("A Sub"));
    link (user.getChildFile ("Loop B"), user.getChildFile ("Loop A"));    // two links round in a loop
    link (user.getChildFile ("Loop A"), user.getChildFile ("Loop B"));
    link (elsewhere, elsewhere.getChildFile ("Inner/Round"));          // a loop outside
    link (root.getChildFile ("gone"), user.getChildFile ("Gone"));     // leads nowhere

    library.scan();
    EXPECT_EQ (namesOf (library, false),
               (juce::StringArray { "Lead|Pump", "Lead/Sub|Deep", "Synced|Far", "Synced/Inner|Farther" }))
        << namesOf (library, false).joinIntoString (", ");
    EXPECT_TRUE (library.refusedFiles().isEmpty()) << library.refusedFiles().joinIntoString ("\n");

    // A linked category's preset saves into the folder the link leads to.
    const auto far = library.indexOf (PresetIdentity::user ("Far", "Synced"), "Far");
    ASSERT_GE (far, 0);
    ASSERT_TRUE (library.saveOver (library.entries()[(size_t) far], soundWithMix (30)).wasOk());
    EXPECT_EQ (PresetFile::read (elsewhere.getChildFile ("Far.vstpreset")).state, soundWithMix (30));
    EXPECT_EQ (fileNamesIn (elsewhere), juce::StringArray { "Far.vstpreset" });
    EXPECT_TRUE (user.getChildFile ("Synced").isSymbolicLink());
}

// A preset file that is a link to a file shared with another place: saving
// over it replaces the shared file (the link stays a link); renaming renames
// the link and deleting removes the link, never the shared file.
TEST (PresetLibrary, ALinkedPresetFileIsSavedThroughItsLinkAndRenamedAndDeletedAsALink)
{
    const auto root = scratchFolder();
    const auto folders = LibraryFolders::under (root.getChildFile ("library"));
    PresetLibrary library (folders);
    const auto shared = root.getChildFile ("shared/Pump.vstpreset");
    writeBytes (shared, PresetFile::write (soundWithMix (1), { "Pump", {} }));
    const auto linkFile = folders.userPresets.getChildFile ("Lead/Pump.vstpreset");
    ASSERT_TRUE (linkFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (shared.createSymbolicLink (linkFile, false));

    library.scan();
    const auto index = library.indexOf (PresetIdentity::user ("Pump", "Lead"), "Pump");
    ASSERT_GE (index, 0);
    ASSERT_TRUE (library.saveOver (library.entries()[(size_t) index], soundWithMix (50)).wasOk());
    EXPECT_TRUE (linkFile.isSymbolicLink());
    EXPECT_EQ (PresetFile::read (shared).state, soundWithMix (50));
    EXPECT_EQ (fileNamesIn (shared.getParentDirectory()), juce::StringArray { "Pump.vstpreset" });
    EXPECT_EQ (fileNamesIn (linkFile.getParentDirectory()), juce::StringArray { "Pump.vstpreset" });

    ASSERT_TRUE (library.rename (library.entries()[(size_t) index], "Punch").wasOk());
    const auto renamed = linkFile.getSiblingFile ("Punch.vstpreset");
    EXPECT_TRUE (renamed.isSymbolicLink());
    EXPECT_FALSE (linkFile.existsAsFile());
    EXPECT_EQ (PresetFile::read (shared).state, soundWithMix (50));

    library.scan();
    const auto punch = library.indexOf (PresetIdentity::user ("Punch", "Lead"), "Punch");
    ASSERT_GE (punch, 0);
    ASSERT_TRUE (library.remove (library.entries()[(size_t) punch]).wasOk());
    EXPECT_FALSE (renamed.isSymbolicLink());
    EXPECT_TRUE (shared.existsAsFile());
    EXPECT_EQ (PresetFile::read (shared).state, soundWithMix (50));
}
} // namespace
