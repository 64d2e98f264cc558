// processBlock never allocates: every heap allocation made on the thread
// that is being watched is counted, across thousands of blocks with every
// feature in play.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FakePlayHead.h"
#include "ShapePresets.h"
#include "SorvelAudioProcessor.h"

namespace
{
thread_local bool watching = false;
std::atomic<long> allocationsSeen { 0 };

void* countedAllocation (std::size_t size)
{
    if (watching)
        allocationsSeen.fetch_add (1);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

struct WatchThisThread
{
    WatchThisThread() { watching = true; }
    ~WatchThisThread() { watching = false; }
};
} // namespace

void* operator new (std::size_t size) { return countedAllocation (size); }
void* operator new[] (std::size_t size) { return countedAllocation (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

TEST (RealTimeSafety, ProcessBlockNeverAllocates)
{
    SorvelAudioProcessor p;
    FakePlayHead head;
    p.setPlayHead (&head);
    p.setShape (0, makePresetShape (3));
    p.setShape (1, makePresetShape (6));
    p.setShape (2, makePresetShape (9));

    auto set = [&p] (const char* id, float plain) {
        auto* parameter = p.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    };
    set ("lpOn", 1.0f);
    set ("hpOn", 1.0f);

    constexpr int blockSize = 480;
    p.prepareToPlay (44100.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    juce::Random random (42);
    double ppq = 0.0;

    // Sanity check that the counter sees allocations at all.
    {
        WatchThisThread watch;
        auto* probe = new int (3);
        delete probe;
    }
    ASSERT_EQ (allocationsSeen.exchange (0), 1);

    for (int block = 0; block < 4000; ++block)
    {
        // Message-thread work between blocks: automation, tempo, notes.
        if (block % 50 == 0)
            set ("retrigger", (block / 50) % 2 ? 1.0f : 0.0f);
        if (block % 70 == 0)
            set ("division", float ((block / 70) % 8));
        if (block % 90 == 0)
            set ("modifier", float ((block / 90) % 3));
        if (block % 30 == 0)
            set ("mix", random.nextFloat() * 100.0f);
        if (block % 110 == 0)
            set ("loop", (block / 110) % 2 ? 0.0f : 1.0f);
        if (block % 130 == 0)
            set ("lpSlope", float ((block / 130) % 2));

        const double bpm = 90.0 + 60.0 * std::sin (block * 0.01);
        head.set (block % 400 < 350, ppq, bpm);
        ppq += blockSize * bpm / (44100.0 * 60.0);
        if (block % 500 == 499)
            ppq = 0.0; // the host loops back

        midi.clear();
        if (block % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), random.nextInt (blockSize));
        if (block % 11 == 0)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), random.nextInt (blockSize));

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);

        WatchThisThread watch;
        p.processBlock (buffer, midi);
    }

    EXPECT_EQ (allocationsSeen.load(), 0);
}
