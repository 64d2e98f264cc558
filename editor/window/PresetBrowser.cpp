/*
 * Turns preset bar and menu choices into library and processor calls and reports the outcome
 * through tell. Save, rename and delete scan the library, find the current preset by the identity
 * the processor holds, act on its file through PresetLibrary, and keep that identity in step so
 * that the next lookup matches. Questions go through ask(), which shows one modal dialog at a time
 * and returns at once; the rest of the action runs later in a callback that works on copies taken
 * beforehand. Callbacks from menus, dialogs and file choosers can arrive after this object is
 * gone, so they test a weak_ptr to alive first. Shapes use the same dialogs but go straight to
 * UserShapeFile.
 */
#include "PresetBrowser.h"

#include <map>

#include "AtomicFile.h"
#include "FactoryPresets.h"
#include "PresetFile.h"
#include "SafeFileName.h"
#include "ShapeText.h"
#include "SorvelAudioProcessor.h"
#include "SorvelLookAndFeel.h"
#include "UndrawableText.h"

namespace
{
// The curly quotation marks are spelled as UTF-8 bytes and go through fromUTF8, because
// juce::String's plain char constructor expects ASCII.
juce::String quoted (const juce::String& name)
{
    return juce::String::fromUTF8 ("\xe2\x80\x9c") + name + juce::String::fromUTF8 ("\xe2\x80\x9d");
}

// The system's file dialog, asynchronous.
void chooseWithSystemDialog (std::unique_ptr<juce::FileChooser>& holder, bool forSaving, const juce::File& suggestion,
                             std::function<void (const juce::File&)> chosen)
{
    // The chooser must outlive this call, since launchAsync returns at once and destroying the
    // chooser ends its dialog. The caller's holder keeps it; a second call replaces the chooser
    // held before.
    holder = std::make_unique<juce::FileChooser> (forSaving ? "Export preset" : "Import preset", suggestion,
                                                  juce::String ("*") + PresetFile::fileExtension);
    const auto flags = juce::FileBrowserComponent::canSelectFiles
                       | (forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                    : juce::FileBrowserComponent::openMode);
    // On cancel getResult() gives an empty juce::File, which is still passed on. The callers
    // compare with juce::File() to tell a cancel from a choice.
    holder->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& chooser) { chosen (chooser.getResult()); });
}
} // namespace

PresetBrowser::PresetBrowser (SorvelAudioProcessor& processorToUse, juce::Component& windowToUse,
                              std::function<void (const juce::String&)> tellToUse)
    : processor (processorToUse),
      window (windowToUse),
      tell (std::move (tellToUse)),
      library (std::make_unique<PresetLibrary> (processorToUse.getLibraryFolders()))
{
    // The default chooser, which setFileChooser can replace. Import and export call it through
    // chooseFile alone, so a replacement sees the same arguments the system dialog would.
    chooseFile = [this] (bool forSaving, const juce::File& suggestion, std::function<void (const juce::File&)> chosen) {
        chooseWithSystemDialog (fileChooser, forSaving, suggestion, std::move (chosen));
    };
}

// The flag is cleared before the dialog is dismissed, because ending the modal state still leads
// to the dialog's callback. That callback finds the flag false or the weak_ptr expired and must
// not reach into the members. This object holds the one lasting shared_ptr, so the weak_ptrs
// expire once it is destroyed.
PresetBrowser::~PresetBrowser()
{
    *alive = false;

    if (dialog != nullptr)
        dialog->exitModalState (0);
}

// May replace the library object itself, so a reference or pointer into entries() must not be used
// across this call. Callers that need an entry afterwards copy it first.
void PresetBrowser::scan()
{
    // The processor may have been pointed at other folders since.
    if (library->folders().userPresets != processor.getLibraryFolders().userPresets)
        library = std::make_unique<PresetLibrary> (processor.getLibraryFolders());

    library->scan();
}

// Worked out anew on each call rather than stored, so it cannot go stale when a scan adds, removes
// or reorders entries. It is -1 when the processor's sound matches nothing in the list.
int PresetBrowser::currentIndex() const
{
    return library->indexOf (processor.getPresetIdentity(), processor.getPresetName());
}

