#pragma once

#include "UndrawableText.h"

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "PresetLibrary.h"
#include "UserShapeFile.h"

class SorvelAudioProcessor;

// What the preset bar does: steps through the library (factory presets,
// then the user's), loads a preset into the processor, and runs the browser
// menu: the presets by category (a category holding only a preset of its
// name, as Init, is shown as that preset), Save, Save as..., Rename...,
// Delete... (user presets only, asking first), Import..., Export... and
// Show folder. The library is scanned afresh whenever the menu opens or an arrow
// steps, so presets saved by other instances or hosts show up then. The
// current preset is the one the processor's sound came from, told by its
// place (PresetIdentity), never by its name: Save, Rename... and Delete...
// act on that file alone and name it with its category ("Lead › Pump").
// Names the user types are mended to safe file names (one shortened to fit
// is shown again before it is used); saving onto an existing preset asks
// first, and a plain Save never brings back a file that has gone. Questions are asked in small dialogs inside the window;
// refusals and results are told through the window's fading notice.
// Message thread only.
class PresetBrowser
{
public:
    enum MenuId : int
    {
        firstPresetId = 1, // then one id per entry, in the library's order
        saveId = 100000,
        saveAsId,
        renameId,
        deleteId,
        importId,
        exportId,
        showFolderId,
        initId
    };

    // Asks for a file to read (import) or write (export); calls back with it,
    // or with no file when the user cancels. Tests replace it.
    using ChooseFile = std::function<void (bool forSaving, const juce::File& suggestion,
                                           std::function<void (const juce::File&)> chosen)>;

    PresetBrowser (SorvelAudioProcessor& processorToUse, juce::Component& windowToUse,
                   std::function<void (const juce::String&)> tellToUse);
    ~PresetBrowser();

    PresetLibrary& getLibrary() noexcept { return *library; }

    // Reads the folders again (the processor names them).
    void scan();

    // Loads the preset before (-1) or after (+1) the current one, wrapping
    // around; from a sound that is not in the list, the first or the last.
    bool step (int direction);

    // Loads a preset; a refusal is told and changes nothing.
    bool load (const PresetEntry& entry);

    // The index of the current preset in the library's list, or -1.
    int currentIndex() const;

    // The menu as it stands after the last scan.
    juce::PopupMenu createMenu();

    // Scans, then shows the menu below `target`, drawn inside the window.
    void showMenu (juce::Component& target);

    // Runs a menu choice.
    void perform (int menuId);

    // The actions behind the menu's items.
    void save();
    void saveAs();
    void renameCurrent();
    void deleteCurrent();
    void importFile();
    void exportCurrent();
    void showFolder();
    void loadInit();

    // User shapes: one lane's shape kept under a name, offered by the
    // envelope editor's context menu. Saving asks for the name (and before
    // replacing one); loading into a lane is one step of the shape history.
    std::vector<UserShape> listShapes() const;
    void saveShape (int lane);
    bool loadShape (int lane, const UserShape& shape);
    // Asks for a new name (Rename...) or whether to delete the shape (the
    // destructive choice, asked first); results and refusals are told.
    void renameShape (const UserShape& shape);
    void deleteShape (const UserShape& shape);

    void setFileChooser (ChooseFile chooser) { chooseFile = std::move (chooser); }

    // Called after a preset has been loaded into the processor.
    std::function<void()> onLoaded;

    // The Save as... dialog's list of existing categories (null when none
    // is shown).
    static constexpr const char* categoryListId = "categories";
    juce::ComboBox* getCategoryList() const { return dialog != nullptr ? categoryList.get() : nullptr; }

    // The dialog now open in the window, if any (for tests).
    juce::AlertWindow* getOpenDialog() const { return dialog.get(); }
    // What the dialog now open asks ("" when none is open; for tests).
    juce::String getOpenDialogMessage() const { return dialog != nullptr ? dialogMessage : juce::String(); }

private:

    // A dialog with text fields (name = label pairs) and two buttons.
    // Its buttons are framed; the answer is the default choice (Enter),
    // filled with the accent, or, when `destructive`, filled red.
    void ask (const juce::String& title, const juce::String& message,
              const std::vector<std::pair<juce::String, juce::String>>& fields, const juce::String& okText,
              std::function<void (juce::AlertWindow&)> onOk, bool destructive = false);
    void confirm (const juce::String& title, const juce::String& message, const juce::String& okText,
                  std::function<void()> onOk, bool destructive = false);

    // The categories of the user's presets, for the Save as... dialog.
    juce::StringArray userCategories() const;

    // The Save as... dialog, with a name and category offered; its list of
    // existing categories fills the category field.
    void askForName (const juce::String& message, const juce::String& name, const juce::String& category);
    // The Rename... dialog for this user preset, with a name offered.
    void askForNewName (const PresetEntry& renamed, const juce::String& message, const juce::String& offered);

    // Saves under a name the user typed (mended), asking before replacing;
    // a name shortened to fit a file is offered again to be confirmed.
    void saveNamed (const juce::String& typedName, const juce::String& typedCategory);
    void writePreset (const juce::String& name, const juce::String& category);
    void writeShape (const UserShape& shape, bool nameShortened);
    const PresetEntry* currentUserEntry() const;

    SorvelAudioProcessor& processor;
    juce::Component& window;
    std::function<void (const juce::String&)> tell;

    // Takes out of the dialogs' fields what no font can show, as it is typed.
    UndrawableText::InputFilter undrawableFilter { [this] (const juce::String& reason) { tell (reason); } };
    std::unique_ptr<PresetLibrary> library;
    ChooseFile chooseFile;
    // Declared before the dialog that shows it, so that it outlives it.
    std::unique_ptr<juce::ComboBox> categoryList; // in the Save as... dialog, when there are categories
    std::unique_ptr<juce::AlertWindow> dialog;
    juce::String dialogMessage;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (PresetBrowser)
};
