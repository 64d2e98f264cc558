#pragma once

#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "EditorGrid.h"
#include "EnvelopeShape.h"
#include "PaintStroke.h"
#include "PointSelection.h"

class EnvelopeEditor;

// The envelope editor's drawing tools: the grid of one's choice, paint
// strokes and a selection of several points. Plain drags, clicks and keys
// of the editor stay as they are; these take over only where the editor had
// nothing to do, or where a modifier asks for them:
//
//   Alt-drag (Option on macOS), or any left drag while the paint tool is on:
//       paint with the chosen stroke (steps, a line, ramps down or up);
//       Shift snaps the level to the grid's rows
//   drag on empty space          select the points in a rectangle
//   Ctrl-click on a point        add it to the selection or take it out (Cmd on macOS)
//   Ctrl-drag on empty space     add the points in a rectangle
//   drag a selected point        move the whole selection (Shift snaps the grabbed point)
//   Ctrl-drag a selected point   scale the selection's levels about their middle
//                                (100 px up doubles their spread, 100 px down halves it)
//   Ctrl+A                       select every point
//   Up / Down, Ctrl+Left / Right with a selection: move it (the keyboard's steps)
//   Delete / Backspace with a selection: remove its inner points
//   Escape                       clear the selection
//   G / Shift+G                  finer / coarser grid columns
//   T                            the triplet grid and back (16 <-> 24)
//   R / Shift+R                  more / fewer rows
//   P                            the paint tool on and off
//   S                            the next kind of stroke (steps, line, ramps down, ramps up)
//
// Each stroke and each selection edit is one step of the shape history and
// reaches the processor at every step of the mouse, like a drag. The grid is
// the processor's (it is saved with the instance). Message thread only.
class EnvelopeDrawing : public juce::KeyListener
{
public:
    using StrokeKind = PaintStroke::Kind;

    explicit EnvelopeDrawing (EnvelopeEditor& editorToUse);

    EditorGrid getGrid() const noexcept;
    void setGrid (EditorGrid grid);

    // The length of one cycle in beats, from the Length parameters.
    double getBeatsPerCycle() const noexcept;

    bool isPaintToolOn() const noexcept { return paintToolOn; }
    void setPaintToolOn (bool on);
    StrokeKind getStrokeKind() const noexcept { return strokeKind; }
    void setStrokeKind (StrokeKind kind) noexcept { strokeKind = kind; }

    // The selected points (sorted); empty when the shape's points changed
    // since they were chosen.
    PointSelection::Indexes getSelection() const;
    bool isSelected (int index) const;
    void setSelection (PointSelection::Indexes indexes);
    void clearSelection();

    // Mouse events, before the editor's own rules; true when the tools took
    // the event (the editor then leaves it alone). `target` is the editor's
    // findTarget of the press.
    bool mouseDown (const juce::MouseEvent& event, int pointUnderMouse);
    bool mouseDrag (const juce::MouseEvent& event);
    bool mouseUp (const juce::MouseEvent& event);

    // Anything a running gesture held belongs to a shape that was replaced.
    void shapeReplaced();

    // The selection rectangle while one is dragged.
    void paintOverlay (juce::Graphics& g) const;

    // The context menu's part: the paint tool, the kind of stroke and the
    // grid, as items that run themselves.
    void addMenuItems (juce::PopupMenu& menu);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    static constexpr int firstMenuItemId = 1000; // clear of the other items' numbers
    static constexpr float pixelsPerDoubling = 100.0f;

private:
    enum class Gesture
    {
        none,
        paint,
        rectangle,
        move,
        scale,
        toggle
    };

    juce::Point<float> snappedIfShift (juce::Point<float> position, const juce::ModifierKeys& mods) const;
    void preview (const EnvelopeShape& shape);
    void finishEdit();
    void applySelectionEdit (const EnvelopeShape& edited);
    void announceGrid();

    EnvelopeEditor& editor;
    bool paintToolOn = false;
    StrokeKind strokeKind = StrokeKind::steps;

    PointSelection::Indexes selection;
    int selectionPointCount = -1; // the shape's number of points when the selection was made

    Gesture gesture = Gesture::none;
    std::optional<PaintStroke> stroke;
    std::optional<EnvelopeShape> shapeAtPress;
    PointSelection::Indexes selectionAtPress;
    int pressedPoint = -1;
    juce::Point<float> pressPosition;   // in shape coordinates
    juce::Rectangle<float> rubberBand; // in the editor's coordinates

    JUCE_DECLARE_NON_COPYABLE (EnvelopeDrawing)
};
