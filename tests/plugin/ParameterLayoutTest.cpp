// The fifteen host parameters: order, names, ranges, defaults and text forms.
#include <gtest/gtest.h>

#include "ParameterLayout.h"
#include "SorvelAudioProcessor.h"

namespace
{
// Pins down what a host sees of the parameters, with a new processor in each test that needs one.
// Lookups by id go through one helper, while the order is checked by index. Values take two forms:
// getValue() and getValueForText() give the normalised 0 to 1, and convertFrom0to1() turns that
// into plain units such as Hz or ms, which the raw parameter values already hold. The text
// functions are also called on their own, without a range around them.
juce::RangedAudioParameter& param (SorvelAudioProcessor& p, const char* id)
{
    auto* parameter = p.valueTreeState.getParameter (id);
    // Throwing fails the test that asked and names the id; dereferencing null would be undefined
    // behaviour.
    if (parameter == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *parameter;
}
} // namespace

TEST (ParameterLayout, HostListsFifteenParametersInOrderWithoutGroups)
{
    SorvelAudioProcessor processor;
    const auto& parameters = processor.getParameters();

    // The place in this list is the parameter's index, which the LV2 run test also relies on: its
    // controls[3] is division and its controls[8] is lpFreq.
    const std::vector<std::pair<const char*, const char*>> expected {
        { "retrigger", "Retrigger" },          { "loop", "Loop" },
        { "smooth", "Smooth" },                { "division", "Length" },
        { "modifier", "Length Type" },         { "mix", "Dry/Wet" },
        { "volOn", "Volume On" },              { "lpOn", "Low Pass On" },
        { "lpFreq", "Low Pass Cutoff" },       { "lpRes", "Low Pass Resonance" },
        { "lpSlope", "Low Pass Slope" },       { "hpOn", "High Pass On" },
        { "hpFreq", "High Pass Cutoff" },      { "hpRes", "High Pass Resonance" },
        { "hpSlope", "High Pass Slope" },
    };

    ASSERT_EQ ((size_t) parameters.size(), expected.size());
    EXPECT_EQ (processor.getParameterTree().getSubgroups (false).size(), 0);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected[i].first) << i;
        EXPECT_EQ (ranged->getName (100), expected[i].second) << i;
        EXPECT_EQ (ranged->getVersionHint(), 1) << i;
        EXPECT_TRUE (ranged->isAutomatable());
    }
}

TEST (ParameterLayout, FreshInstanceDefaults)
{
    SorvelAudioProcessor p;
    struct Case
    {
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        { "retrigger", "Off" }, { "loop", "On" },       { "smooth", "3.0 ms" },   { "division", "1/4" },
        { "modifier", "Straight" }, { "mix", "100 %" }, { "volOn", "On" },        { "lpOn", "Off" },
        { "lpFreq", "120 Hz" }, { "lpRes", "0.71" },    { "lpSlope", "24 dB" },  { "hpOn", "Off" },
        { "hpFreq", "800 Hz" }, { "hpRes", "0.71" },    { "hpSlope", "24 dB" },
    };

    for (const auto& c : cases)
    {
        auto& parameter = param (p, c.id);
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.text) << c.id;
        // The text is rounded and could hide a small difference, so the normalised values are
        // compared as well.
        EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue()) << c.id;
    }

    EXPECT_FLOAT_EQ (p.valueTreeState.getRawParameterValue ("lpFreq")->load(), 120.0f);
    EXPECT_FLOAT_EQ (p.valueTreeState.getRawParameterValue ("hpFreq")->load(), 800.0f);
    EXPECT_FLOAT_EQ (p.valueTreeState.getRawParameterValue ("lpRes")->load(), 0.71f);
    EXPECT_FLOAT_EQ (p.valueTreeState.getRawParameterValue ("smooth")->load(), 3.0f);
}