bool PresetBrowser::step (int direction)
{
    scan();
    const auto& entries = library->entries();
    const auto count = (int) entries.size();

    // Also keeps the modulo below from dividing by zero.
    if (count == 0)
        return false;

    const auto current = currentIndex();
    // direction % count is taken first and count is added so that the sum is never negative. With
    // 5 presets, stepping back from 0 gives (0 - 1 + 5) % 5 = 4, and stepping on from 4 gives (4 +
    // 1 + 5) % 5 = 0. With no current preset, a positive direction starts at 0 and any other at
    // count - 1.
    const auto target = current < 0 ? (direction > 0 ? 0 : count - 1) : (current + direction % count + count) % count;
    return load (entries[(size_t) target]);
}

bool PresetBrowser::load (const PresetEntry& entry)
{
    // Loading can be refused twice: here when the library cannot read the entry, and below when
    // the processor does not accept the state. Both are told to the user and return false before
    // onLoaded is reached.
    const auto read = library->load (entry);

    if (! read.ok)
    {
        tell ("Could not load " + quoted (entry.describe()) + ": " + read.error);
        return false;
    }

    // Name and identity go in together with the state, so that currentIndex() finds this entry
    // from now on.
    const auto result = processor.loadSound (read.state.getData(), read.state.getSize(), entry.name, entry.identity());

    if (result.failed())
    {
        tell ("Could not load " + quoted (entry.describe()) + ": " + result.getErrorMessage());
        return false;
    }

    // Called last, after the final use of entry. The entry is often a reference into the library's
    // list, which a listener that scans could invalidate.
    if (onLoaded)
        onLoaded();

    return true;
}

// The pointer leads into the library's own list and holds until the next scan. It is null both for
// a factory preset and for a sound that is not in the list, so callers treat the two alike.
const PresetEntry* PresetBrowser::currentUserEntry() const
{
    const auto index = currentIndex();

    if (index < 0 || library->entries()[(size_t) index].factory)
        return nullptr;

    return &library->entries()[(size_t) index];
}

juce::PopupMenu PresetBrowser::createMenu()
{
    const auto& entries = library->entries();
    const auto current = currentIndex();

    // Factory presets and user presets, each by category in the library's order.
    juce::PopupMenu menu;

    // One pass per section over the same list, factory first. The index i runs over the whole list
    // in both passes, which is what makes the item ids unique across sections.
    for (const bool factory : { true, false })
    {
        // A vector searched by name rather than a map, because a map would sort the categories and
        // lose the order in which the library lists them.
        std::vector<std::pair<juce::String, juce::PopupMenu>> categories;
        juce::PopupMenu uncategorised;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];

            if (entry.factory != factory)
                continue;

            juce::PopupMenu::Item item (entry.name);
            // perform() turns the id back into an index by subtracting firstPresetId. Index 0
            // becomes id 1, which leaves 0 free for a menu closed without a choice. The preset ids
            // have to stay below saveId, so there is room for 99999 entries.
            item.itemID = firstPresetId + (int) i;
            item.isTicked = (int) i == current;

            if (entry.category.isEmpty())
            {
                uncategorised.addItem (std::move (item));
                continue;
            }

            auto found = std::find_if (categories.begin(), categories.end(),
                                       [&entry] (const auto& c) { return c.first == entry.category; });

            // insert may move the vector's elements, so found is taken again from its return
            // value, which points at the new, empty submenu.
            if (found == categories.end())
                found = categories.insert (categories.end(), { entry.category, juce::PopupMenu() });

            found->second.addItem (std::move (item));
        }

        menu.addSectionHeader (factory ? "Factory presets" : "User presets");

        if (! factory && categories.empty() && uncategorised.getNumItems() == 0)
            menu.addItem ("(none yet)", false, false, nullptr);

        for (auto& [name, sub] : categories)
        {
            // A category that holds only a preset of its own name (Init) is that preset.
            if (juce::PopupMenu::MenuItemIterator only (sub); sub.getNumItems() == 1 && only.next() && only.getItem().text == name)
            {
                // next() in the condition has already moved the iterator onto the single item. The
                // item is added as it is, with its id and tick, so choosing it works just as it
                // would from the submenu.
                menu.addItem (only.getItem());
                continue;
            }

            // Ticks the submenu that leads to the current preset. The factory flag is compared as
            // well as the name, because a factory category and a user category can be called the
            // same.
            const auto holdsCurrent = current >= 0 && entries[(size_t) current].factory == factory
                                      && entries[(size_t) current].category == name;
            menu.addSubMenu (name, sub, true, nullptr, holdsCurrent);
        }

        // Presets without a category were held back during the pass so that they follow the
        // submenus of their section.
        for (auto it = juce::PopupMenu::MenuItemIterator (uncategorised); it.next();)
            menu.addItem (it.getItem());
    }

    if (const auto refused = library->refusedFiles(); ! refused.isEmpty())
        menu.addItem (juce::String (refused.size()) + (refused.size() == 1 ? " file" : " files") + " could not be read",
                      false, false, nullptr);

    // Rename and Delete are greyed out unless the current preset is the user's. Save stays
    // enabled, because save() turns into Save as... when there is no file to write over.
    const auto isUser = currentUserEntry() != nullptr;
    menu.addSeparator();
    menu.addItem (saveId, "Save");
    menu.addItem (saveAsId, "Save as...");
    menu.addItem (renameId, "Rename...", isUser);
    menu.addItem (deleteId, "Delete...", isUser);
    menu.addSeparator();
    menu.addItem (importId, "Import...");
    menu.addItem (exportId, "Export...");
    menu.addItem (showFolderId, "Show folder");
    return menu;
}

