// The LV2 build's view of the host timeline: positions the framework's LV2
// wrapper reports only now and then, and without a musical position, made
// into a position for every block.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FakePlayHead.h"
#include "Lv2Transport.h"
#include "RealTimeWatch.h"
#include "SorvelAudioProcessor.h"

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;
constexpr double rate = 48000.0;

// What the wrapper makes of Ardour's time:Position: a sample position, the
// tempo and the transport state, no musical position.
juce::Optional<PositionInfo> ardourReport (juce::int64 frame, double bpm, bool playing)
{
    PositionInfo info;
    info.setTimeInSamples (frame);
    info.setTimeInSeconds ((double) frame / rate);
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    info.setBarCount (0);
    return info;
}

double beatsAt (juce::int64 frame, double bpm) { return (double) frame * bpm / (60.0 * rate); }
} // namespace

TEST (Lv2Transport, NothingBeforeTheFirstReport)
{
    Lv2Transport t;
    EXPECT_FALSE (t.follow ({}, 1024, rate).hasValue());
    EXPECT_FALSE (t.follow ({}, 1024, rate).hasValue());
}

// One report at the start of playback, then none, as Ardour sends them while
// nothing changes: every block gets the position it would have had with a
// report of its own, whatever the block lengths.
TEST (Lv2Transport, RunsOnBetweenReportsAtTheReportedTempo)
{
    struct Case { juce::int64 start; double bpm; std::vector<int> blocks; };
    const Case cases[] = {
        { 0, 120.0, { 1024 } },
        { 14400, 120.0, { 2048 } },
        { 14400, 97.5, { 1024, 300, 724, 1, 1023, 2048, 64 } },
        { 48000 * 3600, 174.0, { 512, 511, 1 } }, // an hour in
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.start);
        Lv2Transport t;
        juce::int64 frame = c.start;

        for (int i = 0; i < 40; ++i)
        {
            const int n = c.blocks[(size_t) i % c.blocks.size()];
            const auto position = t.follow (i == 0 ? ardourReport (frame, c.bpm, true) : juce::Optional<PositionInfo> {},
                                            n, rate);
            ASSERT_TRUE (position.hasValue());
            EXPECT_TRUE (position->getIsPlaying());
            EXPECT_EQ (*position->getBpm(), c.bpm);
            EXPECT_EQ (*position->getTimeInSamples(), frame);
            ASSERT_TRUE (position->getPpqPosition().hasValue());
            EXPECT_NEAR (*position->getPpqPosition(), beatsAt (frame, c.bpm), 1e-9);
            frame += n;
        }
    }
}

// A report that continues the timeline (Ardour resends when its rounded beat
// drifts, or when the tempo changes) keeps the running position; a new tempo
// applies from there on, without a jump. A report anywhere else is a locate.
TEST (Lv2Transport, ContinuingReportsKeepThePositionAndLocatesMoveIt)
{
    Lv2Transport t;
    const int n = 1024;
    t.follow (ardourReport (0, 120.0, true), n, rate);
    t.follow ({}, n, rate);

    // A resend at the expected sample: nothing moves.
    auto p = t.follow (ardourReport (2 * n, 120.0, true), n, rate);
    EXPECT_NEAR (*p->getPpqPosition(), beatsAt (2 * n, 120.0), 1e-12);

    // A tempo change at the expected sample: the position goes on from where
    // it was, now at 150 bpm.
    p = t.follow (ardourReport (3 * n, 150.0, true), n, rate);
    const double atChange = beatsAt (3 * n, 120.0);
    EXPECT_NEAR (*p->getPpqPosition(), atChange, 1e-12);
    p = t.follow ({}, n, rate);
    EXPECT_NEAR (*p->getPpqPosition(), atChange + beatsAt (n, 150.0), 1e-12);
    EXPECT_EQ (*p->getBpm(), 150.0);

    // A locate: the position is the sample position at the tempo.
    p = t.follow (ardourReport (96000, 150.0, true), n, rate);
    EXPECT_NEAR (*p->getPpqPosition(), beatsAt (96000, 150.0), 1e-12);

    // Stopped: the position stays, also over blocks without a report.
    p = t.follow (ardourReport (97024, 150.0, false), n, rate);
    EXPECT_FALSE (p->getIsPlaying());
    p = t.follow ({}, n, rate);
    EXPECT_FALSE (p->getIsPlaying());
    EXPECT_EQ (*p->getTimeInSamples(), 97024);
    EXPECT_NEAR (*p->getPpqPosition(), beatsAt (97024, 150.0), 1e-12);

    // Started again where it stopped: the same position, running.
    p = t.follow (ardourReport (97024, 150.0, true), n, rate);
    p = t.follow ({}, n, rate);
    EXPECT_TRUE (p->getIsPlaying());
    EXPECT_NEAR (*p->getPpqPosition(), beatsAt (97024 + n, 150.0), 1e-12);

    // A host that sends time:beat has it taken as it is.
    auto withBeat = ardourReport (200000, 150.0, true);
    withBeat->setPpqPosition (7.25);
    p = t.follow (withBeat, n, rate);
    EXPECT_EQ (*p->getPpqPosition(), 7.25);
    p = t.follow ({}, n, rate);
    EXPECT_NEAR (*p->getPpqPosition(), 7.25 + beatsAt (n, 150.0), 1e-12);

    // After a reset nothing is known.
    t.reset();
    EXPECT_FALSE (t.follow ({}, n, rate).hasValue());
}

// The processor built as the LV2 wrapper builds it, fed what the wrapper
// reports for Ardour (a position without the musical one, once), renders
// exactly what it renders with the full position reported every block, and
// without allocating or locking on the audio thread.
TEST (Lv2Transport, TheLv2ProcessorFollowsTheHostAsTheOtherFormatsDo)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    SorvelAudioProcessor lv2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    SorvelAudioProcessor reference;
    ASSERT_EQ (lv2.wrapperType, juce::AudioProcessor::wrapperType_LV2);

    const int n = 1024;
    const juce::int64 start = 14400; // 0.3 s
    lv2.prepareToPlay (rate, n);
    reference.prepareToPlay (rate, n);

    FakePlayHead lv2Head, referenceHead;
    lv2.setPlayHead (&lv2Head);
    reference.setPlayHead (&referenceHead);

    juce::MidiBuffer midi;
    float largest = 0.0f;
    realtime::resetCounts();

    for (int block = 0; block < 200; ++block)
    {
        const juce::int64 frame = start + (juce::int64) block * n;

        if (block == 0 || block == 117)
        {
            lv2Head.hasPosition = true;
            lv2Head.info = *ardourReport (frame, 120.0, true);
        }
        else
        {
            lv2Head.hasPosition = false;
        }

        referenceHead.set (true, beatsAt (frame, 120.0), 120.0);

        juce::AudioBuffer<float> a (2, n), b (2, n);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                a.setSample (c, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) (frame + i) / rate));
        b.makeCopyOf (a);

        {
            realtime::WatchThisThread watch;
            lv2.processBlock (a, midi);
        }
        reference.processBlock (b, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                largest = std::max (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    }

    EXPECT_LE (largest, 1e-6f);
    EXPECT_EQ (realtime::allocationsSeen(), 0);
    EXPECT_EQ (realtime::locksSeen(), 0);
}
