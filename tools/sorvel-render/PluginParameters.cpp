/*
 * Matches what a user types against a hosted plug-in's parameters and prints the table that shows
 * what can be typed. Setting a value takes two steps: `find` picks the parameter from an ID or
 * name, then `valueForText` turns the typed text into a value from 0 to 1, which the caller has to
 * apply. Both the conversion and the table rest on `isListable`, which splits parameters into
 * those chosen by text and those given as a number within a range. Nothing is kept between calls;
 * the texts are asked of the plug-in each time, and bad input ends in a ToolError.
 */
#include "PluginParameters.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

#include "ParameterIds.h"
#include "ToolError.h"

namespace PluginParameters
{
namespace
{
// A discrete parameter with more steps than this is handled as a continuous one: its range is
// shown and a number is expected.
constexpr int maxListedSteps = 64;

// The hash in a parameter number cannot be turned back into text, so `userId` hashes these and
// compares. An ID left out here is shown as its number, though `find` still takes it as text.
const char* const sorvelIds[] = { ParameterIds::retrigger, ParameterIds::loop,    ParameterIds::smooth,
                                  ParameterIds::division,  ParameterIds::modifier, ParameterIds::mix,
                                  ParameterIds::volOn,     ParameterIds::lpOn,    ParameterIds::lpFreq,
                                  ParameterIds::lpRes,     ParameterIds::lpSlope, ParameterIds::hpOn,
                                  ParameterIds::hpFreq,    ParameterIds::hpRes,   ParameterIds::hpSlope };

std::vector<juce::HostedAudioProcessorParameter*> hostedParameters (juce::AudioPluginInstance& plugin)
{
    std::vector<juce::HostedAudioProcessorParameter*> result;

    // Entries without a hosted parameter are skipped, so callers can dereference each pointer they
    // get.
    for (int i = 0; i < plugin.getParameters().size(); ++i)
        if (auto* parameter = plugin.getHostedParameter (i))
            result.push_back (parameter);

    return result;
}

// The VST3 parameter number a JUCE plug-in derives from a text ID.
juce::String vst3NumberForTextId (const juce::String& id)
{
    // The `true` asks for the form of the hash with its top bit cleared, which has to match how
    // the plug-in was built.
    return juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));
}

juce::String name (const juce::HostedAudioProcessorParameter& parameter)
{
    return parameter.getName (1024);
}

// Applied to both sides of a comparison, so that "2.00 kHz" and "2.00khz" count as the same text.
juce::String squashed (const juce::String& text)
{
    return text.removeCharacters (" \t").toLowerCase();
}

bool isListable (const juce::HostedAudioProcessorParameter& parameter)
{
    const auto steps = parameter.getNumSteps();
    // The lower bound of two also keeps the divisor in `stepValue` from being zero.
    return parameter.isDiscrete() && steps >= 2 && steps <= maxListedSteps;
}

// Spreads the steps evenly over 0 to 1: of three steps, step 1 gives 1 / 2 = 0.5. Needs at least
// two steps.
float stepValue (int step, int steps)
{
    return (float) step / (float) (steps - 1);
}

juce::StringArray stepTexts (const juce::HostedAudioProcessorParameter& parameter)
{
    juce::StringArray texts;
    const auto steps = parameter.getNumSteps();

    for (int step = 0; step < steps; ++step)
        texts.add (parameter.getText (stepValue (step, steps), 1024));

    return texts;
}

juce::String label (const juce::HostedAudioProcessorParameter& parameter)
{
    return name (parameter) + " (" + userId (parameter) + ")";
}

// Takes one sign, then one point, then needs a digit: "-.5 dB" passes, "inf" and "loud" do not.
// This keeps plain words from the plug-in's own conversion, which might make some number of them.
bool startsWithNumber (const juce::String& text)
{
    auto p = text.trimStart().getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    return juce::CharacterFunctions::isDigit (*p);
}

// Step index of a typed switch word, for a two-step parameter.
std::optional<int> switchWordStep (const juce::String& text)
{
    const auto word = squashed (text);

    for (auto on : { "on", "yes", "true", "1" })
        if (word == on)
            return 1;

    for (auto off : { "off", "no", "false", "0" })
        if (word == off)
            return 0;

    return std::nullopt;
}

// The amount a value text stands for, as plug-ins read their own texts: the
// leading number, times 1000 when a "k" follows it ("2k", "2.00 kHz").
std::optional<double> amountOf (const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    char* end = nullptr;
    const auto number = std::strtod (trimmed.c_str(), &end);

    // `end` still at the start means no number was read. NaN is dropped because its comparisons
    // are all false and would let it pass a range check; infinity is kept, so a low end shown as
    // "-inf dB" sets no lower limit.
    if (end == trimmed.c_str() || std::isnan (number))
        return std::nullopt;

    while (*end == ' ')
        ++end;

    return (*end == 'k' || *end == 'K') ? number * 1000.0 : number;
}

