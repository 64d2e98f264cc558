// The readouts' texts: positions in musical terms, levels as each lane hears
// them (the filter lanes' cutoff by the sweep law, at several Cutoff
// settings), what a segment does with its tension, and typed values read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "PointReadout.h"

namespace
{
PointReadout readoutFor (int lane, float cutoff = 1000.0f, double beats = 4.0, double sampleRate = 48000.0)
{
    PointReadout::Context context;
    context.lane = lane;
    context.cutoff = cutoff;
    context.beatsPerCycle = beats;
    context.sampleRate = sampleRate;
    return PointReadout (context);
}

// The sweep law written out: exponential from the Cutoff at level 0 to the
// sweep end (20 kHz Low Pass, 20 Hz High Pass) at the knee 0.95, then on to
// the end point at level 1 (the larger of 0.49 fs and 20 kHz, or 2 Hz).
double sweepLaw (int lane, double cutoff, double level, double fs)
{
    const auto ceiling = 0.49 * fs;
    const auto base = std::min (std::max (cutoff, 10.0), ceiling);
    const auto kneeEnd = lane == 1 ? 20000.0 : 20.0;
    const auto end = lane == 1 ? std::max (ceiling, 20000.0) : 2.0;
    const auto knee = (double) 0.95f;
    auto y = level * std::log (kneeEnd / base);

    if ((float) level > 0.95f)
        y += (level - knee) / (1.0 - knee) * std::log (end / kneeEnd);

    return std::clamp (base * std::exp (y), 2.0, ceiling);
}
} // namespace

