#include "FactoryPresets.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "EnvelopeShape.h"
#include "ParameterIds.h"
#include "SegmentCounts.h"
#include "SegmentKindsText.h"
#include "ShapePresets.h"
#include "ShapeText.h"

namespace FactoryPresets
{
namespace
{
// Choice indexes of the Length and Length Type parameters.
enum Division
{
    d1_32,
    d1_16,
    d1_8,
    d1_4,
    d1_2,
    d1bar,
    d2bars,
    d4bars
};

enum Modifier
{
    straight,
    dotted,
    triplet
};

// The parameters of one sound; the defaults are those of a new instance.
struct Settings
{
    bool loop = true;
    float smooth = 3.0f;
    int division = d1_4;
    int modifier = straight;
    float mix = 100.0f;
    bool volOn = true;
    bool lpOn = false;
    float lpFreq = 120.0f;
    float lpRes = 0.71f;
    bool lpSlope24 = true;
    bool hpOn = false;
    float hpFreq = 800.0f;
    float hpRes = 0.71f;
    bool hpSlope24 = true;
};

using Points = std::vector<EnvelopePoint>;

struct Sound
{
    const char* category;
    const char* name;
    Settings settings;
    std::string volume, lowPass, highPass; // shape texts, kinds in their fourth fields
    const char* exactText = nullptr;       // the whole XML text, when given
};

// What a new instance saves, byte for byte: the framework's tree with its
// parameters in its own order and its values as it stores them (the
// defaults, each through the parameter's normalised range and back), the
// three lanes at the first preset shape, the audio view on. Init is this
// text, so that choosing Init is loading a new instance's state.
constexpr const char* newInstanceText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <SorvelState"
    " envVolume=\"0,1000000,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0\""
    " envLowPass=\"0,1000000,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0\""
    " envHighPass=\"0,1000000,0;30000,0,0;120000,0,-450000;450000,1000000,0;1000000,1000000,0\""
    " showAudio=\"1\">"
    "<PARAM id=\"division\" value=\"3.0\"/>"
    "<PARAM id=\"hpFreq\" value=\"800.0001831054688\"/>"
    "<PARAM id=\"hpOn\" value=\"0.0\"/>"
    "<PARAM id=\"hpRes\" value=\"0.7099999785423279\"/>"
    "<PARAM id=\"hpSlope\" value=\"1.0\"/>"
    "<PARAM id=\"loop\" value=\"1.0\"/>"
    "<PARAM id=\"lpFreq\" value=\"120.0000305175781\"/>"
    "<PARAM id=\"lpOn\" value=\"0.0\"/>"
    "<PARAM id=\"lpRes\" value=\"0.7099999785423279\"/>"
    "<PARAM id=\"lpSlope\" value=\"1.0\"/>"
    "<PARAM id=\"mix\" value=\"100.0\"/>"
    "<PARAM id=\"modifier\" value=\"0.0\"/>"
    "<PARAM id=\"retrigger\" value=\"0.0\"/>"
    "<PARAM id=\"smooth\" value=\"2.999999761581421\"/>"
    "<PARAM id=\"volOn\" value=\"1.0\"/>"
    "</SorvelState>";

std::string text (Points points)
{
    return toText (EnvelopeShape (std::move (points)));
}

// The flat line at the top: unity gain, and a filter lane fully open.
std::string flat()
{
    return toText (makeDefaultShape());
}

// A rhythm of `steps` equal steps over the cycle: each step whose mark in
// `pattern` is 'x' is open for `open` of its length, then shut (at `floor`).
std::string gatePattern (const char* pattern, float open, float floor = 0.0f)
{
    Points points;
    const auto steps = (int) std::strlen (pattern);

    for (int i = 0; i < steps; ++i)
    {
        const auto start = (float) i / (float) steps;
        const auto end = (float) (i + 1) / (float) steps;
        const auto level = pattern[i] == 'x' ? 1.0f : floor;
        points.push_back ({ start, level, 0.0f });
        points.push_back ({ start + (end - start) * open, level, 0.0f });
        points.push_back ({ start + (end - start) * open, floor, 0.0f });
    }

    points.push_back ({ 1.0f, floor, 0.0f });
    return text (points);
}

// Chops that speed up: `counts[k]` open-and-shut pairs in each part of the
// cycle, the parts' lengths given by `lengths`.
std::string accelerating (std::initializer_list<std::pair<float, int>> parts, float open)
{
    Points points;
    float start = 0.0f;

    for (auto [length, count] : parts)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto stepStart = start + length * (float) i / (float) count;
            const auto stepLength = length / (float) count;
            points.push_back ({ stepStart, 1.0f, 0.0f });
            points.push_back ({ stepStart + stepLength * open, 1.0f, 0.0f });
            points.push_back ({ stepStart + stepLength * open, 0.0f, 0.0f });
        }
        start += length;
    }

