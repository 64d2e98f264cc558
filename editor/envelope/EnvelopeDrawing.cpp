/*
 * Turns mouse and key events into grid changes, paint strokes and edits of several points at once.
 * A press chooses a gesture and stores the state it starts from, drags send previews through the
 * editor to the processor, and the release hands the shape from before the press to the shape
 * history as one step. Key edits skip the preview and go straight through the editor's applyEdit.
 * The selection is a list of point indexes that counts only while the shape has as many points as
 * when it was made. When the shape is replaced from outside, shapeReplaced must run before the
 * next mouse event.
 */
#include "EnvelopeDrawing.h"

#include <cmath>
#include <iterator>

#include "CycleLength.h"
#include "GridNoteValue.h"
#include "EnvelopeEditor.h"
#include "ParameterIds.h"
#include "ShapeToolsMenu.h"
#include "SorvelAudioProcessor.h"

// The item numbers given out by addMenuItems start here, so the build stops if they would begin
// below the range ShapeToolsMenu leaves to others.
static_assert (EnvelopeDrawing::firstMenuItemId >= ShapeToolsMenu::ownItemsFirstId);

namespace
{
// A missing parameter reads as 0, which getBeatsPerCycle then uses as the first entry of its
// table.
float rawValue (const SorvelAudioProcessor& processor, const char* id)
{
    const auto* value = processor.valueTreeState.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

// There is no default case, so a compiler can warn when a new kind has no name; steps leaves the
// switch and shares the final return.
juce::String strokeName (PaintStroke::Kind kind)
{
    switch (kind)
    {
        case PaintStroke::Kind::line: return "Line";
        case PaintStroke::Kind::rampDown: return "Ramps down";
        case PaintStroke::Kind::rampUp: return "Ramps up";
        case PaintStroke::Kind::steps: break;
    }

    return "Steps";
}
} // namespace

EnvelopeDrawing::EnvelopeDrawing (EnvelopeEditor& editorToUse)
    : editor (editorToUse)
{
}

//==============================================================================
EditorGrid EnvelopeDrawing::getGrid() const noexcept
{
    return editor.getProcessor().getEditorGrid();
}

// A grid equal to the present one, or with a column or row count that is not on offer, is dropped
// without a repaint or an announcement. The processor must be given the grid first, because the
// repaint and the announcement both read it back through getGrid.
void EnvelopeDrawing::setGrid (EditorGrid grid)
{
    if (grid == getGrid() || ! EditorGrid::isColumnChoice (grid.columns) || ! EditorGrid::isRowChoice (grid.rows))
        return;

    editor.getProcessorForEditing().setEditorGrid (grid);
    editor.gridChanged();
    announceGrid();
}

double EnvelopeDrawing::getBeatsPerCycle() const noexcept
{
    const auto& processor = editor.getProcessor();
    // The parameter's value is an index stored as a float. Rounding and limiting it keeps the
    // lookup inside the table whatever the value is.
    const auto division = juce::jlimit (0, (int) std::size (CycleLength::divisionBeats) - 1,
                                        juce::roundToInt (rawValue (processor, ParameterIds::division)));
    const auto modifier = juce::jlimit (0, (int) std::size (CycleLength::modifierFactors) - 1,
                                        juce::roundToInt (rawValue (processor, ParameterIds::modifier)));
    return CycleLength::divisionBeats[division] * CycleLength::modifierFactors[modifier];
}

void EnvelopeDrawing::announceGrid()
{
    editor.getKeyboard().announce ("grid " + juce::String (getGrid().describe()));
}

void EnvelopeDrawing::setPaintToolOn (bool on)
{
    // The cursor is set here as well as in the editor's mouseMove, which changes it only when the
    // target under the mouse changes.
    paintToolOn = on;
    editor.setMouseCursor (on ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);
}

//==============================================================================
PointSelection::Indexes EnvelopeDrawing::getSelection() const
{
    // Indexes chosen on a shape of 6 points mean nothing once it has 5, so a differing count reads
    // as no selection. An edit that keeps the count keeps the selection.
    if (selectionPointCount != editor.getShape().getNumPoints())
        return {};

    return selection;
}

bool EnvelopeDrawing::isSelected (int index) const
{
    // The same test as getSelection but without copying the list, as the editor asks this for each
    // point it paints.
    return selectionPointCount == editor.getShape().getNumPoints() && PointSelection::contains (selection, index);
}

void EnvelopeDrawing::setSelection (PointSelection::Indexes indexes)
{
    // Both lines read the editor's present shape, so after an edit call this only once the editor
    // holds the new shape; otherwise the stored count is the old one and the selection reads as
    // empty.
    selection = PointSelection::normalised (std::move (indexes), editor.getShape());
    selectionPointCount = editor.getShape().getNumPoints();
    editor.repaint();
}

void EnvelopeDrawing::clearSelection()
{
    if (getSelection().empty())
        return;

    selection.clear();
    editor.repaint();
}

// Called when the lane changes or the processor's shape version differs from the one the editor
// last saw. The gesture ends without a history step, and since gesture and stroke are reset
// together, a later drag event cannot reach an empty stroke. The editor's own previews do not lead
// here, because commitShape notes the new version. The callers do the repaint.
void EnvelopeDrawing::shapeReplaced()
{
    gesture = Gesture::none;
    stroke.reset();
    shapeAtPress.reset();
    rubberBand = {};
    selection.clear();
}

//==============================================================================
juce::Point<float> EnvelopeDrawing::snappedIfShift (juce::Point<float> position, const juce::ModifierKeys& mods) const
{
    if (! mods.isShiftDown())
        return position;

    const auto grid = getGrid();
    return { grid.snapX (position.x), grid.snapY (position.y) };
}

void EnvelopeDrawing::preview (const EnvelopeShape& shape)
{
    // The comparison is with the shape shown now, not the one at the press, so dragging back to
    // the start is still sent, while mouse steps that change nothing are not.
    if (shape != editor.getShape())
        editor.previewEdit (shape);
}

void EnvelopeDrawing::finishEdit()
{
    // The exchange empties shapeAtPress, so one gesture can be recorded only once, and a gesture
    // that stored no shape records nothing.
    if (shapeAtPress.has_value())
        editor.recordEdit (*std::exchange (shapeAtPress, std::nullopt));
}

// The order of the tests decides who gets the press: painting wins over points and handles, then
// come points, then the editor's curve handles, and empty space is left for the rectangle.
// Returning false leaves the press to the editor.
bool EnvelopeDrawing::mouseDown (const juce::MouseEvent& event, int pointUnderMouse)
{
    gesture = Gesture::none;

    // Other buttons go back to the editor, which opens its menus on them.
    if (! event.mods.isLeftButtonDown())
        return false;

    const auto position = editor.fromScreen (event.position);
    const auto command = event.mods.isCommandDown();
    pressPosition = position;
    pressedPoint = pointUnderMouse;

    if (paintToolOn || event.mods.isAltDown())
    {
        // A stroke can change the number and places of the points, so the chosen indexes would no
        // longer fit.
        clearSelection();
        gesture = Gesture::paint;
        shapeAtPress = editor.getShape();
        stroke.emplace (editor.getShape(), getGrid(), strokeKind);
        // Shift snaps only the level here; the time goes to the stroke as it is, and the stroke
        // was given the grid.
        const auto level = event.mods.isShiftDown() ? getGrid().snapY (position.y) : position.y;
        stroke->moveTo (position.x, level);
        // Previewing at the press makes a click without any drag paint too.
        preview (stroke->result());
        return true;
    }

    if (pointUnderMouse >= 0)
    {
        if (command)
        {
            // A click toggles the point; a drag from a selected point scales.
            gesture = isSelected (pointUnderMouse) ? Gesture::scale : Gesture::toggle;
            shapeAtPress = editor.getShape();
            return true;
        }

        // A selection of one point falls through to the editor, whose ordinary drag does the same
        // job.
        if (isSelected (pointUnderMouse) && getSelection().size() > 1)
        {
            gesture = Gesture::move;
            shapeAtPress = editor.getShape();
            selectionAtPress = getSelection();
            return true;
        }

        clearSelection(); // a plain press on another point drags that point alone
        return false;
    }

    if (editor.findTarget (event.position).kind != EnvelopeEditor::HitKind::none)
        return false; // a curve handle

    gesture = Gesture::rectangle;
    selectionAtPress = command ? getSelection() : PointSelection::Indexes {};

    if (! command)
        clearSelection();

    // The rectangle starts with no size, and paintOverlay skips an empty one, so a plain click
    // draws nothing.
    rubberBand = juce::Rectangle<float> (event.position, event.position);
    return true;
}

// Move and scale work each time from the shape stored at the press, never from the last preview.
// Rounding and limits therefore do not add up over a long drag, and going back to the start gives
// back the first shape.
bool EnvelopeDrawing::mouseDrag (const juce::MouseEvent& event)
{
    switch (gesture)
    {
        case Gesture::none: return false;

        case Gesture::paint:
        {
            const auto position = editor.fromScreen (event.position);
            const auto level = event.mods.isShiftDown() ? getGrid().snapY (position.y) : position.y;
            stroke->moveTo (position.x, level);
            preview (stroke->result());
            return true;
        }

        case Gesture::rectangle:
        {
            rubberBand = juce::Rectangle<float> (event.mouseDownPosition, event.position);
            // Building the rectangle from two points puts its corners in order, so a drag in any
            // direction works. Screen y grows downwards and levels grow upwards, so a.y is the
            // higher level and b.y the lower.
            const auto a = editor.fromScreen (rubberBand.getTopLeft());
            const auto b = editor.fromScreen (rubberBand.getBottomRight());
            auto found = PointSelection::within (editor.getShape(), a.x, a.y, b.x, b.y);
            // selectionAtPress is empty unless Ctrl was held. Starting from it at each step means
            // points the rectangle no longer covers drop out again, while those chosen earlier
            // stay.
            found.insert (found.end(), selectionAtPress.begin(), selectionAtPress.end());
            setSelection (std::move (found));
            return true;
        }

        case Gesture::move:
        {
            if (! shapeAtPress.has_value() || pressedPoint >= shapeAtPress->getNumPoints())
                return true;

            // Shift snaps where the grabbed point lands, and the others get the same offset, so
            // they need not land on the grid. Grabbed at x 0.30 and snapped to 0.25, the whole
            // selection is asked to move by -0.05.
            const auto& grabbed = shapeAtPress->getPoint (pressedPoint);
            const auto target = snappedIfShift (editor.fromScreen (event.position), event.mods);
            preview (PointSelection::moved (*shapeAtPress, selectionAtPress, target.x - grabbed.x, target.y - grabbed.y));
            return true;
        }

        case Gesture::toggle:
            if (event.mouseWasDraggedSinceMouseDown())
                gesture = Gesture::none; // a Ctrl-drag from an unselected point does nothing
            return true;

        case Gesture::scale:
        {
            if (! shapeAtPress.has_value())
                return true;

            // Upward travel is negative in JUCE, hence the minus. 50 px up gives 2^0.5, about
            // 1.41, and 50 px down about 0.71; the factor stays above zero, so a drag cannot turn
            // the levels upside down.
            const auto factor = std::exp2 (-(float) event.getDistanceFromDragStartY() / pixelsPerDoubling);
            preview (PointSelection::scaled (*shapeAtPress, getSelection(), factor));
            return true;
        }
    }

    return false;
}

bool EnvelopeDrawing::mouseUp (const juce::MouseEvent& event)
{
    // The gesture ends before its result is handled, whichever case follows. False for none lets
    // the editor finish a drag of its own.
    const auto finished = std::exchange (gesture, Gesture::none);

    switch (finished)
    {
        case Gesture::none: return false;

        case Gesture::toggle:
            // A toggle changes only the selection, so the stored shape is dropped rather than
            // recorded.
            shapeAtPress.reset();
            if (! event.mouseWasDraggedSinceMouseDown())
                setSelection (PointSelection::toggled (getSelection(), pressedPoint));
            return true;

        case Gesture::scale:
            // A Ctrl-click on a selected point, without a drag, takes it out.
            if (! event.mouseWasDraggedSinceMouseDown())
            {
                shapeAtPress.reset();
                setSelection (PointSelection::toggled (getSelection(), pressedPoint));
                return true;
            }
            finishEdit();
            return true;

        case Gesture::rectangle:
            rubberBand = {};
            editor.repaint();
            return true;

        case Gesture::paint:
            stroke.reset();
            finishEdit();
            return true;

        case Gesture::move:
            finishEdit();
            return true;
    }

    return false;
}

void EnvelopeDrawing::applySelectionEdit (const EnvelopeShape& edited)
{
    // An edit with no effect must not add an empty step to the history.
    if (edited == editor.getShape())
        return;

    // Taken before applyEdit, since getSelection checks its indexes against the shape the editor
    // holds at that moment.
    const auto kept = getSelection();
    editor.applyEdit (edited);

    // A move keeps the points' order; a removal leaves none of them.
    if (edited.getNumPoints() == selectionPointCount)
        setSelection (kept);
}

//==============================================================================
void EnvelopeDrawing::paintOverlay (juce::Graphics& g) const
{
    if (gesture != Gesture::rectangle || rubberBand.isEmpty())
        return;

    const juce::Colour highlight (EnvelopeEditor::highlightArgb);
    g.setColour (highlight.withAlpha (0.1f));
    g.fillRect (rubberBand);
    g.setColour (highlight.withAlpha (0.6f));
    g.drawRect (rubberBand, 1.0f);
}

void EnvelopeDrawing::addMenuItems (juce::PopupMenu& menu)
{
    // Numbers run on through all the items: the paint tool gets 1000, the four strokes 1001 to
    // 1004, and the column choices start at 1005. The work is done by each item's action, not by
    // its number.
    auto id = firstMenuItemId;
    const juce::Component::SafePointer<EnvelopeEditor> safeEditor (&editor);
    // An action may run after the editor is gone, so it holds a SafePointer and reaches the
    // drawing through it instead of capturing this.
    const auto whileAlive = [safeEditor] (std::function<void (EnvelopeDrawing&)> action) {
        return [safeEditor, action] {
            if (safeEditor != nullptr)
                action (safeEditor->getDrawing());
        };
    };

    juce::PopupMenu::Item tool ("Paint tool");
    tool.itemID = id++;
    tool.isTicked = paintToolOn;
    tool.shortcutKeyDescription = "P";
    // The new state is fixed when the menu is built, so the item does what its tick promised even
    // if the tool was switched in the meantime.
    tool.action = whileAlive ([on = ! paintToolOn] (EnvelopeDrawing& d) { d.setPaintToolOn (on); });
    menu.addItem (std::move (tool));

    juce::PopupMenu strokes;

    for (const auto kind : { StrokeKind::steps, StrokeKind::line, StrokeKind::rampDown, StrokeKind::rampUp })
    {
        juce::PopupMenu::Item item (strokeName (kind));
        item.itemID = id++;
        item.isTicked = kind == strokeKind;
        item.action = whileAlive ([kind] (EnvelopeDrawing& d) { d.setStrokeKind (kind); });
        strokes.addItem (std::move (item));
    }

    menu.addSubMenu ("Paint stroke (S)", strokes);

    const auto grid = getGrid();
    juce::PopupMenu gridMenu;
    gridMenu.addSectionHeader ("Columns per cycle");

    // Each choice with the note value it gives at the current Length.
    const auto beats = getBeatsPerCycle();
    const auto addColumns = [&] (int columns, const juce::String& suffix) {
        const juce::String note (gridNoteValue (beats, columns));
        juce::PopupMenu::Item item (juce::String (columns) + " per cycle" + suffix + (note.isEmpty() ? "" : "  = " + note));
        item.itemID = id++;
        item.isTicked = grid.columns == columns;
        // The grid is read again when the item is chosen and only its columns are replaced, so a
        // row count changed since the menu was built is kept. The row items below do the same the
        // other way round.
        item.action = whileAlive ([columns] (EnvelopeDrawing& d) {
            auto g = d.getGrid();
            g.columns = columns;
            d.setGrid (g);
        });
        gridMenu.addItem (std::move (item));
    };

    for (const auto columns : EditorGrid::straightColumns)
        addColumns (columns, {});

    gridMenu.addSeparator();

    for (const auto columns : EditorGrid::tripletColumns)
        addColumns (columns, " (triplets)");

    gridMenu.addSectionHeader ("Rows");

    for (const auto rows : EditorGrid::rowChoices)
    {
        juce::PopupMenu::Item item (juce::String (rows) + " rows");
        item.itemID = id++;
        item.isTicked = grid.rows == rows;
        item.action = whileAlive ([rows] (EnvelopeDrawing& d) {
            auto g = d.getGrid();
            g.rows = rows;
            d.setGrid (g);
        });
        gridMenu.addItem (std::move (item));
    }

    menu.addSubMenu ("Grid", gridMenu);
}

//==============================================================================
bool EnvelopeDrawing::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();

