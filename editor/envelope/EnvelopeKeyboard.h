#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopeShape.h"

class EnvelopeEditor;

// The envelope editor without a mouse. One point of the shown shape is
// selected; keys, and the actions a screen reader offers, select another
// point, move the selected one, bend the segment right of it, add a point or
// remove one:
//
//   Left / Right                previous / next point
//   Up / Down                   level up / down by 1/8 (Shift: 1/64)
//   Ctrl+Left / Ctrl+Right      earlier / later by 1/16 of the cycle (Shift: 1/256),
//                               within the neighbours; the end points stay at the edges
//   Delete / Backspace          remove an inner point, selecting the one before it
//   Insert / Enter              add a point in the middle of the first segment of some
//                               length right of the selection (or, where there is none,
//                               the nearest left of it), on the curve, and select it: the
//                               shape's value stays the same everywhere
//   [ / ]                       bend the segment right of the selection by -0.1 / +0.1;
//                               for stairs, pulses, triangles and sines one count fewer / more
//                               (a hold has nothing to bend)
//   K / Shift+K                 the next / previous kind of the segment right of the selection
//                               (curve, hold, S-curve, stairs, pulse, triangle, sine, round again)
//
// (Cmd instead of Ctrl on macOS.) Every edit goes to the processor at once
// and is one step of the shape history, so a held key that repeats makes one
// step per repeat. A point added in a segment of another kind than curve
// keeps the kind on both sides: a hold splits into two holds and an S-curve
// into its two bends, so they sound as before; the kinds that repeat give
// both halves their kind and count. Keys not in the table go on (to the window's commands and
// then to the host). Attached to the envelope editor as its key listener.
// Changes are announced to screen readers: the selected point after an edit
// (its segment after a change of the segment's kind, bend or count),
// the new point count when the shape was replaced from elsewhere.
// Message thread only.
class EnvelopeKeyboard : public juce::KeyListener
{
public:
    enum class Action : int
    {
        previous = 0,
        next,
        raise,
        lower,
        raiseFine,
        lowerFine,
        earlier,
        later,
        earlierFine,
        laterFine,
        add,
        remove,
        bendLess, // the segment's curve value down by 0.1, or its count down by one
        bendMore, // and up
        kindNext, // the segment's kind, the next one in number order
        kindPrevious
    };

    static constexpr float levelStep = 1.0f / 8.0f;
    static constexpr float fineLevelStep = 1.0f / 64.0f;
    static constexpr float timeStep = 1.0f / 16.0f;
    static constexpr float fineTimeStep = 1.0f / 256.0f;
    static constexpr float bendStep = 0.1f;

    // A shape and its selected point.
    struct Edit
    {
        EnvelopeShape shape;
        int selected = 0;
    };

    // The action a key stands for, if any.
    static std::optional<Action> actionForKey (const juce::KeyPress& key);

    // What `action` makes of `shape` with point `selected` (held to the
    // shape's points) selected.
    static Edit apply (Action action, const EnvelopeShape& shape, int selected);

    // The segment (by its left-hand point) that `add` splits with point
    // `selected` selected: the first one right of it whose ends lie apart, else
    // the nearest such one left of it; none when no segment has room for a
    // point between its ends (then `add` changes nothing and says so).
    static std::optional<int> segmentForNewPoint (const EnvelopeShape& shape, int selected);

    // What is announced when `add` finds no room.
    static constexpr const char* noRoomForAPoint = "No room for a new point";

    explicit EnvelopeKeyboard (EnvelopeEditor& editorToUse);
    ~EnvelopeKeyboard() override;

    // The selected point, always one of the shown shape's points.
    int getSelectedPoint() const noexcept;
    void selectPoint (int index);

    // Whether the selection is drawn: while the editor has the keyboard
    // focus and the keyboard is in use (not after a click).
    bool isSelectionShown() const noexcept { return selectionShown; }
    void setSelectionShown (bool shown);

    // Runs an action on the editor's shape. Returns true when the shape or
    // the selection changed.
    bool perform (Action action);

    // Called by the editor each time it loads its shape from the processor:
    // a new lane starts at its first point; a shape replaced on the same lane
    // or on another (a preset, paste, undo, restored state) is announced with
    // its point count, except the very first load of the window.
    void shapeLoaded();

    // Where announcements go: the platform's screen reader unless a test
    // listens instead.
    using Announcer = std::function<void (const juce::String& text)>;
    void setAnnouncer (Announcer announcerToUse) { announcer = std::move (announcerToUse); }

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // The names of the actions a screen reader can invoke, in order, and
    // the actions they stand for.
    struct NamedAction
    {
        const char* name;
        Action action;
    };
    static const std::vector<NamedAction>& screenReaderActions();

    // Tells screen readers (or the test listening instead).
    void announce (const juce::String& text);

private:
    class ActionElement;

    EnvelopeEditor& editor;
    int selected = 0;
    int loadedLane = -1;
    bool selectionShown = false;
    Announcer announcer;
    std::vector<std::unique_ptr<ActionElement>> actionElements;

    JUCE_DECLARE_NON_COPYABLE (EnvelopeKeyboard)
};
