/*
 * Turns keys and screen reader buttons into edits of the envelope editor's shape. Both routes meet
 * in perform: a key is first translated by actionForKey, while a button carries its action with
 * it. The work itself is done by apply, a static function that edits a copy of the shape and
 * returns it with the new selection, so perform can compare old with new before it passes the
 * shape to the editor and announces the result. The selected index is the state these steps share,
 * and shapeLoaded has to run after a reload to fit it to the new shape and lane.
 */
#include "EnvelopeKeyboard.h"

#include "EnvelopeAccessibility.h"
#include "EnvelopeEditor.h"
#include "SegmentCounts.h"
#include "SegmentLaw.h"
#include "SegmentMenu.h"

// One of the actions as an element of its own for screen readers: a button
// under the envelope editor that they can press. It takes no room on screen
// and draws nothing.
class EnvelopeKeyboard::ActionElement : public juce::Component
{
public:
    ActionElement (EnvelopeKeyboard& ownerToUse, const NamedAction& namedAction)
        : owner (ownerToUse),
          action (namedAction.action)
    {
        setTitle (namedAction.name);
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        struct Handler : public juce::AccessibilityHandler
        {
            // The press action captures the element by reference, which holds because the
            // component owns its handler. Pressing runs the same perform as a key, but does not
            // switch the drawn selection on.
            Handler (ActionElement& element)
                : juce::AccessibilityHandler (element, juce::AccessibilityRole::button,
                                              juce::AccessibilityActions().addAction (
                                                  juce::AccessibilityActionType::press,
                                                  [&element] { element.owner.perform (element.action); }))
            {
            }

            juce::AccessibleState getCurrentState() const override
            {
                // The element is never given bounds, so it has no area on screen; this flag marks
                // it as reachable all the same.
                return juce::AccessibilityHandler::getCurrentState().withAccessibleOffscreen();
            }
        };

        return std::make_unique<Handler> (*this);
    }

private:
    EnvelopeKeyboard& owner;
    const Action action;
};

//==============================================================================
std::optional<EnvelopeKeyboard::Action> EnvelopeKeyboard::actionForKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (mods.isAltDown() || mods.isCtrlDown() != mods.isCommandDown())
        return std::nullopt; // Alt, and on macOS the Control key, are left alone

    const auto command = mods.isCommandDown();
    const auto shift = mods.isShiftDown();
    const auto code = key.getKeyCode();

    // With this modifier only the left and right arrows have a meaning. Returning inside the block
    // keeps a combination such as Ctrl+Delete from reaching the plain keys below and removing a
    // point.
    if (command)
    {
        if (code == juce::KeyPress::leftKey)
            return shift ? Action::earlierFine : Action::earlier;
        if (code == juce::KeyPress::rightKey)
            return shift ? Action::laterFine : Action::later;
        return std::nullopt;
    }

    if (code == juce::KeyPress::upKey)
        return shift ? Action::raiseFine : Action::raise;
    if (code == juce::KeyPress::downKey)
        return shift ? Action::lowerFine : Action::lower;

    // The key code may arrive as either letter case, so it is lowered before the comparison. This
    // test has to stand above the shift check, because Shift+K is an action of its own.
    if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) code) == 'k')
        return shift ? Action::kindPrevious : Action::kindNext;

    if (shift)
        return std::nullopt;

    if (code == juce::KeyPress::leftKey)
        return Action::previous;
    if (code == juce::KeyPress::rightKey)
        return Action::next;
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
        return Action::remove;
    if (code == juce::KeyPress::insertKey || code == juce::KeyPress::returnKey)
        return Action::add;
    if (code == '[')
        return Action::bendLess;
    if (code == ']')
        return Action::bendMore;

    return std::nullopt;
}