// Half a step of the last digit a value text shows ("20.00 kHz": 5), so that
// a typed value at an end of the range as the plug-in rounds it is taken.
double halfShownStep (const juce::String& text)
{
    // For "20.00 kHz" the number is "20.00", with 5 - 2 - 1 = 2 decimals, so the result is 0.5 *
    // 0.01 * 1000 = 5. For "440 Hz" it is 0.5.
    const auto number = text.trim().initialSectionContainingOnly ("+-0123456789.");
    const auto point = number.indexOfChar ('.');
    const auto decimals = point < 0 ? 0 : number.length() - point - 1;
    const auto shownInThousands = text.fromFirstOccurrenceOf (number, false, false).trimStart().startsWithIgnoreCase ("k");
    return 0.5 * std::pow (10.0, -decimals) * (shownInThousands ? 1000.0 : 1.0);
}

// Has to throw: `valueForText` goes on after these calls as if the text had been understood, and
// dereferences `step`.
[[noreturn]] void unreadable (const juce::HostedAudioProcessorParameter& parameter, const juce::String& text,
                              const juce::String& hint)
{
    throw ToolError (ExitCode::badParameter,
                     "cannot read '" + text + "' as a value of " + label (parameter) + ": " + hint);
}
// Compares the typed number with the numbers in the plug-in's texts for both ends. With a range of
// "20 Hz" to "20.00 kHz" the limits are 19.5 and 20005, so "20003" is taken and "21k" is refused.
// It returns without a verdict when one of the three texts holds no number.
void refuseOutOfRange (const juce::HostedAudioProcessorParameter& parameter, const juce::String& typed)
{
    const auto lowText = parameter.getText (0.0f, 1024);
    const auto highText = parameter.getText (1.0f, 1024);
    const auto amount = amountOf (typed);
    auto low = amountOf (lowText);
    auto high = amountOf (highText);

    if (! amount || ! low || ! high)
        return;

    auto lowSlack = halfShownStep (lowText), highSlack = halfShownStep (highText);

    // The shown number may fall as the normalised value rises. Each slack moves with its end,
    // since the two texts can show different numbers of decimals; the message keeps the plug-in's
    // order.
    if (*low > *high)
    {
        std::swap (low, high);
        std::swap (lowSlack, highSlack);
    }

    if (*amount < *low - lowSlack || *amount > *high + highSlack)
        throw ToolError (ExitCode::badParameter, "'" + typed.trim() + "' is out of the range of " + label (parameter)
                                                     + ": it takes " + lowText + " to " + highText);
}
} // namespace

juce::String userId (const juce::HostedAudioProcessorParameter& parameter)
{
    const auto number = parameter.getParameterID();

    // What is returned here works as input to `find`: a text ID matches there by its hash, a
    // number directly.
    for (auto id : sorvelIds)
        if (vst3NumberForTextId (id) == number)
            return id;

    return number;
}

juce::HostedAudioProcessorParameter& find (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto parameters = hostedParameters (plugin);
    const auto hashed = vst3NumberForTextId (id);

    // Each kind of match gets a pass over all the parameters before the next is tried, so a number
    // or text ID wins over a name wherever it stands in the list.
    for (auto* parameter : parameters)
        if (parameter->getParameterID() == id)
            return *parameter;

    for (auto* parameter : parameters)
        if (parameter->getParameterID() == hashed)
            return *parameter;

    juce::HostedAudioProcessorParameter* byName = nullptr;

    // The search goes on after the first match, because a name shared by two parameters must be
    // refused rather than settled by their order.
    for (auto* parameter : parameters)
        if (squashed (name (*parameter)) == squashed (id))
        {
            if (byName != nullptr)
                throw ToolError (ExitCode::badParameter,
                                 "several parameters of " + plugin.getName() + " are named '" + id
                                     + "'; give its ID instead (see --list-params)");
            byName = parameter;
        }

    if (byName != nullptr)
        return *byName;

    // Capped at 40 so that a plug-in with very many parameters still gives a readable message.
    juce::StringArray known;

    for (auto* parameter : parameters)
        if (parameter->isAutomatable() && known.size() < 40)
            known.add (userId (*parameter));

    throw ToolError (ExitCode::badParameter, "unknown parameter ID '" + id + "' in " + plugin.getName()
                                                 + "; its parameters: " + known.joinIntoString (", ")
                                                 + " (see --list-params)");
}

