/*
 * Carries out the editing commands and links three parties: the processor, which holds the shapes
 * and their history, the clipboard and the window. A key press is mapped to a command and passed
 * to perform(). Edits and pastes meet in change(), which records the step first and then has the
 * window show the lane. Undo and redo go straight to the history, which reports the lane to show.
 * Pasted text has to get through readShapeText() before it can touch a shape.
 */
#include "ShapeCommands.h"

#include "ShapePresets.h"
#include "ShapeText.h"
#include "ShapeTransforms.h"
#include "SorvelAudioProcessor.h"

ShapeCommands::ShapeCommands (SorvelAudioProcessor& processorToUse, Window windowToUse)
    : processor (processorToUse),
      window (std::move (windowToUse))
{
}

bool ShapeCommands::canPerform (Command command)
{
    auto& history = processor.getShapeHistory();

    switch (command)
    {
        case Command::undo: return history.canUndo();
        case Command::redo: return history.canRedo();
        case Command::paste:
        {
            juce::String reason;
            // The clipboard is read and parsed in full here, by the same function that paste()
            // uses, so the answer matches what a paste would accept. The reason is dropped, as
            // merely asking should not show a message.
            return readShapeText (clipboard.read(), reason).has_value();
        }
        case Command::copy:
        case Command::invert:
        case Command::mirror:
        case Command::shiftLeft:
        case Command::shiftRight:
        case Command::reset:
            return true;
    }

    return false;
}

bool ShapeCommands::perform (Command command)
{
    // The shown lane is taken once, before the switch, so the tools edit the lane that was showing
    // when the command began.
    const auto lane = window.getLane();
    const auto shape = processor.getShape (lane);
    auto& history = processor.getShapeHistory();

    switch (command)
    {
        case Command::undo:
        case Command::redo:
        {
            const auto changed = command == Command::undo ? history.undo() : history.redo();

            // The lane that changed is shown, so the user sees what was taken
            // back; a whole sound is the window's to show.
            if (changed == ShapeHistory::everyLane)
            {
                if (window.soundReplaced)
                    window.soundReplaced();
            }
            else if (changed >= 0)
            {
                // The lane may differ from the one showing, as the history spans the lanes. A
                // negative result other than everyLane shows nothing.
                window.showLane (changed);
            }

            return changed >= 0;
        }

        case Command::copy:
            // Copying changes no shape and so adds no step to the history.
            clipboard.write (juce::String (toText (shape)));
            return true;

        case Command::paste: return paste();
        case Command::invert: return change (lane, invertShape (shape));
        case Command::mirror: return change (lane, mirrorShape (shape));
        case Command::shiftLeft: return change (lane, shiftShapeLeft (shape));
        case Command::shiftRight: return change (lane, shiftShapeRight (shape));
        case Command::reset: return change (lane, makePresetShape (0)); // what a new instance starts with
    }

    return false;
}

ShapeCommands::Clipboard ShapeCommands::systemClipboard()
{
    return { [] { return juce::SystemClipboard::getTextFromClipboard(); },
             [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); } };
}

bool ShapeCommands::change (int lane, const EnvelopeShape& after)
{
    // The history gets the shape before and after the edit. When it refuses the step, the window
    // is left as it is and the caller gets false.
    if (! processor.getShapeHistory().perform (lane, processor.getShape (lane), after))
        return false;

    window.showLane (lane);
    return true;
}

bool ShapeCommands::paste()
{
    juce::String reason;
    const auto pasted = readShapeText (clipboard.read(), reason);

    if (! pasted.has_value())
    {
        // The user hears why a paste was refused. A paste that parses but is turned down in
        // change() gives no message.
        window.tell (reason);
        return false;
    }

    const auto lane = window.getLane();
    return change (lane, *pasted);
}

std::optional<EnvelopeShape> ShapeCommands::readShapeText (const juce::String& text, juce::String& reason)
{
    // Anything this long is refused before it is read.
    if (text.length() > maximumShapeTextLength)
    {
        reason = "Not pasted: the clipboard holds too much text to be a shape.";
        return std::nullopt;
    }

    // Trimming comes before the empty test, so a clipboard of blanks is reported as holding no
    // text.
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
    {
        reason = "Not pasted: the clipboard holds no text.";
        return std::nullopt;
    }

    // Parsed into a local shape that is handed out only on success, so a failed read cannot leak a
    // partly filled one.
    EnvelopeShape shape;

    if (! fromText (shape, trimmed.toStdString()))
    {
        reason = "Not pasted: the clipboard does not hold a shape.";
        return std::nullopt;
    }

    return shape;
}

std::optional<ShapeCommands::Command> ShapeCommands::commandForKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Combinations with Alt go on to the host. On Windows AltGr arrives as Ctrl+Alt, so typing a
    // character with it must not trigger a command.
    if (! mods.isCommandDown() || mods.isAltDown())
        return std::nullopt;

    // Key codes for letters may come in upper case, so they are lowered before the comparison.
    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());
    const auto shift = mods.isShiftDown();

    switch (code)
    {
        case 'z': return shift ? Command::redo : Command::undo;
        // Only Z has a meaning with Shift. Ctrl+Shift+Y, C and V are left to the host.
        case 'y': return shift ? std::nullopt : std::optional<Command> (Command::redo);
        case 'c': return shift ? std::nullopt : std::optional<Command> (Command::copy);
        case 'v': return shift ? std::nullopt : std::optional<Command> (Command::paste);
        default: return std::nullopt;
    }
}

juce::KeyPress ShapeCommands::keyForCommand (Command command)
{
    const auto cmd = juce::ModifierKeys::commandModifier;

    switch (command)
    {
        case Command::undo: return juce::KeyPress ('z', cmd, 0);
        // Redo answers to two keys, but only this one is reported.
        case Command::redo: return juce::KeyPress ('z', cmd | juce::ModifierKeys::shiftModifier, 0);
        case Command::copy: return juce::KeyPress ('c', cmd, 0);
        case Command::paste: return juce::KeyPress ('v', cmd, 0);
        case Command::invert:
        case Command::mirror:
        case Command::shiftLeft:
        case Command::shiftRight:
        case Command::reset:
            break;
    }

    // The whole-shape tools have no shortcut and get an invalid key press.
    return {};
}

bool ShapeCommands::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto command = commandForKey (key);

    if (! command.has_value())
        return false;

    // A used key is used even when there is nothing to undo: it must not
    // reach the host as an undo of the host's own.
    perform (*command);
    return true;
}
