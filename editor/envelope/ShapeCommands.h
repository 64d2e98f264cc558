#pragma once

#include <functional>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopeShape.h"

class SorvelAudioProcessor;

// The window's editing commands on the shown lane's shape: undo and redo
// through the processor's shape history, copy and paste through the system
// clipboard in the shape's text form, and the whole-shape tools. Every change
// is one step of the history and one setShape. Attached to the window as a
// key listener, it answers Ctrl+Z (undo), Ctrl+Shift+Z and Ctrl+Y (redo),
// Ctrl+C (copy) and Ctrl+V (paste), Cmd instead of Ctrl on macOS, and lets
// every other key go on to the host. Message thread only.
class ShapeCommands : public juce::KeyListener
{
public:
    enum class Command : int
    {
        undo = 1,
        redo,
        copy,
        paste,
        invert,
        mirror,
        shiftLeft,
        shiftRight,
        reset
    };

    // What the window provides: the lane it shows, a way to show a lane (and
    // pick up its shape at once), a short message for the user, and what it
    // does when an undo or redo has replaced the whole sound (may be empty).
    struct Window
    {
        std::function<int()> getLane;
        std::function<void (int lane)> showLane;
        std::function<void (const juce::String& message)> tell;
        std::function<void()> soundReplaced;
    };

    // Where copy and paste go: the system clipboard, unless a test that runs
    // beside others on one display gives the commands a clipboard of its own.
    struct Clipboard
    {
        std::function<juce::String()> read;
        std::function<void (const juce::String& text)> write;
    };

    static Clipboard systemClipboard();
    void setClipboard (Clipboard clipboardToUse) { clipboard = std::move (clipboardToUse); }

    // Clipboard text longer than this is refused unread: no shape drawn by
    // hand comes near it (a point takes at most 35 characters).
    static constexpr int maximumShapeTextLength = 1 << 20;

    ShapeCommands (SorvelAudioProcessor& processorToUse, Window windowToUse);

    // False where the command cannot do anything now: nothing to undo or
    // redo, or no shape on the clipboard.
    bool canPerform (Command command);

    // Runs the command. Returns true when it changed a shape or copied one.
    bool perform (Command command);

    // The command a key press stands for, if any.
    static std::optional<Command> commandForKey (const juce::KeyPress& key);
    static juce::KeyPress keyForCommand (Command command);

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    // Reads clipboard text as a shape. Surrounding white space is ignored.
    // On refusal returns nothing and sets `reason` to a short sentence for the user.
    static std::optional<EnvelopeShape> readShapeText (const juce::String& text, juce::String& reason);

private:
    bool change (int lane, const EnvelopeShape& after);
    bool paste();

    SorvelAudioProcessor& processor;
    Window window;
    Clipboard clipboard = systemClipboard();
};
