// The Standalone application's transport: the song position it reports to
// the plug-in as it plays, its tempo, and Stop back to the start.
#include <gtest/gtest.h>

#include <cmath>

#include "SorvelAudioProcessor.h"
#include "StandaloneTransport.h"

namespace
{
TEST (StandaloneTransport, PlaysASongOfFourBeatBarsAtItsTempo)
{
    StandaloneTransport transport;
    EXPECT_FALSE (transport.getPosition().hasValue()); // stopped: no transport, as without a host

    transport.advance (48000, 48000.0);
    EXPECT_EQ (transport.getQuarterNotes(), 0.0); // only while playing

    transport.play();
    auto position = transport.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_EQ (*position->getBpm(), 120.0);
    EXPECT_EQ (*position->getPpqPosition(), 0.0);
    EXPECT_EQ (position->getTimeSignature()->numerator, 4);

    // One second at 120 bpm is two quarter notes; at 90 bpm, one and a half more.
    transport.advance (48000, 48000.0);
    EXPECT_DOUBLE_EQ (transport.getQuarterNotes(), 2.0);
    transport.setTempo (90.0);
    transport.advance (44100, 44100.0);
    EXPECT_DOUBLE_EQ (transport.getQuarterNotes(), 3.5);
    transport.advance (44100 * 2, 44100.0);
    position = transport.getPosition();
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 6.5);
    EXPECT_DOUBLE_EQ (*position->getPpqPositionOfLastBarStart(), 4.0);
    EXPECT_EQ (StandaloneTransport::describePosition (transport.getQuarterNotes()), "bar 2, beat 3");

    transport.stop();
    EXPECT_EQ (transport.getQuarterNotes(), 0.0);
    EXPECT_FALSE (transport.getPosition().hasValue());
}

TEST (StandaloneTransport, TempoStaysInItsRangeAndPositionsReadAsBarsAndBeats)
{
    StandaloneTransport transport;

    for (auto [typed, kept] : { std::pair { 5.0, 20.0 }, { 1000.0, 300.0 }, { 97.5, 97.5 } })
    {
        transport.setTempo (typed);
        EXPECT_EQ (transport.getTempo(), kept) << typed;
    }

    transport.setTempo (std::nan (""));
    EXPECT_EQ (transport.getTempo(), 97.5);

    for (auto [quarterNotes, text] : { std::pair { 0.0, "bar 1, beat 1" }, { 0.99, "bar 1, beat 1" }, { 3.0, "bar 1, beat 4" },
                                       { 4.0, "bar 2, beat 1" }, { 17.5, "bar 5, beat 2" }, { -1.0, "bar 1, beat 1" } })
        EXPECT_EQ (StandaloneTransport::describePosition (quarterNotes), text) << quarterNotes;
}

TEST (StandaloneTransport, TheEnvelopesFollowItsBarsAsInAHost)
{
    // The plug-in locks its cycle to the reported song position: at the
    // same position it plays the same part of a one-bar cycle.
    SorvelAudioProcessor processor;
    StandaloneTransport transport;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (48000.0, 512);
    processor.valueTreeState.getParameter ("division")->setValueNotifyingHost (
        processor.valueTreeState.getParameter ("division")->convertTo0to1 (5.0f)); // 1 bar

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    transport.play();

    const auto playBlocks = [&] (int blocks) {
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            transport.advance (512, 48000.0);
        }
    };

    // The published cycle position is where the song is in its bar.
    const auto barPhase = [&] { return std::fmod (transport.getQuarterNotes(), 4.0) / 4.0; };
    playBlocks (50);
    EXPECT_NEAR (processor.engine.lanes[0].getDisplayPhase(), barPhase(), 1.0e-3);

    transport.setTempo (75.0);
    playBlocks (200);
    EXPECT_NEAR (transport.getQuarterNotes(), 50 * 512 / 48000.0 * 2.0 + 200 * 512 / 48000.0 * 1.25, 1.0e-9);
    EXPECT_NEAR (processor.engine.lanes[0].getDisplayPhase(), barPhase(), 1.0e-3);
    processor.setPlayHead (nullptr);
}
} // namespace