void PresetBrowser::showMenu (juce::Component& target)
{
    scan();
    const std::weak_ptr<bool> stillAlive = alive;

    // showMenuAsync returns before anything is chosen. The callback gets 0 when the menu is
    // dismissed, which the chosen > 0 test drops.
    createMenu().showMenuAsync (juce::PopupMenu::Options().withParentComponent (&window).withTargetComponent (&target),
                                [this, stillAlive] (int chosen) {
                                    if (! stillAlive.expired() && *stillAlive.lock() && chosen > 0)
                                        perform (chosen);
                                });
}

void PresetBrowser::perform (int menuId)
{
    switch (menuId)
    {
        case saveId: save(); return;
        case saveAsId: saveAs(); return;
        case renameId: renameCurrent(); return;
        case deleteId: deleteCurrent(); return;
        case importId: importFile(); return;
        case exportId: exportCurrent(); return;
        case showFolderId: showFolder(); return;
        // createMenu() adds no item with this id, so it comes from other callers of perform().
        case initId: loadInit(); return;
        default: break;
    }

    // Undoes the numbering in createMenu(): id 1 is index 0, id 0 gives -1 and is refused. The
    // upper bound matters when the list has become shorter since the menu was built.
    const auto index = menuId - firstPresetId;

    if (index >= 0 && index < (int) library->entries().size())
        load (library->entries()[(size_t) index]);
}

void PresetBrowser::save()
{
    scan();

    // A user preset is saved over its own file; anything else needs a name
    // first, and so does a user preset whose file has gone since.
    if (const auto* entry = currentUserEntry())
    {
        // Copied because the entry is still needed for the message after the scan below.
        const auto saved = *entry;
        const auto result = library->saveOver (saved, processor.getStateForPreset (saved.name));

        if (result.failed())
        {
            tell ("Could not save " + quoted (saved.describe()) + ": " + result.getErrorMessage());
            return;
        }

        // The processor is told only once the write has succeeded, so a failed save leaves its
        // name and identity as they were.
        processor.setPresetSaved (saved.name, saved.identity());
        scan();
        tell ("Saved " + quoted (saved.describe()) + ".");
        return;
    }

    saveAs();
}

void PresetBrowser::saveAs()
{
    scan();
    const auto identity = processor.getPresetIdentity();
    // The identity's path is relative to the user preset folder. isUser() is tested first, as a
    // factory preset has no file there and would otherwise be reported as gone.
    const auto gone = identity.isUser() && ! library->folders().userPresets.getChildFile (identity.path).existsAsFile();
    const auto message = gone ? "The preset " + quoted (PresetIdentity::describe (identity.name(), identity.category()))
                                    + " is no longer there. Save the sound as a user preset."
                              : juce::String ("Save the sound as a user preset.");
    askForName (message, processor.getPresetName(), identity.category());
}