TEST (ParameterLayout, SkewedRangesPutTheirCentreAtTheMiddle)
{
    SorvelAudioProcessor p;
    const std::pair<const char*, float> cases[] = {
        { "smooth", 5.0f }, { "lpFreq", 640.0f }, { "hpFreq", 640.0f },
        { "lpRes", 1.5f },  { "hpRes", 1.5f },    { "mix", 50.0f },
    };

    for (const auto& [id, centre] : cases)
        EXPECT_NEAR (param (p, id).convertFrom0to1 (0.5f), centre, centre * 1.0e-5f) << id;

    // The skew is log(0.5) / log((centre - min) / (max - min)). For Smooth, 0 to 30 ms with its
    // centre at 5, that is log(0.5) / log(1/6) = 0.38685; a centre halfway, as for mix, gives 1.
    EXPECT_NEAR (param (p, "smooth").getNormalisableRange().skew, 0.38685f, 1.0e-5f);
    EXPECT_NEAR (param (p, "lpFreq").getNormalisableRange().skew, 0.19960f, 1.0e-5f);
    EXPECT_NEAR (param (p, "hpRes").getNormalisableRange().skew, 0.34401f, 1.0e-5f);
    EXPECT_FLOAT_EQ (param (p, "mix").getNormalisableRange().skew, 1.0f);
}

TEST (ParameterLayout, ValueTexts)
{
    // The unit is chosen from the unrounded value: 999.6 is below 1000, so it stays in Hz and
    // rounds to 1000 there, while 1000.0 itself turns to kHz with two decimals.
    EXPECT_EQ (cutoffToText (999.6f, 0), "1000 Hz");
    EXPECT_EQ (cutoffToText (1000.0f, 0), "1.00 kHz");
    EXPECT_EQ (cutoffToText (1500.0f, 0), "1.50 kHz");
    EXPECT_EQ (cutoffToText (20000.0f, 0), "20.00 kHz");
    EXPECT_EQ (cutoffToText (20.0f, 0), "20 Hz");
    EXPECT_EQ (smoothToText (0.0f, 0), "0.0 ms");
    EXPECT_EQ (smoothToText (30.0f, 0), "30.0 ms");
    EXPECT_EQ (mixToText (100.0f, 0), "100 %");
    EXPECT_EQ (resonanceToText (8.0f, 0), "8.00");
}

TEST (ParameterLayout, TypedCutoffsAsUsersWriteThem)
{
    SorvelAudioProcessor p;
    auto& cutoff = param (p, "lpFreq");
    const std::pair<const char*, float> cases[] = {
        { "2k", 2000.0f }, { "2 kHz", 2000.0f }, { "2K", 2000.0f }, { "440", 440.0f },
        { "440 Hz", 440.0f }, { "k", 20.0f }, { "warm", 20.0f }, { "50k", 20000.0f },
    };

    // Each text becomes a normalised value and then Hz again, so the range's limits apply: 50k is
    // 50000 and ends at 20000.
    for (const auto& [text, hertz] : cases)
        EXPECT_NEAR (cutoff.convertFrom0to1 (cutoff.getValueForText (text)), hertz, hertz * 1.0e-4f) << text;

    // Without the range a lone k reads as 0; the range is what raises it to the 20 Hz expected
    // above.
    EXPECT_FLOAT_EQ (textToCutoff ("k"), 0.0f);
}

TEST (ParameterLayout, OtherFloatsReadTheLeadingNumber)
{
    SorvelAudioProcessor p;
    auto& smooth = param (p, "smooth");
    auto& mix = param (p, "mix");
    // The value passes through Smooth's skewed range and back, hence a tolerance instead of
    // equality.
    EXPECT_NEAR (smooth.convertFrom0to1 (smooth.getValueForText ("12.5 ms")), 12.5f, 1.0e-4f);
    EXPECT_NEAR (mix.convertFrom0to1 (mix.getValueForText ("35 %")), 35.0f, 1.0e-4f);
}
