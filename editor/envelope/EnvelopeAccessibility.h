#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "EnvelopeShape.h"
#include "SweepFilter.h"

class EnvelopeEditor;

// The envelope editor as screen readers see it: an element titled after its
// lane ("Low Pass envelope") whose value is the selected point in a
// musician's words: its number, its place in the cycle in beats of the
// current Length, and its level, as a percentage on the Volume lane and as
// the cutoff it gives on a filter lane, computed by the sweep filter's own
// law from the lane's cutoff knob:
//   "Point 3 of 6, beat 1.5 of 4, level 40 %"
//   "Point 2 of 5, beat 0.25 of 1, 2.4 kHz"
// Its actions are the editor's context menu; the point actions are elements
// of their own under it (see EnvelopeKeyboard).
class EnvelopeAccessibility : public juce::AccessibilityHandler
{
public:
    explicit EnvelopeAccessibility (EnvelopeEditor& editorToUse);

    juce::String getTitle() const override;
    juce::String getHelp() const override;
    // The grid the editor draws and snaps to: "grid 1/16 by 8".
    juce::String getDescription() const override;

    // "Point k of n, beat b of L, " and then the level: "level p %" when
    // `sweep` is null (Volume), else the cutoff of the filter at that level.
    static juce::String describePoint (const EnvelopeShape& shape, int index, double beatsPerCycle,
                                       const SweepFilter::Sweep* sweep);

    // The editor's selected point, with the Length, cutoff and sample rate
    // the processor has now.
    static juce::String describeSelection (const EnvelopeEditor& editor);

    // "Volume envelope, 5 points".
    static juce::String describeShape (const EnvelopeEditor& editor);

    // A frequency as a musician reads it: "380 Hz", "2.4 kHz", "20 kHz".
    static juce::String formatHertz (double hertz);

    // A number with at most three decimals and no trailing zeros: "1.5", "4", "0.667".
    static juce::String formatBeats (double beats);

    static juce::String laneName (int lane);

private:
    EnvelopeEditor& editor;
};