void PresetBrowser::askForName (const juce::String& message, const juce::String& name, const juce::String& category)
{
    ask ("Save preset", message,
         { { "name", "Name:" }, { "category", "Category (optional):" } }, "Save",
         [this] (juce::AlertWindow& answered) {
             saveNamed (answered.getTextEditorContents ("name"), answered.getTextEditorContents ("category"));
         });

    // ask() has already returned with the dialog showing and its fields empty, so they are filled
    // here. The name is selected so that typing replaces it.
    if (dialog != nullptr)
    {
        dialog->getTextEditor ("name")->setText (name, false);
        dialog->getTextEditor ("category")->setText (category, false);
        dialog->getTextEditor ("name")->selectAll();

        // The categories there are, one of which fills the field; a new one is typed.
        categoryList.reset();

        if (const auto categories = userCategories(); ! categories.isEmpty())
        {
            categoryList = std::make_unique<juce::ComboBox> (categoryListId);
            auto* list = categoryList.get();
            list->setTitle ("Existing categories");
            list->setTooltip ("Choose one of your categories for the preset, or type a new one in the field above.");
            list->addItemList (categories, 1);
            list->setTextWhenNothingSelected ("Or choose an existing category");
            // Item ids start at 1, since 0 means no selection in a ComboBox. The second category
            // has index 1 and so id 2; a category not in the list has index -1, which becomes 0
            // and shows the hint text instead.
            list->setSelectedId (categories.indexOf (category) + 1, juce::dontSendNotification);
            list->setSize (300, 24);
            auto* field = dialog->getTextEditor ("category");
            // Raw pointers are enough here: the list owns this function, and the field belongs to
            // the dialog in which the list is shown. The index test leaves typed text alone when
            // nothing is selected.
            list->onChange = [list, field] {
                if (list->getSelectedItemIndex() >= 0)
                    field->setText (list->getText(), false);
            };
            dialog->addCustomComponent (list);
            // Adding the list changes the dialog's size, so the centring done in ask() is
            // repeated.
            dialog->setCentrePosition (window.getLocalBounds().getCentre());
        }
    }
}

// Duplicates are compared with case, so "Bass" and "bass" would both be listed. The list comes
// from the last scan.
juce::StringArray PresetBrowser::userCategories() const
{
    juce::StringArray categories;

    for (const auto& entry : library->entries())
        if (! entry.factory && entry.category.isNotEmpty())
            categories.addIfNotAlreadyThere (entry.category);

    categories.sortNatural();
    return categories;
}

// Each check that needs the user's agreement opens the dialog again and returns, and its answer
// comes back here from the start. A name is written only after a pass in which nothing had to be
// changed, so the order of the checks decides which question the user sees first.
void PresetBrowser::saveNamed (const juce::String& typedName, const juce::String& typedCategory)
{
    const auto mended = SafeFileName::mendReporting (typedName);
    const auto name = mended.name;

    if (name.isEmpty())
    {
        tell ("That name cannot be used for a preset.");
        return;
    }

    if (const auto reason = UndrawableText::reasonToRefuse (name + typedCategory); reason.isNotEmpty())
    {
        // Asked again without the characters it could only show as empty
        // boxes; the reason names them.
        tell (reason);
        askForName (reason, UndrawableText::withoutUndrawable (typedName), UndrawableText::withoutUndrawable (typedCategory));
        return;
    }

    bool shortened = mended.shortened;
    juce::StringArray parts;
    // A category may be nested, and either slash separates its levels. Each level is mended by
    // itself, as mending the whole text would treat the separators as part of a name. Levels whose
    // mended name is empty are dropped.
    for (const auto& part : juce::StringArray::fromTokens (typedCategory, "/\\", ""))
        if (const auto folder = SafeFileName::mendReporting (part); folder.name.isNotEmpty())
        {
            parts.add (folder.name);
            shortened = shortened || folder.shortened;
        }

    const auto category = parts.joinIntoString ("/");

    // Asked again with the shortened name in the field, so that what is
    // saved is what the user saw.
    if (shortened)
    {
        askForName ("The name is too long for a file and was shortened to fit. Save it as shown?", name, category);
        return;
    }

    // So is a name or category mended for the file system ("AC/DC" becomes "AC-DC").
    const auto typedCategoryPath = juce::StringArray::fromTokens (typedCategory, "/\\", "");
    // Built with the same splitting as the mended category but only trimmed, to give a fair
    // comparison below. A backslash in place of a slash, or spaces around a level, then does not
    // count as a replaced character.
    juce::StringArray typedParts;
    for (const auto& part : typedCategoryPath)
        if (part.trim().isNotEmpty())
            typedParts.add (part.trim());

    // With "AC/DC" typed, name is "AC-DC" and differs, so the dialog returns offering "AC-DC".
    // When that is confirmed, typed and mended name agree and saving goes on.
    if (name != typedName.trim() || category != typedParts.joinIntoString ("/"))
    {
        askForName ("Some characters cannot be in a file name and were replaced: " + quoted (typedName.trim()) + " is saved as "
                        + quoted (PresetIdentity::describe (name, category)) + ". Save it as shown?",
                    name, category);
        return;
    }

    if (! library->exists (name, category))
    {
        writePreset (name, category);
        return;
    }

    // Name and category are captured by value, because this function has returned long before the
    // answer comes.
    confirm ("Replace preset?", "A preset named " + quoted (PresetIdentity::describe (name, category)) + " already exists. Replace it?",
             "Replace", [this, name, category] { writePreset (name, category); });
}