    if (mods.isAltDown() || mods.isCtrlDown() != mods.isCommandDown())
        return false;

    const auto command = mods.isCommandDown();
    const auto shift = mods.isShiftDown();
    // Letter key codes may arrive as capitals, so case is levelled here and Shift is read from the
    // modifiers alone.
    const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code);

    if (command && ! shift && letter == 'a')
    {
        setSelection (PointSelection::all (editor.getShape()));
        editor.getKeyboard().announce (juce::String (getSelection().size()) + " points selected");
        return true;
    }

    if (! command)
    {
        const auto grid = getGrid();

        switch (letter)
        {
            // The key counts as used even when setGrid finds nothing to change, so it does not
            // travel on to another listener.
            case 'g': setGrid (shift ? grid.withCoarserColumns() : grid.withFinerColumns()); return true;
            case 'r': setGrid (shift ? grid.withFewerRows() : grid.withMoreRows()); return true;
            case 't':
                if (! shift)
                    setGrid (grid.withTripletSwitched());
                return ! shift;
            case 'p':
                if (! shift)
                    setPaintToolOn (! paintToolOn);
                return ! shift;
            case 's':
                if (shift)
                    return false;
                // This relies on the four kinds being numbered 0 to 3: after 3 comes 4 % 4 = 0. A
                // fifth kind needs a new divisor.
                strokeKind = (StrokeKind) (((int) strokeKind + 1) % 4);
                editor.getKeyboard().announce ("paint " + strokeName (strokeKind).toLowerCase());
                return true;
            default: break;
        }
    }

    const auto chosen = getSelection();

    // Without a selection the remaining keys are left to the editor's keyboard, which is asked
    // after this listener.
    if (chosen.empty())
        return false;

    if (! command && ! shift && code == juce::KeyPress::escapeKey)
    {
        clearSelection();
        return true;
    }

    // The keyboard's steps, for the whole selection.
    auto dx = 0.0f, dy = 0.0f;

    if (! command && code == juce::KeyPress::upKey)
        dy = shift ? EnvelopeKeyboard::fineLevelStep : EnvelopeKeyboard::levelStep;
    else if (! command && code == juce::KeyPress::downKey)
        dy = -(shift ? EnvelopeKeyboard::fineLevelStep : EnvelopeKeyboard::levelStep);
    else if (command && code == juce::KeyPress::leftKey)
        dx = -(shift ? EnvelopeKeyboard::fineTimeStep : EnvelopeKeyboard::timeStep);
    else if (command && code == juce::KeyPress::rightKey)
        dx = shift ? EnvelopeKeyboard::fineTimeStep : EnvelopeKeyboard::timeStep;
    else if (! command && ! shift && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
    {
        applySelectionEdit (PointSelection::withoutSelected (editor.getShape(), chosen));
        // Needed when the removal left the number of points as it was, as the selection would then
        // still be valid.
        clearSelection();
        return true;
    }
    else
    {
        // Other keys (Left and Right choose one point) leave the selection behind.
        if (! command && (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey))
            clearSelection();
        return false;
    }

    // Each key press is a history step of its own, unless the selection could not move.
    applySelectionEdit (PointSelection::nudged (editor.getShape(), chosen, dx, dy));
    return true;
}