    points.push_back ({ 1.0f, 0.0f, 0.0f });
    return text (points);
}

// A smooth rise and fall between `low` and `high` over the cycle, like a
// sine starting at its lowest point: four bent quarter segments.
std::string sineLike (float low, float high, float bend = 0.3f)
{
    const auto middle = (low + high) * 0.5f;
    return text ({ { 0.0f, low, bend },
                   { 0.25f, middle, -bend },
                   { 0.5f, high, bend },
                   { 0.75f, middle, -bend },
                   { 1.0f, low, 0.0f } });
}

// One segment of `kind` over the whole cycle from `from` to `to`; a counted
// kind repeats `count` times.
std::string oneSegment (SegmentKind kind, float from, float to, int count)
{
    const auto tension = SegmentCounts::isCounted (kind) ? SegmentCounts::tensionFor (count) : 0.0f;
    return text ({ { 0.0f, from, tension, kind }, { 1.0f, to, 0.0f } });
}

std::vector<Sound> makeSounds()
{
    std::vector<Sound> sounds;
    const auto initShape = toText (makePresetShape (0));

    // A new instance: every lane starts with the first preset shape.
    sounds.push_back ({ "Init", "Init", Settings {}, initShape, initShape, initShape, newInstanceText });

    // Pumps: the side-chained duck, straight on the beat.
    {
        Settings s;
        s.smooth = 2.0f;
        sounds.push_back ({ "Pump", "Pump 1/4", s,
                            text ({ { 0, 1, 0 }, { 0.015f, 0, 0 }, { 0.06f, 0, -0.5f }, { 0.62f, 1, 0 }, { 1, 1, 0 } }),
                            flat(), flat() });

        s.division = d1_8;
        sounds.push_back ({ "Pump", "Pump 1/8", s,
                            text ({ { 0, 1, 0 }, { 0.02f, 0.1f, 0 }, { 0.07f, 0.1f, -0.45f }, { 0.75f, 1, 0 }, { 1, 1, 0 } }),
                            flat(), flat() });

        Settings soft;
        soft.smooth = 6.0f;
        sounds.push_back ({ "Pump", "Pump Soft 1/4", soft,
                            text ({ { 0, 1, 0 }, { 0.04f, 0.45f, 0 }, { 0.1f, 0.45f, -0.3f }, { 0.55f, 1, 0 }, { 1, 1, 0 } }),
                            flat(), flat() });

        Settings dark;
        dark.smooth = 3.0f;
        dark.lpOn = true;
        dark.lpFreq = 300.0f;
        dark.lpRes = 0.9f;
        dark.lpSlope24 = false;
        sounds.push_back ({ "Pump", "Pump Dark 1/4", dark,
                            text ({ { 0, 1, 0 }, { 0.02f, 0.2f, 0 }, { 0.06f, 0.2f, -0.45f }, { 0.6f, 1, 0 }, { 1, 1, 0 } }),
                            text ({ { 0, 1, 0 }, { 0.02f, 0.1f, 0 }, { 0.08f, 0.1f, -0.4f }, { 0.7f, 1, 0 }, { 1, 1, 0 } }),
                            flat() });
    }

    // Gates: hard rhythmic chops.
    {
        Settings s;
        s.smooth = 1.0f;
        s.division = d1_16;
        sounds.push_back ({ "Gate", "Gate 1/16", s, gatePattern ("x", 0.55f), flat(), flat() });

        s.modifier = triplet;
        sounds.push_back ({ "Gate", "Gate 1/16 Triplet", s, gatePattern ("x", 0.6f), flat(), flat() });

        Settings dottedEighth;
        dottedEighth.smooth = 1.5f;
        dottedEighth.division = d1_8;
        dottedEighth.modifier = dotted;
        sounds.push_back ({ "Gate", "Gate 1/8 Dotted", dottedEighth, gatePattern ("x", 0.4f, 0.1f), flat(), flat() });

        Settings trance;
        trance.smooth = 1.5f;
        trance.division = d1bar;
        sounds.push_back ({ "Gate", "Gate Trance 1 bar", trance, gatePattern ("x-xx-xx-x-xxx-x-", 0.7f), flat(), flat() });
    }

    // Filter sweeps over one to four bars: the volume lane rests.
    {
        Settings rise;
        rise.volOn = false;
        rise.division = d1bar;
        rise.lpOn = true;
        rise.lpFreq = 150.0f;
        rise.lpRes = 1.2f;
        sounds.push_back ({ "Filter", "Low Pass Rise 1 bar", rise, flat(),
                            text ({ { 0, 0, 0.3f }, { 1, 0.95f, 0 } }), flat() });

        Settings fall;
        fall.volOn = false;
        fall.division = d2bars;
        fall.lpOn = true;
        fall.lpFreq = 200.0f;
        fall.lpRes = 1.4f;
        sounds.push_back ({ "Filter", "Low Pass Fall 2 bars", fall, flat(),
                            text ({ { 0, 0.95f, 0.15f }, { 1, 0, 0 } }), flat() });

        Settings swell;
        swell.volOn = false;
        swell.division = d1bar;
        swell.lpOn = true;
        swell.lpFreq = 180.0f;
        swell.lpRes = 1.5f;
        sounds.push_back ({ "Filter", "Low Pass Swell 1 bar", swell, flat(),
                            text ({ { 0, 0, 0.35f }, { 0.5f, 0.9f, -0.35f }, { 1, 0, 0 } }), flat() });

        Settings thin;
        thin.volOn = false;
        thin.division = d4bars;
        thin.hpOn = true;
        thin.hpFreq = 2500.0f;
        thin.hpRes = 1.2f;
        sounds.push_back ({ "Filter", "High Pass Rise 4 bars", thin, flat(), flat(),
                            text ({ { 0, 0.95f, 0.3f }, { 1, 0, 0 } }) });

        Settings band;
        band.volOn = false;
        band.division = d2bars;
        band.lpOn = true;
        band.lpFreq = 300.0f;
        band.lpRes = 1.1f;
        band.hpOn = true;
        band.hpFreq = 1200.0f;
        band.hpRes = 1.1f;
        sounds.push_back ({ "Filter", "Band Rise 2 bars", band, flat(),
                            text ({ { 0, 0, 0.2f }, { 1, 0.95f, 0 } }),
                            text ({ { 0, 0.95f, 0.2f }, { 1, 0, 0 } }) });
    }

    // Wobbles: resonant filters swinging in time.
    {
        // The resonance lifts the kick as the cutoff passes it: the volume
        // lane holds the level a little lower to keep the peaks in range.
        Settings eighth;
        eighth.smooth = 4.0f;
        eighth.division = d1_8;
        eighth.lpOn = true;
        eighth.lpFreq = 140.0f;
        eighth.lpRes = 2.2f;
        sounds.push_back ({ "Wobble", "Wobble 1/8", eighth, text ({ { 0, 0.75f, 0 }, { 1, 0.75f, 0 } }), sineLike (0.05f, 0.85f), flat() });

        Settings quarterTriplet;
        quarterTriplet.smooth = 3.0f;
        quarterTriplet.division = d1_4;
        quarterTriplet.modifier = triplet;
        quarterTriplet.lpOn = true;
        quarterTriplet.lpFreq = 90.0f;
        quarterTriplet.lpRes = 2.8f;
        sounds.push_back ({ "Wobble", "Wobble 1/4 Triplet", quarterTriplet,
                            text ({ { 0, 0.8f, 0 }, { 0.85f, 0.6f, 0 }, { 1, 0.8f, 0 } }),
                            text ({ { 0, 0.85f, -0.4f }, { 0.85f, 0.05f, 0 }, { 1, 0.85f, 0 } }), flat() });

        Settings half;
        half.volOn = false;
        half.smooth = 5.0f;
        half.division = d1_2;
        half.hpOn = true;
        half.hpFreq = 1200.0f;
        half.hpRes = 1.8f;
        sounds.push_back ({ "Wobble", "High Pass Wobble 1/2", half, flat(), flat(), sineLike (0.0f, 0.8f) });
    }

    // Stutters: fast repeats.
    {
        Settings fast;
        fast.smooth = 0.5f;
        fast.division = d1_32;
        sounds.push_back ({ "Stutter", "Stutter 1/32", fast, gatePattern ("x", 0.5f), flat(), flat() });

        Settings build;
        build.smooth = 0.8f;
        build.division = d1bar;
        sounds.push_back ({ "Stutter", "Stutter Build 1 bar", build,
                            accelerating ({ { 0.5f, 4 }, { 0.25f, 4 }, { 0.25f, 8 } }, 0.5f), flat(), flat() });
    }

    // Fades: slow level moves.
    {
        Settings fadeIn;
        fadeIn.loop = false;
        fadeIn.smooth = 10.0f;
        fadeIn.division = d4bars;
        sounds.push_back ({ "Fade", "Fade In 4 bars", fadeIn, text ({ { 0, 0, 0.25f }, { 1, 1, 0 } }), flat(), flat() });

        Settings swell;
        swell.smooth = 5.0f;
        swell.division = d1_2;
        sounds.push_back ({ "Fade", "Reverse Swell 1/2", swell,
                            text ({ { 0, 0, 0.35f }, { 0.9f, 1, 0 }, { 1, 0, 0 } }), flat(), flat() });
    }

    // Segments of other kinds than curves: a whole rhythm or wave in one
    // segment of the cycle.
    {
        // Sixteen cells over the bar, each open for its first half.
        Settings gate;
        gate.smooth = 1.0f;
        gate.division = d1bar;
        sounds.push_back ({ "Segments", "Pulse Gate 1/16", gate, oneSegment (SegmentKind::pulse, 1.0f, 0.0f, 16), flat(), flat() });

        // Eight equal steps of the cutoff over the bar, one every eighth note.
        Settings stairs;
        stairs.volOn = false;
        stairs.division = d1bar;
        stairs.lpOn = true;
        stairs.lpFreq = 150.0f;
        stairs.lpRes = 1.3f;
        sounds.push_back ({ "Segments", "Stairs Low Pass Rise 1 bar", stairs, flat(),
                            oneSegment (SegmentKind::stairs, 0.0f, 0.95f, 8), flat() });

        // Four triangles over the bar, one a beat: the high pass opens to
        // thin the sound and closes again.
        Settings wobble;
        wobble.volOn = false;
        wobble.smooth = 2.0f;
        wobble.division = d1bar;
        wobble.hpOn = true;
        wobble.hpFreq = 1500.0f;
        wobble.hpRes = 1.6f;
        sounds.push_back ({ "Segments", "Triangle High Pass Wobble 1/4", wobble, flat(), flat(),
                            oneSegment (SegmentKind::triangle, 0.0f, 0.85f, 4) });

        // A duck on the beat that comes back along an S-curve.
        Settings pump;
        pump.smooth = 2.0f;
        sounds.push_back ({ "Segments", "S-curve Pump 1/4", pump,
                            text ({ { 0, 1, 0 }, { 0.02f, 0, 0.5f, SegmentKind::sCurve }, { 0.7f, 1, 0 }, { 1, 1, 0 } }),
                            flat(), flat() });

        // Eight raised-cosine dips over the bar, one an eighth note.
        Settings tremolo;
        tremolo.smooth = 1.0f;
        tremolo.division = d1bar;
        sounds.push_back ({ "Segments", "Sine Tremolo 1/8", tremolo, oneSegment (SegmentKind::sine, 1.0f, 0.25f, 8), flat(), flat() });

        // A level held for each beat of the bar: loud, quiet, half, silent.
        Settings steps;
        steps.smooth = 2.0f;
        steps.division = d1bar;
        sounds.push_back ({ "Segments", "Hold Steps 1/4", steps,
                            text ({ { 0, 1, 0, SegmentKind::hold }, { 0.25f, 0.3f, 0, SegmentKind::hold },
                                    { 0.5f, 0.65f, 0, SegmentKind::hold }, { 0.75f, 0.05f, 0, SegmentKind::hold }, { 1, 0.05f, 0 } }),
                            flat(), flat() });
    }

    return sounds;
}