void PresetBrowser::writePreset (const juce::String& name, const juce::String& category)
{
    const auto result = library->save (name, category, processor.getStateForPreset (name));
    const auto described = quoted (PresetIdentity::describe (name, category));

    // Asked again with what was typed, so that nothing typed is lost.
    if (result.failed())
    {
        tell ("Could not save " + described + ": " + result.getErrorMessage());
        askForName ("Could not save " + described + ": " + result.getErrorMessage() + " Change the name or the category, or try again.",
                    name, category);
        return;
    }

    // The sound now belongs to the file just written, so a following plain Save goes over that
    // file without asking for a name. The scan then adds the file to the list, where
    // currentIndex() can find it.
    processor.setPresetSaved (name, PresetIdentity::user (name, category));
    scan();
    tell ("Saved " + described + ".");
}

void PresetBrowser::renameCurrent()
{
    scan();
    const auto* entry = currentUserEntry();

    if (entry == nullptr)
    {
        tell ("Only user presets can be renamed.");
        return;
    }

    askForNewName (*entry, "A new name for " + quoted (entry->describe()) + ".", entry->name);
}

void PresetBrowser::askForNewName (const PresetEntry& renamed, const juce::String& message, const juce::String& offered)
{
    // The file asked about is the one renamed, whatever is loaded meanwhile.
    const auto identity = renamed.identity();

    ask ("Rename preset", message, { { "name", "Name:" } }, "Rename", [this, identity] (juce::AlertWindow& answered) {
        scan();
        // Looked up again by identity, with no name given, since the list may have changed while
        // the dialog was open.
        const auto index = library->indexOf (identity, {});

        if (index < 0)
        {
            tell ("The preset " + quoted (PresetIdentity::describe (identity.name(), identity.category())) + " is no longer there.");
            return;
        }

        // A copy, because its category and description are still needed after library->rename has
        // changed the file.
        const auto entry = library->entries()[(size_t) index];
        const auto mended = SafeFileName::mendReporting (answered.getTextEditorContents ("name"));
        const auto name = mended.name;

        if (name.isEmpty())
        {
            tell ("That name cannot be used for a preset.");
            return;
        }

        if (const auto reason = UndrawableText::reasonToRefuse (name); reason.isNotEmpty())
        {
            tell (reason);
            return;
        }

        if (mended.shortened)
        {
            // Asks again with the shortened name in the field and renames nothing yet. The next
            // answer runs through the same checks.
            askForNewName (entry, "The name is too long for a file and was shortened to fit. Rename " + quoted (entry.describe()) + " as shown?", name);
            return;
        }

        // An unchanged name is let through, as the preset would otherwise clash with its own file.
        if (name != entry.name && library->exists (name, entry.category))
        {
            tell ("A preset named " + quoted (PresetIdentity::describe (name, entry.category)) + " already exists.");
            return;
        }

        if (const auto result = library->rename (entry, name); result.failed())
        {
            tell ("Could not rename " + quoted (entry.describe()) + ": " + result.getErrorMessage());
            return;
        }

        // The sound loaded from the file goes with it, under its new name.
        if (processor.getPresetIdentity() == identity)
            processor.setPresetName (name, PresetIdentity::user (name, entry.category));

        scan();
    });

    if (dialog != nullptr)
    {
        dialog->getTextEditor ("name")->setText (offered, false);
        dialog->getTextEditor ("name")->selectAll();
    }
}

