#pragma once

#include <optional>

#include <juce_core/juce_core.h>

#include "EnvelopePoint.h"

// The texts the envelope editor shows while a point or a bend handle is
// pointed at, dragged or moved by keys, and the labels of its scales: where a
// point lies in musical terms and its level as the lane hears it. Plain
// formatting, without a component, so that every text can be checked.
//
//   position  "beat 2.5 of 4" within one bar or less; "bar 2, beat 1.5" when
//             the cycle is longer than a bar (a bar is four quarter notes);
//             "end of the cycle" at the last point
//   Volume    "50 % (-6.0 dB)"; "0 % (silent)" at the bottom
//   filters   the cutoff the sweep makes of the level with the lane's Cutoff
//             parameter: "850 Hz", "1.25 kHz", "12.5 kHz"
//   segment   "tension -0.35", or the count of a counted kind: "8 steps"
class PointReadout
{
public:
    struct Context
    {
        int lane = 0;                // 0 Volume, 1 Low Pass, 2 High Pass
        double beatsPerCycle = 4.0;  // the cycle's length in quarter notes
        float cutoff = 1000.0f;      // the lane's Cutoff parameter in Hz (filter lanes)
        double sampleRate = 44100.0; // the top of the Low Pass sweep is 0.49 of it
    };

    explicit PointReadout (Context contextToUse) noexcept : context (contextToUse) {}

    // "beat 2.5 of 4" or "bar 1, beat 3" for a position 0..1 of the cycle.
    juce::String position (float x) const;

    // The level 0..1 in the lane's unit.
    juce::String level (float y) const;

    // A short label of the level for the scale: "50 %", "1.2 kHz".
    juce::String scaleLabel (float y) const;

    // What the segment starting at `point` does with its tension.
    static juce::String segment (const EnvelopePoint& point);

    // The cutoff a filter lane plays at level y, in Hz.
    double cutoffAt (float y) const noexcept;

    // "850 Hz", "1.25 kHz", "12.5 kHz".
    static juce::String frequency (double hz);

    // A number with up to `decimals` decimals and no trailing zeros: "2.5", "4".
    static juce::String plainNumber (double value, int decimals = 3);

    // The level (0..1) at which a filter lane plays `hz`, the sweep law
    // turned round; a cutoff beyond the sweep's ends gives its nearer end.
    float levelForCutoff (double hz) const noexcept;

    // The texts "Edit point..." starts with, and what it makes of typed
    // ones: a position in beats from the cycle's start (0 to the Length), a
    // level in the lane's unit ("50", "50 %"; "1200", "1200 Hz", "1.2 kHz").
    // Nothing for a text that is not such a number; numbers beyond the ends
    // are held to them.
    juce::String editablePosition (float x) const;
    juce::String editableLevel (float y) const;
    std::optional<float> parsePosition (const juce::String& text) const;
    std::optional<float> parseLevel (const juce::String& text) const;

    // The unit the level is typed in: "%" or "Hz".
    juce::String levelUnit() const { return isFilterLane() ? "Hz" : "%"; }
    double getBeatsPerCycle() const noexcept { return context.beatsPerCycle > 0.0 ? context.beatsPerCycle : 4.0; }

private:
    bool isFilterLane() const noexcept { return context.lane == 1 || context.lane == 2; }

    Context context;
};