const std::vector<Sound>& sounds()
{
    static const auto all = makeSounds();
    return all;
}

juce::String number (float value)
{
    return juce::String (value);
}

// The framework's binary XML framing, as the processor writes its state: the
// magic, the text's length (32-bit little-endian), the text, a zero byte.
juce::MemoryBlock framed (const char* text, size_t length)
{
    juce::MemoryBlock block ("VC2!", 4);
    const std::uint8_t size[] = { (std::uint8_t) (length & 0xff), (std::uint8_t) ((length >> 8) & 0xff),
                                  (std::uint8_t) ((length >> 16) & 0xff), (std::uint8_t) ((length >> 24) & 0xff) };
    block.append (size, 4);
    block.append (text, length);
    block.append ("", 1);
    return block;
}

juce::MemoryBlock stateBlock (const Sound& sound)
{
    namespace id = ParameterIds;

    if (sound.exactText != nullptr)
        return framed (sound.exactText, std::strlen (sound.exactText));
    const auto& s = sound.settings;

    juce::XmlElement root ("SorvelState");

    // As the processor saves a lane: its points in the three-field form and,
    // only where some segment is not a curve, its kinds beside them.
    for (const auto& [property, shapeText] : { std::pair<const char*, const std::string&> { "envVolume", sound.volume },
                                               { "envLowPass", sound.lowPass },
                                               { "envHighPass", sound.highPass } })
    {
        EnvelopeShape shape;
        const auto kinds = fromText (shape, shapeText) ? toKindsText (shape) : std::string();

        if (kinds.empty())
        {
            root.setAttribute (property, juce::String (shapeText));
        }
        else
        {
            root.setAttribute (property, juce::String (toPointsText (shape)));
            root.setAttribute (juce::String (property) + "Kinds", juce::String (kinds));
        }
    }

    const auto add = [&root] (const char* parameter, const juce::String& value) {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", parameter);
        child->setAttribute ("value", value);
    };

    // In the order the host lists the parameters.
    add (id::retrigger, "0");
    add (id::loop, s.loop ? "1" : "0");
    add (id::smooth, number (s.smooth));
    add (id::division, juce::String (s.division));
    add (id::modifier, juce::String (s.modifier));
    add (id::mix, number (s.mix));
    add (id::volOn, s.volOn ? "1" : "0");
    add (id::lpOn, s.lpOn ? "1" : "0");
    add (id::lpFreq, number (s.lpFreq));
    add (id::lpRes, number (s.lpRes));
    add (id::lpSlope, s.lpSlope24 ? "1" : "0");
    add (id::hpOn, s.hpOn ? "1" : "0");
    add (id::hpFreq, number (s.hpFreq));
    add (id::hpRes, number (s.hpRes));
    add (id::hpSlope, s.hpSlope24 ? "1" : "0");

    juce::MemoryOutputStream text;
    root.writeTo (text, juce::XmlElement::TextFormat().singleLine());
    return framed (static_cast<const char*> (text.getData()), text.getDataSize());
}

bool isValid (int index)
{
    return index >= 0 && index < count();
}
} // namespace

int count()
{
    return (int) sounds().size();
}

PresetInfo info (int index)
{
    if (! isValid (index))
        return {};
    const auto& sound = sounds()[(size_t) index];
    return { sound.name, sound.category };
}

juce::MemoryBlock state (int index)
{
    if (! isValid (index))
        return {};
    return stateBlock (sounds()[(size_t) index]);
}

int initIndex()
{
    return 0;
}

int indexOf (const juce::String& name)
{
    for (int i = 0; i < count(); ++i)
        if (name == sounds()[(size_t) i].name)
            return i;
    return -1;
}
} // namespace FactoryPresets
