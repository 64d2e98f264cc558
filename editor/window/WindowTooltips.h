#pragma once

class SorvelAudioProcessorEditor;

// The tooltips of the window's controls. Each says what the control does
// and names its keys (they work while the control has the keyboard focus).
// The preset row's tooltips speak of shapes for the shown lane, the
// header's and the preset bar's of whole sounds, so the two are not taken
// for one another. The loop switch, the lane switches and the cutoff knobs
// keep the tooltips the window gives them.
namespace WindowTooltips
{
// Sets the tooltips on the window's controls; called once they are built.
void giveTo (SorvelAudioProcessorEditor& window);
} // namespace WindowTooltips
