/*
 * Builds the host parameters and converts their values to and from display text.
 * createParameterLayout fixes the order and the defaults; addToggle and addFilterParameters cover
 * the kinds that repeat, and each ID goes through makeId. The choice lists supply names whose
 * index is what the parameter stores, so their order has to match the tables the processor looks
 * up with that index.
 */
#include "ParameterLayout.h"

#include <iterator>

#include "CycleLength.h"
#include "NumberText.h"
#include "ParameterIds.h"

namespace
{
// The skew puts `centre` at the middle of the control's travel: with 20, 20000 and 640, a
// normalised 0.5 gives 640 Hz. `centre` must lie strictly between `start` and `end`.
juce::NormalisableRange<float> rangeWithCentre (float start, float end, float centre)
{
    // An interval of zero means the values are continuous, with no snapping to steps.
    juce::NormalisableRange<float> range (start, end, 0.0f);
    range.setSkewForCentre (centre);
    return range;
}

juce::ParameterID makeId (const juce::String& id)
{
    return { id, ParameterIds::versionHint };
}
} // namespace

const juce::StringArray& divisionChoices()
{
    // The count comes from the array itself, so a name added to the table appears here too. The
    // static is built on the first call, and the returned reference stays good from then on.
    static const juce::StringArray names (CycleLength::divisionNames, (int) std::size (CycleLength::divisionNames));
    return names;
}

const juce::StringArray& modifierChoices()
{
    static const juce::StringArray names (CycleLength::modifierNames, (int) std::size (CycleLength::modifierNames));
    return names;
}

const juce::StringArray& slopeChoices()
{
    static const juce::StringArray names { "12 dB", "24 dB" };
    return names;
}

juce::String cutoffToText (float hertz, int)
{
    if (hertz >= 1000.0f)
        return juce::String (hertz / 1000.0f, 2) + " kHz";

    return juce::String (juce::roundToInt (hertz)) + " Hz";
}

// The framework reads the leading number and ignores the unit after it, so "1.5 kHz" gives 1.5 and
// then 1500. The "k" is looked for in the original text, because tamed() may return a replacement
// that has lost it. The result is not held to the parameter's range here.
float textToCutoff (const juce::String& text)
{
    const auto number = NumberText::tamed (text).getFloatValue();
    return text.containsIgnoreCase ("k") ? number * 1000.0f : number;
}

juce::String smoothToText (float milliseconds, int)
{
    return juce::String (milliseconds, 1) + " ms";
}

juce::String mixToText (float percent, int)
{
    return juce::String (juce::roundToInt (percent)) + " %";
}

juce::String resonanceToText (float resonance, int)
{
    return juce::String (resonance, 2);
}

void addToggle (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                const juce::String& id, const juce::String& name, bool defaultValue)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (makeId (id), name, defaultValue));
}

void addFilterParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                          const juce::String& groupName,
                          const juce::String& cutoffId,
                          const juce::String& resonanceId,
                          const juce::String& slopeId,
                          float defaultCutoffHz)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        makeId (cutoffId), groupName + " Cutoff", rangeWithCentre (20.0f, 20000.0f, 640.0f), defaultCutoffHz,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (cutoffToText).withValueFromStringFunction (textToCutoff)));

    // There is no text reader for resonance, so typed values go through the framework's default
    // one.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        makeId (resonanceId), groupName + " Resonance", rangeWithCentre (0.5f, 8.0f, 1.5f), 0.71f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (resonanceToText)));

    // Index 1 is "24 dB", which the processor reads as a switch that is on.
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId (slopeId), groupName + " Slope", slopeChoices(), 1));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    namespace id = ParameterIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addToggle (layout, id::retrigger, "Retrigger", false);
    addToggle (layout, id::loop, "Loop", true);

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        makeId (id::smooth), "Smooth", rangeWithCentre (0.0f, 30.0f, 5.0f), 3.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (smoothToText)));

    // Both defaults are indexes into the name lists (3 and 0), so reordering a list would change
    // which entry they pick.
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId (id::division), "Length", divisionChoices(), 3));
    layout.add (std::make_unique<juce::AudioParameterChoice> (makeId (id::modifier), "Length Type", modifierChoices(), 0));

    // Linear, unlike the other float ranges; the processor scales the percentage to 0..1.
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        makeId (id::mix), "Dry/Wet", juce::NormalisableRange<float> (0.0f, 100.0f, 0.0f), 100.0f,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (mixToText)));

    addToggle (layout, id::volOn, "Volume On", true);
    addToggle (layout, id::lpOn, "Low Pass On", false);
    addFilterParameters (layout, "Low Pass", id::lpFreq, id::lpRes, id::lpSlope, 120.0f);
    addToggle (layout, id::hpOn, "High Pass On", false);
    addFilterParameters (layout, "High Pass", id::hpFreq, id::hpRes, id::hpSlope, 800.0f);

    return layout;
}