TEST (PointReadout, FilterLevelsFollowTheSweepLawAtEveryCutoff)
{
    for (const auto lane : { 1, 2 })
        for (const auto cutoff : { 20.0f, 200.0f, 1000.0f, 5000.0f, 18000.0f })
            for (const auto level : { 0.0f, 0.1f, 0.25f, 0.5f, 0.8f, 0.95f, 0.97f, 1.0f })
            {
                SCOPED_TRACE (testing::Message() << "lane " << lane << ", cutoff " << cutoff << ", level " << level);
                const auto readout = readoutFor (lane, cutoff);
                const auto expected = sweepLaw (lane, cutoff, (double) level, 48000.0);
                EXPECT_NEAR (readout.cutoffAt (level), expected, expected * 1.0e-6);
                EXPECT_EQ (readout.level (level), PointReadout::frequency (expected));

                // Typed back, the cutoff gives the level again.
                // (A High Pass whose Cutoff is at the sweep end, 20 Hz, stays there up to the knee.)
                if (lane == 1 || cutoff > 20.0f)
                {
                    EXPECT_NEAR (readout.levelForCutoff (expected), level, 1.0e-4);
                }
            }

    // The texts themselves, worked by hand from the law (48 kHz).
    struct Case
    {
        int lane;
        float cutoff, level;
        const char* text;
    };

    const Case cases[] = {
        { 1, 1000.0f, 0.0f, "1 kHz" },    { 1, 1000.0f, 0.5f, "4.47 kHz" },  // 1000 x 20^0.5
        { 1, 200.0f, 0.5f, "2 kHz" },     { 1, 200.0f, 0.25f, "632 Hz" },    // 200 x 100^0.25
        { 1, 1000.0f, 1.0f, "23.5 kHz" }, // 0.49 x 48 kHz
        { 2, 1000.0f, 0.5f, "141 Hz" },   { 2, 5000.0f, 0.5f, "316 Hz" },    // 5000 x (20/5000)^0.5
        { 2, 1000.0f, 1.0f, "2 Hz" },     { 2, 5000.0f, 0.0f, "5 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (readoutFor (c.lane, c.cutoff).level (c.level), c.text) << c.lane << " " << c.cutoff << " " << c.level;

    // The scale's short labels.
    EXPECT_EQ (readoutFor (1, 1000.0f).scaleLabel (0.5f), "4.5 kHz");
    EXPECT_EQ (readoutFor (1, 1000.0f).scaleLabel (1.0f), "24 kHz");
    EXPECT_EQ (readoutFor (2, 1000.0f).scaleLabel (0.5f), "141 Hz");
    EXPECT_EQ (readoutFor (0).scaleLabel (0.75f), "75 %");
}

TEST (PointReadout, FrequenciesVolumesPositionsAndSegments)
{
    EXPECT_EQ (PointReadout::frequency (999.4), "999 Hz");
    EXPECT_EQ (PointReadout::frequency (999.6), "1 kHz");
    EXPECT_EQ (PointReadout::frequency (1250.0), "1.25 kHz");
    EXPECT_EQ (PointReadout::frequency (12500.0), "12.5 kHz");
    EXPECT_EQ (PointReadout::frequency (std::nan ("")), "0 Hz");

    const auto volume = readoutFor (0);
    EXPECT_EQ (volume.level (1.0f), "100 % (0.0 dB)");
    EXPECT_EQ (volume.level (0.5f), "50 % (-6.0 dB)");
    EXPECT_EQ (volume.level (0.25f), "25 % (-12.0 dB)");
    EXPECT_EQ (volume.level (0.0f), "0 % (silent)");

    struct Case
    {
        double beats;
        float x;
        const char* text;
    };

    const Case positions[] = {
        { 4.0, 0.0f, "beat 1 of 4" },           { 4.0, 0.375f, "beat 2.5 of 4" },
        { 1.0, 0.5f, "beat 1.5 of 1" },         { 4.0 * 2.0 / 3.0, 0.375f, "beat 2 of 2.667" },
        { 8.0, 0.25f, "bar 1, beat 3" },        { 16.0, 0.5f, "bar 3, beat 1" },
        { 8.0, 0.9999999f, "bar 3, beat 1" },   { 4.0, 1.0f, "end of the cycle" },
    };

    for (const auto& c : positions)
        EXPECT_EQ (readoutFor (0, 1000.0f, c.beats).position (c.x), c.text) << c.beats << " " << c.x;

    EXPECT_EQ (PointReadout::segment ({ 0.0f, 0.0f, 0.35f, SegmentKind::curve }), "tension 0.35");
    EXPECT_EQ (PointReadout::segment ({ 0.0f, 0.0f, -0.5f, SegmentKind::sCurve }), "tension -0.50");
    EXPECT_EQ (PointReadout::segment ({ 0.0f, 0.0f, 0.0f, SegmentKind::stairs }), "8 steps");
    EXPECT_EQ (PointReadout::segment ({ 0.0f, 0.0f, 1.0f, SegmentKind::pulse }), "32 pulses");
    EXPECT_EQ (PointReadout::segment ({ 0.0f, 0.0f, -1.0f, SegmentKind::sine }), "2 cycles");
    EXPECT_EQ (PointReadout::segment ({ 0.0f, 0.0f, 0.5f, SegmentKind::triangle }), "16 triangles");
}

TEST (PointReadout, TypedValuesAreReadInTheLanesUnitAndHeldToTheEnds)
{
    const auto volume = readoutFor (0, 1000.0f, 4.0);
    const auto lowPass = readoutFor (1, 1000.0f);
    const auto highPass = readoutFor (2, 1000.0f);

    struct Case
    {
        const PointReadout* readout;
        const char* text;
        std::optional<float> level;
    };

    const Case levels[] = {
        { &volume, "50", 0.5f },      { &volume, " 50 % ", 0.5f }, { &volume, "12,5", 0.125f },
        { &volume, "150", 1.0f },     { &volume, "-3", 0.0f },     { &volume, "loud", std::nullopt },
        { &volume, "", std::nullopt }, { &volume, "-", std::nullopt }, { &volume, "50 Hz", std::nullopt },
        { &lowPass, "1000", 0.0f },   { &lowPass, "99999", 1.0f }, { &lowPass, "0", std::nullopt },
        { &highPass, "2 Hz", 1.0f },  { &highPass, "1k", 0.0f },
    };

    for (const auto& c : levels)
    {
        const auto got = c.readout->parseLevel (c.text);
        ASSERT_EQ (got.has_value(), c.level.has_value()) << c.text;
        if (got.has_value())
        {
            EXPECT_NEAR (*got, *c.level, 1.0e-5f) << c.text;
        }
    }

    // "1.2 kHz" is the level whose cutoff is 1200 Hz.
    EXPECT_NEAR (lowPass.cutoffAt (*lowPass.parseLevel ("1.2 kHz")), 1200.0, 0.01);
    EXPECT_NEAR (highPass.cutoffAt (*highPass.parseLevel ("141.42 Hz")), 141.42, 0.01);

    // What the dialog starts with reads back as the same point.
    for (const auto y : { 0.0f, 0.3f, 0.5f, 0.96f, 1.0f })
        for (const auto* readout : { &volume, &lowPass, &highPass })
            EXPECT_NEAR (*readout->parseLevel (readout->editableLevel (y)), y, 2.0e-4f) << readout->editableLevel (y);

    EXPECT_EQ (volume.editablePosition (0.375f), "1.5");
    EXPECT_EQ (volume.parsePosition ("1.5"), 0.375f);
    EXPECT_EQ (volume.parsePosition ("2 beats"), 0.5f);
    EXPECT_EQ (volume.parsePosition ("9"), 1.0f);
    EXPECT_FALSE (volume.parsePosition ("soon").has_value());
}