EnvelopeKeyboard::Edit EnvelopeKeyboard::apply (Action action, const EnvelopeShape& shape, int selectedPoint)
{
    const auto last = shape.getNumPoints() - 1;
    // The index may be stale or out of range, so it is held to 0..last first; this needs a shape
    // with at least one point.
    const auto s = juce::jlimit (0, last, selectedPoint);
    Edit edit { shape, s };
    const auto p = shape.getPoint (s);

    switch (action)
    {
        case Action::previous: edit.selected = juce::jmax (0, s - 1); break;
        case Action::next: edit.selected = juce::jmin (last, s + 1); break;
        // The moves pass their targets on unchecked: a level of 0.95 raised by 0.125 asks for
        // 1.075. Keeping points in range and in order is left to movePoint.
        case Action::raise: edit.shape.movePoint (s, p.x, p.y + levelStep); break;
        case Action::lower: edit.shape.movePoint (s, p.x, p.y - levelStep); break;
        case Action::raiseFine: edit.shape.movePoint (s, p.x, p.y + fineLevelStep); break;
        case Action::lowerFine: edit.shape.movePoint (s, p.x, p.y - fineLevelStep); break;
        case Action::earlier: edit.shape.movePoint (s, p.x - timeStep, p.y); break;
        case Action::later: edit.shape.movePoint (s, p.x + timeStep, p.y); break;
        case Action::earlierFine: edit.shape.movePoint (s, p.x - fineTimeStep, p.y); break;
        case Action::laterFine: edit.shape.movePoint (s, p.x + fineTimeStep, p.y); break;

        case Action::remove:
            // The selection moves only when a point really went. Otherwise it stays at s, and with
            // the shape unchanged perform reports that nothing happened.
            if (edit.shape.removePoint (s))
                edit.selected = s - 1;
            break;

        case Action::add:
        {
            const auto segment = segmentForNewPoint (shape, s);

            if (! segment.has_value())
                break;

            // The middle of the segment, on the curve.
            const auto& a = shape.getPoint (*segment);
            const auto& b = shape.getPoint (*segment + 1);
            const auto x = (a.x + b.x) * 0.5f;
            // The level is read from the untouched input shape, so it lies on the old curve.
            // Likewise a and b belong to that shape and keep their old values while the copy is
            // changed.
            edit.selected = edit.shape.insertPoint (x, shape.evaluate (x));

            switch (a.kind)
            {
                case SegmentKind::curve:
                {
                    // A bent segment cut at its middle is two segments of
                    // half its bend each: the curve law (e^(kt) - 1) / (e^k - 1)
                    // restricted to either half and stretched to 0..1 is the
                    // same law with k / 2. So the sound stays as it was.
                    const auto halfBend = a.curve * 0.5f;
                    // For example, a bend of 0.6 becomes 0.3 on both halves. The new point lies to
                    // the right, so the segment's own index still names the left half.
                    edit.shape.setPointCurve (*segment, halfBend);
                    edit.shape.setPointCurve (edit.selected, halfBend);
                    break;
                }

                case SegmentKind::sCurve:
                    // Its halves are its two bends: the first half is the
                    // curve law with its tension, the second the same law
                    // turned about, 1 - applyCurve (1 - t, c), which is the
                    // law with -c.
                    edit.shape.setPointKind (*segment, SegmentKind::curve);
                    edit.shape.setPointCurve (edit.selected, -a.curve);
                    break;

                case SegmentKind::hold:
                case SegmentKind::stairs:
                case SegmentKind::pulse:
                case SegmentKind::triangle:
                case SegmentKind::sine:
                default:
                    // A hold stays at its level on both sides; the kinds that
                    // repeat keep their kind and count on both sides.
                    edit.shape.setPointKind (edit.selected, a.kind);
                    // The count is not shared out: a segment of 4 stairs becomes two segments of
                    // 4, so the same span then runs through 8.
                    edit.shape.setPointCurve (edit.selected, a.curve);
                    break;
            }

            break;
        }

        case Action::bendLess:
        case Action::bendMore:
            // The last point's curve shapes nothing: there is no segment to bend.
            if (s == last || ! SegmentCounts::hasTension (p.kind))
                break;

            if (SegmentCounts::isCounted (p.kind))
            {
                // Counted kinds keep their count encoded in the curve value, so it is decoded,
                // moved by one and encoded again. A step past fewest or most is dropped rather
                // than wrapped, and the shape stays as it was.
                const auto count = segmentCount (p.curve) + (action == Action::bendMore ? 1 : -1);

                if (count >= SegmentCounts::fewest && count <= SegmentCounts::most)
                    edit.shape.setPointCurve (s, SegmentCounts::tensionFor (count));
            }
            else
            {
                edit.shape.setPointCurve (s, p.curve + (action == Action::bendMore ? bendStep : -bendStep));
            }
            break;

        case Action::kindNext:
        case Action::kindPrevious:
            if (s < last)
            {
                // Stepping back adds one less than the number of kinds, which keeps the remainder
                // from going negative: with seven kinds, number 0 goes to (0 + 6) % 7 = 6.
                const auto step = action == Action::kindNext ? 1 : numSegmentKinds - 1;
                edit.shape.setPointKind (s, segmentKindFromNumber ((segmentKindNumber (p.kind) + step) % numSegmentKinds));
            }
            break;
    }

    return edit;
}