float valueForText (const juce::HostedAudioProcessorParameter& parameter, const juce::String& typed)
{
    const auto text = typed.trim();

    if (text.isEmpty())
        unreadable (parameter, typed, "the value is empty");

    if (isListable (parameter))
    {
        const auto texts = stepTexts (parameter);
        const auto steps = texts.size();
        std::optional<int> step;

        // The index in `texts` is the step itself. If two steps show the same text, the lower one
        // is taken.
        for (int i = 0; i < steps && ! step; ++i)
            if (squashed (texts[i]) == squashed (text))
                step = i;

        // Tried after the plug-in's own texts, so a switch that itself shows one of these words
        // keeps its own meaning for it.
        if (! step && steps == 2)
            step = switchWordStep (text);

        if (! step)
            unreadable (parameter, typed, "it takes " + texts.joinIntoString (", "));

        const auto expected = squashed (texts[*step]);

        // A conversion counts only if the plug-in shows the wanted text for its result. For "yes"
        // on an Off/On switch, the plug-in may read the word as Off; that fails the comparison
        // with "on", and its own text "On" is tried next.
        for (const auto& attempt : { text, texts[*step] })
        {
            const auto value = parameter.getValueForText (attempt);

            if (std::isfinite (value) && squashed (parameter.getText (value, 1024)) == expected)
                return juce::jlimit (0.0f, 1.0f, value);
        }

        // Neither text survived the round trip, so the evenly spaced position from which the text
        // was first obtained is used.
        return stepValue (*step, steps);
    }

    if (! startsWithNumber (text))
        unreadable (parameter, typed, "give a number, with a unit if you like (such as 2k, 440 Hz or 3 ms)");

    const auto value = parameter.getValueForText (text);

    // Checked before the limiting below, which would hand a NaN through unchanged.
    if (! std::isfinite (value))
        unreadable (parameter, typed, "the plug-in does not read it");

    // Plug-ins take a value past an end of the range as that end; the user
    // who typed it hears the end without knowing, so it is refused.
    if (value <= 0.0f || value >= 1.0f)
        refuseOutOfRange (parameter, typed);

    // A value still past an end here was within the shown rounding or could not be compared, and
    // becomes that end.
    return juce::jlimit (0.0f, 1.0f, value);
}

juce::String describeAll (juce::AudioPluginInstance& plugin, bool all)
{
    struct Row
    {
        juce::String id, name, value, values;
    };

    std::vector<Row> rows;
    // The widths start at the lengths of the headings "ID", "name" and "value" and grow with the
    // rows, so the table can be written only after the last row is gathered.
    int idWidth = 2, nameWidth = 4, valueWidth = 5, unlisted = 0;
    // May be null when the plug-in has no bypass; no row matches then.
    auto* bypass = plugin.getBypassParameter();

    for (auto* parameter : hostedParameters (plugin))
    {
        // Hosts hide what cannot be automated (a wrapper's MIDI controller
        // stand-ins, read-only meters); it can still be set by ID.
        if (! parameter->isAutomatable() && ! all)
        {
            ++unlisted;
            continue;
        }

        const auto isBypass = parameter == bypass;
        Row row { isBypass ? name (*parameter) : userId (*parameter), name (*parameter), parameter->getCurrentValueAsText(),
                  isListable (*parameter) ? stepTexts (*parameter).joinIntoString (", ")
                                          : parameter->getText (0.0f, 1024) + " to " + parameter->getText (1.0f, 1024) };

        if (isBypass)
            row.values << " (the host's bypass)";

        idWidth = juce::jmax (idWidth, row.id.length());
        nameWidth = juce::jmax (nameWidth, row.name.length());
        valueWidth = juce::jmax (valueWidth, row.value.length());
        rows.push_back (row);
    }

    // The count of spaces cannot go below zero, because each width is the largest length in its
    // column, heading included.
    auto pad = [] (const juce::String& s, int width) { return s + juce::String::repeatedString (" ", width - s.length()); };

    juce::String out;
    out << plugin.getName() << ": " << (int) rows.size() << " parameters";

    if (unlisted > 0)
        out << " (and " << unlisted << " that hosts do not automate, listed with --all)";

    out << "\n";
    out << pad ("ID", idWidth) << "  " << pad ("name", nameWidth) << "  " << pad ("value", valueWidth) << "  takes\n";

    for (const auto& row : rows)
        out << pad (row.id, idWidth) << "  " << pad (row.name, nameWidth) << "  " << pad (row.value, valueWidth)
            << "  " << row.values << "\n";

    return out;
}
} // namespace PluginParameters