void PresetBrowser::deleteCurrent()
{
    scan();
    const auto* entry = currentUserEntry();

    if (entry == nullptr)
    {
        tell ("Only user presets can be deleted.");
        return;
    }

    // Copied because the confirmation is answered later, after which the list is scanned again and
    // the pointer no longer holds.
    const auto doomed = *entry;
    confirm ("Delete preset?", "Delete " + quoted (doomed.describe()) + "? This cannot be undone.", "Delete",
             [this, doomed] {
                 // Only the file asked about, and only while it is the one listed there.
                 scan();
                 const auto index = library->indexOf (doomed.identity(), {});

                 if (index < 0)
                     tell ("The preset " + quoted (doomed.describe()) + " is no longer there.");
                 else if (const auto result = library->remove (library->entries()[(size_t) index]); result.failed())
                     tell ("Could not delete " + quoted (doomed.describe()) + ": " + result.getErrorMessage());
                 else
                     tell ("Deleted " + quoted (doomed.describe()) + ".");

                 scan();
             },
             true);
}

void PresetBrowser::importFile()
{
    const std::weak_ptr<bool> stillAlive = alive;
    // The user preset folder is only where the dialog opens; the file chosen may lie anywhere.
    chooseFile (false, processor.getLibraryFolders().userPresets, [this, stillAlive] (const juce::File& file) {
        if (stillAlive.expired() || file == juce::File())
            return;

        // Filled in by importFile with the place the preset was given in the library, which is
        // then used to find and describe it.
        PresetIdentity imported;

        if (const auto result = library->importFile (file, imported); result.failed())
        {
            tell ("Could not import " + quoted (file.getFileName()) + ": " + result.getErrorMessage());
            scan();
            return;
        }

        // Loaded at once, and told where it went.
        scan();
        // Needed only to learn whether the name was shortened, for the message below. The name
        // shown comes from imported.
        const auto mended = SafeFileName::mendReporting (file.getFileNameWithoutExtension());
        const auto index = library->indexOf (imported, imported.name());
        const auto where = " into the user presets as " + quoted (PresetIdentity::describe (imported.name(), imported.category()))
                           + " (" + library->userFileFor (imported.name(), imported.category()).getFullPathName() + ")";

        // If load() fails it has already told why, and the message that follows then says just
        // that the file was imported.
        if (index >= 0 && load (library->entries()[(size_t) index]))
            tell ("Imported " + quoted (file.getFileNameWithoutExtension()) + where + " and loaded it."
                  + (mended.shortened ? " Its name was shortened to fit a file name." : juce::String()));
        else
            tell ("Imported " + quoted (file.getFileNameWithoutExtension()) + where + ".");
    });
}

void PresetBrowser::exportCurrent()
{
    const auto name = processor.getPresetName();
    const PresetInfo info { name, processor.getPresetIdentity().category() };
    // The bytes are made before the dialog opens, so the export holds the sound as it was when
    // Export was chosen, whatever is changed while the dialog is up.
    const auto bytes = PresetFile::write (processor.getStateForPreset (name), info);
    // A name with nothing usable for a file falls back to "Preset", so that the dialog always has
    // a suggestion.
    const auto fileName = SafeFileName::mend (name).isNotEmpty() ? SafeFileName::mend (name) : juce::String ("Preset");
    const std::weak_ptr<bool> stillAlive = alive;

    // In the user preset folder (a Documents folder is missing on many systems).
    const auto presets = processor.getLibraryFolders().userPresets;
    const auto folder = presets.isDirectory() ? presets : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    chooseFile (true, folder.getChildFile (fileName + PresetFile::fileExtension),
                [this, stillAlive, bytes, name] (const juce::File& file) {
                    if (stillAlive.expired() || file == juce::File())
                        return;

                    // The import dialog filters on this extension, so a name typed without it is
                    // given it here.
                    const auto target = file.hasFileExtension (PresetFile::fileExtension) ? file : file.withFileExtension (PresetFile::fileExtension);

                    if (const auto result = AtomicFile::write (target, bytes); result.failed())
                        tell ("Could not export " + quoted (name) + ": " + result.getErrorMessage());
                    else
                        tell ("Exported " + quoted (name) + ".");
                });
}

