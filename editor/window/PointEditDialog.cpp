/*
 * Lets a point of the envelope be moved by typing numbers. open() fills an AlertWindow from the
 * editor's shape and readout and returns at once; the answer arrives later in the modal callback,
 * which closes the dialog and hands the texts to apply(). In between the shape, the dialog or this
 * object may have changed, so the callback checks for each of these before it uses them.
 */
#include "PointEditDialog.h"

#include "EnvelopeEditor.h"

PointEditDialog::PointEditDialog (juce::Component& windowToUse, EnvelopeEditor& editorToUse, Tell tellToUse)
    : window (windowToUse), editor (editorToUse), tell (std::move (tellToUse))
{
}

PointEditDialog::~PointEditDialog()
{
    // Expires the callback's weak pointer before the dialog is taken down, so a callback that
    // still runs returns without touching this object.
    alive.reset();

    if (dialog != nullptr)
        window.removeChildComponent (dialog.get());
}

void PointEditDialog::open (int index)
{
    const auto& shape = editor.getShape();

    if (index < 0 || index >= shape.getNumPoints())
        return;

    // The old dialog's callback may run after the new one is in place. It then finds another
    // pointer in dialog and returns. The addresses cannot coincide, as make_unique builds the new
    // dialog while the old one still exists.
    if (dialog != nullptr)
        dialog->exitModalState (0);

    const auto readout = editor.getReadout();
    const auto& point = shape.getPoint (index);
    const auto length = readout.getBeatsPerCycle();

    dialog = std::make_unique<juce::AlertWindow> ("Edit point",
                                                  "Point " + juce::String (index + 1) + " of " + juce::String (shape.getNumPoints())
                                                      + ": " + readout.position (point.x) + ", " + readout.level (point.y),
                                                  juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor (positionField, readout.editablePosition (point.x),
                           "Beats from the start of the cycle (0 to " + PointReadout::plainNumber (length) + "):");
    dialog->addTextEditor (levelField, readout.editableLevel (point.y), "Level in " + readout.levelUnit() + ":");
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The end points stay at the edges: only their level can be typed.
    if (index == 0 || index == shape.getNumPoints() - 1)
        if (auto* field = dialog->getTextEditor (positionField))
            field->setReadOnly (true);

    dialog->setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    window.addAndMakeVisible (*dialog);
    dialog->setCentrePosition (window.getLocalBounds().getCentre());

    // Lane and number of points are noted here and compared with the editor's when OK is pressed.
    editedLane = editor.getLane();
    editedCount = shape.getNumPoints();
    auto* shown = dialog.get();
    const std::weak_ptr<bool> stillAlive = alive;

    // The closing false leaves deletion to the unique_ptr; with true the modal manager would
    // delete the dialog as well.
    dialog->enterModalState (dialog->isShowing(), juce::ModalCallbackFunction::create ([this, shown, stillAlive, index] (int result) {
                                 if (stillAlive.expired() || dialog.get() != shown)
                                     return;

                                 // Moving the dialog out makes getDialog() return null before any
                                 // message or edit goes out, while the local owner keeps the text
                                 // fields alive until apply() has read them.
                                 auto answered = std::move (dialog);
                                 window.removeChildComponent (answered.get());

                                 if (result != 1)
                                     return;

                                 // The shape moved on underneath (another lane shown, a preset,
                                 // an undo): the point typed for is not there any more.
                                 if (editedLane != editor.getLane() || editedCount != editor.getShape().getNumPoints())
                                 {
                                     tell ("The point is gone: the shape changed while it was being edited");
                                     return;
                                 }

                                 apply (index, answered->getTextEditorContents (positionField),
                                        answered->getTextEditorContents (levelField));
                             }),
                             false);

    // An end point's position is read-only, so typing starts in its level field instead.
    auto* first = dialog->getTextEditor (index == 0 || index == shape.getNumPoints() - 1 ? levelField : positionField);
    first->selectAll();

    // A component that is not on screen cannot take the keyboard focus.
    if (first->isShowing())
        first->grabKeyboardFocus();
}

bool PointEditDialog::apply (int index, const juce::String& positionText, const juce::String& levelText)
{
    // Works on a copy, so a text that fails to parse leaves the editor's shape as it was.
    auto edited = editor.getShape();

    if (index < 0 || index >= edited.getNumPoints())
        return false;

    const auto readout = editor.getReadout();
    const auto& point = edited.getPoint (index);
    // An empty position keeps the point's present x, whereas an empty level gets no such treatment
    // and goes to the parser.
    const auto position = positionText.trim().isEmpty() ? std::optional<float> (point.x) : readout.parsePosition (positionText);
    const auto level = readout.parseLevel (levelText);

    if (! position.has_value())
    {
        tell ("Not a position in beats: \"" + positionText.trim() + "\"");
        return false;
    }

    if (! level.has_value())
    {
        tell ("Not a level in " + readout.levelUnit() + ": \"" + levelText.trim() + "\"");
        return false;
    }

    edited.movePoint (index, *position, *level);

    // An edit that changes nothing is not passed on, so it adds no step to the history.
    if (edited != editor.getShape())
        editor.applyEdit (edited);

    // movePoint() may hold the point back. If 0.8 was asked for and the point ended at 0.6, the
    // difference exceeds the tolerance and the user is told; the result is still true, since the
    // texts were valid.
    if (std::abs (edited.getPoint (index).x - *position) > 1.0e-6f)
        tell ("The point stays between its neighbours: it is at " + readout.position (edited.getPoint (index).x));

    return true;
}
