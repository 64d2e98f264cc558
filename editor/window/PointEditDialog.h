#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class EnvelopeEditor;

// "Edit point...": a small dialog inside the window with the point's
// position (in beats from the cycle's start) and level (in the lane's unit,
// % or Hz), opened from a point's context menu. OK moves the point there as
// one step of the shape history, held between its neighbours as a drag is;
// a text that is not a number changes nothing and says so. Message thread.
class PointEditDialog
{
public:
    using Tell = std::function<void (const juce::String& message)>;

    PointEditDialog (juce::Component& windowToUse, EnvelopeEditor& editorToUse, Tell tellToUse);
    ~PointEditDialog();

    // Opens the dialog for point `index` of the shown shape (any dialog of
    // its own already open is closed first).
    void open (int index);

    // The dialog while it is open, else none (for tests).
    juce::AlertWindow* getDialog() const noexcept { return dialog.get(); }

    // Applies typed texts to point `index` as OK does; false (with the
    // reason told) when one is not a number.
    bool apply (int index, const juce::String& positionText, const juce::String& levelText);

    static constexpr const char* positionField = "position";
    static constexpr const char* levelField = "level";

private:
    juce::Component& window;
    EnvelopeEditor& editor;
    Tell tell;
    std::unique_ptr<juce::AlertWindow> dialog;
    int editedLane = -1;
    int editedCount = -1;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (PointEditDialog)
};
