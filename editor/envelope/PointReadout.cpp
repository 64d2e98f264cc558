/*
 * Converts between an envelope point's normalised coordinates and the text a user reads or types.
 * The context picks the units: beats come from the cycle length, and levels become a percentage
 * or, on a filter lane, the cutoff of the sweep law. Display goes from coordinate to text through
 * plainNumber() and frequency(). Typed text goes through readNumber(), and a typed cutoff is then
 * turned back into a level by searching the same law that cutoffAt() evaluates, so the two
 * directions agree.
 */
#include "PointReadout.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "SegmentLaw.h"
#include "SweepFilter.h"

namespace
{
constexpr double beatsPerBar = 4.0;
} // namespace

juce::String PointReadout::plainNumber (double value, int decimals)
{
    if (! std::isfinite (value))
        return "0";

    if (decimals <= 0)
        return juce::String (juce::roundToInt (value));

    auto text = juce::String (value, decimals);

    // Zeros are trimmed only behind a decimal point, as "100" would otherwise shrink to "1".
    // "2.500" becomes "2.5", and "4.000" becomes "4." and then "4".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    // A tiny negative such as -0.0004 is formatted as "-0.000" and trimmed to "-0".
    return text == "-0" ? juce::String ("0") : text;
}

juce::String PointReadout::position (float x) const
{
    const auto length = context.beatsPerCycle > 0.0 ? context.beatsPerCycle : beatsPerBar;

    // Written as a negation so that NaN also ends here instead of reaching the arithmetic below.
    if (! (x < 1.0f))
        return "end of the cycle";

    const auto beats = (double) juce::jmax (0.0f, x) * length;

    if (length > beatsPerBar)
    {
        // Bars and beats are counted from 0 here and from 1 in the text: 5.5 beats give bar 1 and
        // beat 1.5, shown as "bar 2, beat 2.5".
        auto bar = std::floor (beats / beatsPerBar);
        auto beat = beats - bar * beatsPerBar;

        // A beat that rounds up to the next bar's downbeat is shown as that.
        if (plainNumber (beat + 1.0) == plainNumber (beatsPerBar + 1.0))
        {
            bar += 1.0;
            beat = 0.0;
        }

        return "bar " + juce::String ((int) bar + 1) + ", beat " + plainNumber (beat + 1.0);
    }

    return "beat " + plainNumber (beats + 1.0) + " of " + plainNumber (length);
}

double PointReadout::cutoffAt (float y) const noexcept
{
    const auto kind = context.lane == 2 ? SweepFilter::Kind::highPass : SweepFilter::Kind::lowPass;
    const auto rate = context.sampleRate > 0.0 ? context.sampleRate : 44100.0;
    return SweepFilter::cutoffFor (SweepFilter::makeSweep (kind, context.cutoff, rate), y);
}

juce::String PointReadout::frequency (double hz)
{
    if (! std::isfinite (hz) || hz < 0.0)
        hz = 0.0;

    // Rounded first, so that 999.6 Hz reads "1 kHz" rather than "1000 Hz".
    if (std::round (hz) < 1000.0)
        return juce::String ((int) std::round (hz)) + " Hz";

    const auto khz = hz / 1000.0;
    // From 9.995 kHz two decimals would round to 10.00, so one decimal is used from there: 1254 Hz
    // reads "1.25 kHz", 12540 Hz "12.5 kHz".
    return plainNumber (khz, khz < 9.995 ? 2 : 1) + " kHz";
}

juce::String PointReadout::level (float y) const
{
    // The finite check comes first because clamping does not remove a NaN.
    const auto v = juce::jlimit (0.0f, 1.0f, std::isfinite (y) ? y : 0.0f);

    if (context.lane == 1 || context.lane == 2)
        return frequency (cutoffAt (v));

    const auto percent = juce::String (juce::roundToInt (v * 100.0f)) + " %";

    // Zero has no finite logarithm, so it leaves before the decibel formula. A level of 0.5 gives
    // 20 * log10 (0.5), shown as "-6.0 dB".
    if (v <= 0.0f)
        return percent + " (silent)";

    return percent + " (" + juce::String (20.0 * std::log10 ((double) v), 1) + " dB)";
}

juce::String PointReadout::scaleLabel (float y) const
{
    const auto v = juce::jlimit (0.0f, 1.0f, y);

    if (context.lane == 1 || context.lane == 2)
    {
        const auto hz = cutoffAt (v);
        // Short: two significant figures are enough for a scale.
        if (std::round (hz) < 1000.0)
            return juce::String ((int) std::round (hz)) + " Hz";
        // From 9950 Hz one decimal would round to 10.0, so whole kilohertz are used: 1234 Hz reads
        // "1.2 kHz", 12400 Hz "12 kHz".
        return plainNumber (hz / 1000.0, hz < 9950.0 ? 1 : 0) + " kHz";
    }

    return juce::String (juce::roundToInt (v * 100.0f)) + " %";
}