void PresetBrowser::showFolder()
{
    const auto folder = processor.getLibraryFolders().userPresets;

    // The folder may not exist before the first preset is saved, and the system cannot open a
    // missing one, so it is prepared first.
    if (const auto made = AtomicFile::prepareFolder (folder); made.failed())
    {
        tell (made.getErrorMessage());
        return;
    }

    // When the system cannot open the folder, its path is told instead so that the user can go
    // there.
    if (! folder.startAsProcess())
        tell ("The preset folder is " + folder.getFullPathName());
}

// Takes the state straight from FactoryPresets, without a scan or a library entry, so it does not
// depend on the list. The checks and the onLoaded call match those in load().
void PresetBrowser::loadInit()
{
    const auto index = FactoryPresets::initIndex();
    const auto state = FactoryPresets::state (index);
    const auto name = FactoryPresets::info (index).name;

    if (const auto result = processor.loadSound (state.getData(), state.getSize(), name, PresetIdentity::factory()); result.failed())
        tell ("Could not load " + quoted (name) + ": " + result.getErrorMessage());
    else if (onLoaded)
        onLoaded();
}

void PresetBrowser::ask (const juce::String& title, const juce::String& message,
                         const std::vector<std::pair<juce::String, juce::String>>& fields, const juce::String& okText,
                         std::function<void (juce::AlertWindow&)> onOk, bool destructive)
{
    // Dismisses a dialog still open as if it had been cancelled. Its callback arrives later, sees
    // that dialog no longer holds the window it was made for, and does nothing.
    if (dialog != nullptr)
        dialog->exitModalState (0);

    dialog = std::make_unique<juce::AlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    dialogMessage = message;

    for (const auto& [id, label] : fields)
    {
        dialog->addTextEditor (id, {}, label);
        // The false keeps ownership here: one filter serves all the fields. It is declared before
        // dialog, so it is destroyed after the editors that point to it.
        dialog->getTextEditor (id)->setInputFilter (&undrawableFilter, false);
    }

    // The numbers are the modal results: 1 runs onOk, and 0 is also what exitModalState(0) passes
    // when a dialog is dismissed from code.
    dialog->addButton (okText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The answer button is recognised by its text, so okText must differ from "Cancel". Cancel is
    // framed whether or not the question is destructive.
    for (int i = 0; i < dialog->getNumButtons(); ++i)
        if (auto* button = dialog->getButton (i))
            SorvelLookAndFeel::setDialogButton (*button, button->getButtonText() != okText ? SorvelLookAndFeel::framedButton
                                                         : destructive                      ? SorvelLookAndFeel::destructiveButton
                                                                                            : SorvelLookAndFeel::defaultChoiceButton);

    // Inside the plug-in's window, over everything else in it; Tab goes
    // round its own fields and buttons, not the window's controls.
    dialog->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    window.addAndMakeVisible (*dialog);
    dialog->setCentrePosition (window.getLocalBounds().getCentre());

    // Kept only for comparison with dialog in the callback, never dereferenced there.
    auto* shown = dialog.get();
    const std::weak_ptr<bool> stillAlive = alive;
    // The last argument is false because dialog owns the window; JUCE must not delete it as well.
    // In the callback, answered keeps the window alive until onOk has read its fields, while
    // dialog is already empty and free for a follow-up question.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create ([this, shown, stillAlive, onOk = std::move (onOk)] (int result) {
                                 if (stillAlive.expired() || dialog.get() != shown)
                                     return;

                                 // Taken out of the window first: what it answered may open the next one.
                                 auto answered = std::move (dialog);
                                 window.removeChildComponent (answered.get());

                                 if (result == 1)
                                     onOk (*answered);
                             }),
                             false);

    // A confirmation has no fields, and fields.front() would not be valid for it.
    if (! fields.empty())
        if (auto* first = dialog->getTextEditor (fields.front().first))
            first->grabKeyboardFocus();
}

void PresetBrowser::confirm (const juce::String& title, const juce::String& message, const juce::String& okText,
                             std::function<void()> onOk, bool destructive)
{
    ask (title, message, {}, okText, [onOk = std::move (onOk)] (juce::AlertWindow&) { onOk(); }, destructive);
}

std::vector<UserShape> PresetBrowser::listShapes() const
{
    return UserShapeFile::list (processor.getLibraryFolders().userShapes);
}

