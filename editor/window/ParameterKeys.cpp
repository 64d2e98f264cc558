/*
 * Turns key presses on a slider into parameter changes: valueAfter() works out the target without
 * touching the parameter, and keyPressed() applies it.
 */
#include "ParameterKeys.h"

std::optional<float> ParameterKeys::valueAfter (const juce::KeyPress& key, float normalised)
{
    const auto mods = key.getModifiers();

    // Combinations with these modifiers are not used here, so they stay free for shortcuts
    // elsewhere.
    if (mods.isCommandDown() || mods.isCtrlDown() || mods.isAltDown())
        return std::nullopt;

    const auto code = key.getKeyCode();
    const auto shift = mods.isShiftDown();
    // Shift only refines the arrow keys; with Page Up, Page Down, Home or End it makes the key
    // fall through to nullopt.
    const auto small = shift ? fineStep : step;
    float target = 0.0f;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        target = normalised + small;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        target = normalised - small;
    else if (code == juce::KeyPress::pageUpKey && ! shift)
        target = normalised + largeStep;
    else if (code == juce::KeyPress::pageDownKey && ! shift)
        target = normalised - largeStep;
    else if (code == juce::KeyPress::homeKey && ! shift)
        target = 0.0f;
    else if (code == juce::KeyPress::endKey && ! shift)
        target = 1.0f;
    else
        return std::nullopt;

    return juce::jlimit (0.0f, 1.0f, target);
}

bool ParameterKeys::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const auto now = parameter.getValue();
    const auto target = valueAfter (key, now);

    if (! target.has_value())
        return false;

    // At the end of the range the clamped target equals the current value: the key is still used
    // up, but the host gets no empty gesture.
    if (*target != now)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (*target);
        parameter.endChangeGesture();
    }

    return true;
}