std::optional<int> EnvelopeKeyboard::segmentForNewPoint (const EnvelopeShape& shape, int selectedPoint)
{
    const auto last = shape.getNumPoints() - 1;
    const auto s = juce::jlimit (0, last, selectedPoint);

    // A segment of adjacent positions has no middle between its ends.
    const auto hasMiddle = [&shape] (int segment) {
        // The strict comparison rejects points at the same x, such as a jump at 0.5, and also
        // neighbours so close that their middle rounds to one of the ends.
        const auto a = shape.getPoint (segment).x;
        const auto b = shape.getPoint (segment + 1).x;
        const auto middle = (a + b) * 0.5f;
        return a < middle && middle < b;
    };

    // With the last point selected this loop has nothing to visit, and the search starts at the
    // segment ending there.
    for (int segment = s; segment < last; ++segment)
        if (hasMiddle (segment))
            return segment;

    for (int segment = s - 1; segment >= 0; --segment)
        if (hasMiddle (segment))
            return segment;

    return std::nullopt;
}

const std::vector<EnvelopeKeyboard::NamedAction>& EnvelopeKeyboard::screenReaderActions()
{
    static const std::vector<NamedAction> actions {
        { "Next point", Action::next },       { "Previous point", Action::previous },
        { "Add point", Action::add },         { "Remove point", Action::remove },
        { "Raise point", Action::raise },     { "Lower point", Action::lower },
    };
    return actions;
}

//==============================================================================
EnvelopeKeyboard::EnvelopeKeyboard (EnvelopeEditor& editorToUse)
    : editor (editorToUse),
      announcer ([] (const juce::String& text) {
          juce::AccessibilityHandler::postAnnouncement (text, juce::AccessibilityHandler::AnnouncementPriority::medium);
      })
{
    // Screen readers find the action elements as children of the editor's element.
    editor.setFocusContainerType (juce::Component::FocusContainerType::focusContainer);

    for (const auto& namedAction : screenReaderActions())
    {
        actionElements.push_back (std::make_unique<ActionElement> (*this, namedAction));
        editor.addAndMakeVisible (*actionElements.back());
    }
}

EnvelopeKeyboard::~EnvelopeKeyboard()
{
    // The elements are taken out of the editor before the vector that owns them deletes them.
    for (auto& element : actionElements)
        editor.removeChildComponent (element.get());
}

int EnvelopeKeyboard::getSelectedPoint() const noexcept
{
    // Clamped on every read, since the shape can lose points without the index being told: a
    // stored 5 reads as 2 in a shape of three points.
    return juce::jlimit (0, editor.getShape().getNumPoints() - 1, selected);
}

void EnvelopeKeyboard::selectPoint (int index)
{
    const auto before = getSelectedPoint();
    selected = juce::jlimit (0, editor.getShape().getNumPoints() - 1, index);

    if (selected != before && selectionShown)
        editor.repaint();
}

void EnvelopeKeyboard::setSelectionShown (bool shown)
{
    if (shown == selectionShown)
        return;

    selectionShown = shown;
    editor.repaint();
}

bool EnvelopeKeyboard::perform (Action action)
{
    const auto before = getSelectedPoint();
    auto edit = apply (action, editor.getShape(), before);
    // Compared before applyEdit, which makes the edited shape the editor's own and would hide the
    // difference.
    const auto shapeChanged = edit.shape != editor.getShape();
    selected = edit.selected;

    if (shapeChanged)
        editor.applyEdit (edit.shape);

    // Both tests are needed. With the last of three points selected, add can split the segment to
    // its left, and the new point takes index 2, the same as before, although the shape changed.
    if (! shapeChanged && selected == before)
    {
        if (action == Action::add)
            announce (noRoomForAPoint);

        return false;
    }

    editor.repaint();

    if (auto* handler = editor.getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);

    const auto segmentChanged = action == Action::bendLess || action == Action::bendMore
                             || action == Action::kindNext || action == Action::kindPrevious;
    announce (segmentChanged ? SegmentMenu::describeSegment (editor.getShape(), selected)
                             : EnvelopeAccessibility::describeSelection (editor));
    return true;
}

void EnvelopeKeyboard::shapeLoaded()
{
    // Lanes are numbered from 0, so a negative value means no shape has been loaded yet. It has to
    // be read before loadedLane is overwritten below.
    const auto firstLoad = loadedLane < 0;

    if (editor.getLane() != loadedLane)
        selected = 0;

    loadedLane = editor.getLane();
    // Writes the clamped index back, so that a later, longer shape does not bring an old
    // out-of-range selection to life again.
    selected = getSelectedPoint();

    if (! firstLoad)
        announce (EnvelopeAccessibility::describeShape (editor));
}

void EnvelopeKeyboard::announce (const juce::String& text)
{
    // Calling an empty std::function would throw, so an unset announcer simply means silence.
    if (announcer != nullptr)
        announcer (text);
}

bool EnvelopeKeyboard::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto action = actionForKey (key);

    if (! action.has_value())
        return false;

    setSelectionShown (true);
    perform (*action);
    // The result of perform is ignored on purpose: Left at the first point changes nothing but
    // still counts as used, so it does not travel on to the window or the host.
    return true;
}