void PresetBrowser::saveShape (int lane)
{
    // The lane is turned into text before the question is asked, so the shape saved is the one
    // shown at that moment, even if the lane is edited meanwhile. The name is filled in with the
    // answer.
    const UserShape shape { {}, juce::String (toText (processor.getShape (lane))) };

    ask ("Save shape", "Keep the shown shape under a name.", { { "name", "Name:" } }, "Save",
         [this, shape] (juce::AlertWindow& answered) {
             auto named = shape;
             const auto mended = SafeFileName::mendReporting (answered.getTextEditorContents ("name"));
             named.name = mended.name;
             // Unlike a preset name, a shortened shape name is not offered again; the flag travels
             // to writeShape, which mentions it in the result.
             const auto shortened = mended.shortened;

             if (named.name.isEmpty())
             {
                 tell ("That name cannot be used for a shape.");
                 return;
             }

             if (const auto reason = UndrawableText::reasonToRefuse (named.name); reason.isNotEmpty())
             {
                 tell (reason);
                 return;
             }

             // Looks for the file under the mended name, the one that would be written, so two
             // typed names that mend to the same file are caught here.
             if (! UserShapeFile::fileFor (processor.getLibraryFolders().userShapes, named.name).existsAsFile())
             {
                 writeShape (named, shortened);
                 return;
             }

             confirm ("Replace shape?", "A shape named " + quoted (named.name) + " already exists. Replace it?", "Replace",
                      [this, named, shortened] { writeShape (named, shortened); });
         });
}

void PresetBrowser::writeShape (const UserShape& shape, bool nameShortened)
{
    if (const auto result = UserShapeFile::write (processor.getLibraryFolders().userShapes, shape); result.failed())
        tell ("Could not save the shape: " + result.getErrorMessage());
    else
        tell ("Saved the shape " + quoted (shape.name) + "." + (nameShortened ? " Its name was shortened to fit a file name." : ""));
}

bool PresetBrowser::loadShape (int lane, const UserShape& shape)
{
    // Parsing works on a copy of the lane's shape, so text that cannot be read leaves the lane and
    // its history untouched.
    auto parsed = processor.getShape (lane);

    if (! fromText (parsed, shape.shapeText.toStdString()))
    {
        tell ("The shape " + quoted (shape.name) + " cannot be read.");
        return false;
    }

    // Gets the shape before and the shape after, so the change goes through the history instead of
    // being set on the processor directly.
    processor.getShapeHistory().perform (lane, processor.getShape (lane), parsed);
    return true;
}

void PresetBrowser::renameShape (const UserShape& shape)
{
    // Copied, as the caller's shape may be gone by the time the dialog is answered.
    const auto name = shape.name;

    ask ("Rename shape", "A new name for the shape " + quoted (name) + ".", { { "name", "Name:" } }, "Rename",
         [this, name] (juce::AlertWindow& answered) {
             const auto mended = SafeFileName::mendReporting (answered.getTextEditorContents ("name"));

             if (mended.name.isEmpty())
             {
                 tell ("That name cannot be used for a shape.");
                 return;
             }

             if (const auto reason = UndrawableText::reasonToRefuse (mended.name); reason.isNotEmpty())
             {
                 tell (reason);
                 return;
             }

             const auto folder = processor.getLibraryFolders().userShapes;

             // No check for an existing name is made beforehand; a refusal from
             // UserShapeFile::rename is told with its own message.
             if (const auto result = UserShapeFile::rename (folder, name, mended.name); result.failed())
                 tell ("Could not rename the shape " + quoted (name) + ": " + result.getErrorMessage());
             else
                 tell ("Renamed the shape " + quoted (name) + " to " + quoted (mended.name) + "."
                       + (mended.shortened ? " Its name was shortened to fit a file name." : ""));
         });

    if (dialog != nullptr)
    {
        dialog->getTextEditor ("name")->setText (name, false);
        dialog->getTextEditor ("name")->selectAll();
    }
}

void PresetBrowser::deleteShape (const UserShape& shape)
{
    const auto name = shape.name;

    // The final true marks the question as destructive, which colours the answer button. The
    // folder is asked for when the answer comes, not when the question opens.
    confirm ("Delete shape?", "Delete the shape " + quoted (name) + "? This cannot be undone.", "Delete", [this, name] {
        if (const auto result = UserShapeFile::remove (processor.getLibraryFolders().userShapes, name); result.failed())
            tell ("Could not delete the shape " + quoted (name) + ": " + result.getErrorMessage());
        else
            tell ("Deleted the shape " + quoted (name) + ".");
    }, true);
}