juce::String PointReadout::segment (const EnvelopePoint& point)
{
    // The point's one curve value serves both groups: counted kinds read it as a number of
    // repeats, the two curve kinds as a tension.
    const auto count = juce::String (segmentCount (point.curve));

    switch (point.kind)
    {
        case SegmentKind::hold: return "hold";
        case SegmentKind::stairs: return count + " steps";
        case SegmentKind::pulse: return count + " pulses";
        case SegmentKind::triangle: return count + " triangles";
        case SegmentKind::sine: return count + " cycles";
        case SegmentKind::curve:
        case SegmentKind::sCurve: break;
    }

    const auto tension = juce::jlimit (-1.0f, 1.0f, point.curve);
    return "tension " + juce::String (tension, 2);
}

float PointReadout::levelForCutoff (double hz) const noexcept
{
    // The law is monotonic in the level (rising for Low Pass, falling for
    // High Pass): halving the interval 40 times is exact to a float.
    const auto rising = cutoffAt (1.0f) >= cutoffAt (0.0f);
    auto low = 0.0f, high = 1.0f;

    for (int i = 0; i < 40; ++i)
    {
        const auto middle = 0.5f * (low + high);
        // On a rising law a cutoff below the target means the level lies higher, so the lower
        // bound moves up. On a falling law the comparison flips and the upper bound moves down.
        if ((cutoffAt (middle) < hz) == rising)
            low = middle;
        else
            high = middle;
    }

    return 0.5f * (low + high);
}

namespace
{
// A number followed by nothing but one of `units` (compared without case
// and spaces); the factor of the unit found.
std::optional<double> readNumber (const juce::String& text, std::initializer_list<std::pair<const char*, double>> units)
{
    // Read the same whatever the locale; a decimal comma counts as a point.
    const auto trimmed = text.trim().replaceCharacter (',', '.');
    const auto start = trimmed.getCharPointer();
    auto end = start;
    const auto value = juce::CharacterFunctions::readDoubleValue (end);
    const auto consumed = juce::String (start, end);

    // Text without a digit, such as a lone unit, is refused here rather than taken as zero.
    if (! consumed.containsAnyOf ("0123456789") || ! std::isfinite (value))
        return std::nullopt;

    // The whole remainder must equal one unit, so "1.2 kHz" leaves "khz" and gives 1200, while "50
    // % x" gives nothing.
    const auto rest = juce::String (end).removeCharacters (" ").toLowerCase();

    for (const auto& [unit, factor] : units)
        if (rest == unit)
            return value * factor;

    return std::nullopt;
}
} // namespace

juce::String PointReadout::editablePosition (float x) const
{
    // Counted from 0, unlike position(): 0.625 of a 4 beat cycle is "2.5" here but "beat 3.5 of 4"
    // there.
    return plainNumber ((double) x * getBeatsPerCycle(), 4);
}

juce::String PointReadout::editableLevel (float y) const
{
    if (isFilterLane())
        return plainNumber (cutoffAt (y), 1) + " Hz";

    return plainNumber ((double) y * 100.0, 2) + " %";
}

std::optional<float> PointReadout::parsePosition (const juce::String& text) const
{
    const auto beats = readNumber (text, { { "", 1.0 }, { "beats", 1.0 }, { "beat", 1.0 } });

    if (! beats.has_value())
        return std::nullopt;

    // getBeatsPerCycle() is above zero, so the division is defined. Typing 5 in a 4 beat cycle
    // gives 1.25, held to 1.
    return (float) juce::jlimit (0.0, 1.0, *beats / getBeatsPerCycle());
}

std::optional<float> PointReadout::parseLevel (const juce::String& text) const
{
    if (isFilterLane())
    {
        const auto hz = readNumber (text, { { "", 1.0 }, { "hz", 1.0 }, { "khz", 1000.0 }, { "k", 1000.0 } });
        // Zero and negative cutoffs are refused, whereas a negative percentage is held to 0 below.
        if (! hz.has_value() || *hz <= 0.0)
            return std::nullopt;
        return levelForCutoff (*hz);
    }

    const auto percent = readNumber (text, { { "", 1.0 }, { "%", 1.0 } });

    if (! percent.has_value())
        return std::nullopt;

    return (float) juce::jlimit (0.0, 1.0, *percent / 100.0);
}
