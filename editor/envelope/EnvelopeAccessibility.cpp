/*
 * Puts the envelope editor into words for screen readers. The handler supplies title, help and
 * description, while a read-only text value describes the selected point afresh each time it is
 * read. That text starts in describeSelection, which gathers the cycle length, lane and selection,
 * and is put together by describePoint with the number formatters. Nothing is cached here, so the
 * wording follows the editor and the parameters.
 */
#include "EnvelopeAccessibility.h"

#include <cmath>
#include <iterator>

#include "CycleLength.h"
#include "EnvelopeEditor.h"
#include "EnvelopeLane.h"
#include "ParameterIds.h"
#include "SorvelAudioProcessor.h"

namespace
{
// Reads a parameter's current plain value; an unknown id gives 0 instead of a null dereference.
float rawValue (const SorvelAudioProcessor& processor, const char* id)
{
    const auto* value = processor.valueTreeState.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

// Reading the value of the shown lane and the selected point.
class ValueText : public juce::AccessibilityTextValueInterface
{
public:
    explicit ValueText (const EnvelopeEditor& editorToUse) : editor (editorToUse) {}

    bool isReadOnly() const override { return true; }
    juce::String getCurrentValueAsString() const override { return EnvelopeAccessibility::describeSelection (editor); }
    void setValueAsString (const juce::String&) override {}

private:
    const EnvelopeEditor& editor;
};

juce::AccessibilityActions actionsOf (EnvelopeEditor& editor)
{
    // Both actions hold the editor by reference, so it must outlive them. The menu callback is
    // looked up when the action runs, so it may be set or replaced later.
    return juce::AccessibilityActions()
        .addAction (juce::AccessibilityActionType::focus, [&editor] { editor.grabKeyboardFocus(); })
        .addAction (juce::AccessibilityActionType::showMenu, [&editor] {
            if (editor.onContextMenu != nullptr)
                editor.onContextMenu();
        });
}
} // namespace

EnvelopeAccessibility::EnvelopeAccessibility (EnvelopeEditor& editorToUse)
    : juce::AccessibilityHandler (editorToUse, juce::AccessibilityRole::group, actionsOf (editorToUse),
                                  Interfaces { std::make_unique<ValueText> (editorToUse) }),
      editor (editorToUse)
{
}

juce::String EnvelopeAccessibility::getTitle() const
{
    return laneName (editor.getLane()) + " envelope";
}

juce::String EnvelopeAccessibility::getHelp() const
{
    return "Left and Right select a point, Up and Down move it up and down, Control with Left and Right "
           "moves it in time, Shift for fine steps. Insert adds a point, Delete removes one, "
           "the brackets bend the segment right of the point or change its count, K and Shift K its kind. "
           "G, T and R change the grid.";
}

juce::String EnvelopeAccessibility::getDescription() const
{
    return "grid " + juce::String (editor.getDrawing().getGrid().describe());
}

juce::String EnvelopeAccessibility::laneName (int lane)
{
    // The order must match the lane indices, and there must be at least numEnvelopeLanes entries,
    // since the clamp below relies on that count.
    static const char* const names[] = { "Volume", "Low Pass", "High Pass" };
    return names[juce::jlimit (0, numEnvelopeLanes - 1, lane)];
}

juce::String EnvelopeAccessibility::formatBeats (double beats)
{
    auto text = juce::String (beats, 3);

    // Zeros go before the point: 1.500 becomes 1.5, and 2.000 becomes 2. and then 2. Without a
    // decimal point, trimming would turn 10 into 1.
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A tiny negative value such as -0.0001 is rounded to -0.000 and trimmed to -0.
    return text == "-0" ? juce::String ("0") : text;
}

juce::String EnvelopeAccessibility::formatHertz (double hertz)
{
    // Decides on the rounded value, so 999.6 reads as 1 kHz and never as 1000 Hz.
    if (juce::roundToInt (hertz) < 1000)
        return juce::String (juce::roundToInt (hertz)) + " Hz";

    auto kilo = juce::String (hertz / 1000.0, 1);

    if (kilo.endsWith (".0"))
        kilo = kilo.dropLastCharacters (2);

    return kilo + " kHz";
}

juce::String EnvelopeAccessibility::describePoint (const EnvelopeShape& shape, int index, double beatsPerCycle,
                                                   const SweepFilter::Sweep* sweep)
{
    // An index out of range is pulled to the nearest point, so -1 describes the first one. The
    // shape needs at least one point.
    const auto i = juce::jlimit (0, shape.getNumPoints() - 1, index);
    const auto& p = shape.getPoint (i);

    // Points count from 1 in speech, and x is a share of the cycle: x = 0.25 in a cycle of 4 beats
    // reads as beat 1 of 4.
    auto text = "Point " + juce::String (i + 1) + " of " + juce::String (shape.getNumPoints())
              + ", beat " + formatBeats ((double) p.x * beatsPerCycle) + " of " + formatBeats (beatsPerCycle) + ", ";

    // No sweep means the level itself is the quantity, given in percent; with one, the level is
    // turned into the cutoff it stands for.
    if (sweep == nullptr)
        return text + "level " + juce::String (std::lround (p.y * 100.0f)) + " %"; // halves up: 5/8 is 63 %

    return text + formatHertz (SweepFilter::cutoffFor (*sweep, p.y));
}

juce::String EnvelopeAccessibility::describeSelection (const EnvelopeEditor& editor)
{
    const auto& processor = editor.getProcessor();
    // The raw value is a float holding a choice index. Rounding and clamping keep it a valid index
    // into the table, whose size is taken from the table itself.
    const auto division = juce::jlimit (0, (int) std::size (CycleLength::divisionBeats) - 1,
                                        juce::roundToInt (rawValue (processor, ParameterIds::division)));
    const auto modifier = juce::jlimit (0, (int) std::size (CycleLength::modifierFactors) - 1,
                                        juce::roundToInt (rawValue (processor, ParameterIds::modifier)));
    // The cycle's length in beats: a division of 4 beats with a factor of 1.5 would give 6.
    const auto beats = CycleLength::divisionBeats[division] * CycleLength::modifierFactors[modifier];
    const auto& shape = editor.getShape();
    const auto index = editor.getKeyboard().getSelectedPoint();
    const auto lane = editor.getLane();

    if (lane == laneIndex (EnvelopeLane::Volume))
        return describePoint (shape, index, beats, nullptr);

    const auto lowPass = lane == laneIndex (EnvelopeLane::LowPass);
    // The processor's rate can still be 0 before playback is prepared; the sweep's own default
    // then stands in.
    const auto sampleRate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : SweepFilter::Sweep {}.sampleRate;
    // Any lane that is neither volume nor low pass is handled as high pass, so a further lane
    // would need its own case here.
    const auto sweep = SweepFilter::makeSweep (lowPass ? SweepFilter::Kind::lowPass : SweepFilter::Kind::highPass,
                                               rawValue (processor, lowPass ? ParameterIds::lpFreq : ParameterIds::hpFreq),
                                               sampleRate);
    // The sweep is a local, passed by address only for the length of this call.
    return describePoint (shape, index, beats, &sweep);
}

juce::String EnvelopeAccessibility::describeShape (const EnvelopeEditor& editor)
{
    return laneName (editor.getLane()) + " envelope, " + juce::String (editor.getShape().getNumPoints()) + " points";
}
