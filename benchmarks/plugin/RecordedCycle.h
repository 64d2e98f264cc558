#pragma once

#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

#include "FakePlayHead.h"
#include "SorvelAudioProcessor.h"

// Half a second of noise at 120 bpm whose level falls and rises, played
// through the processor with the host running: a whole cycle of the audio
// view holds audio.
inline void recordACycle (SorvelAudioProcessor& processor)
{
    FakePlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    juce::Random random (3);

    for (int start = 0; start < 24000; start += 480)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 480; ++i)
                buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * std::abs (std::cos ((float) (start + i) * 0.0003f)));

        head.set (true, start / 24000.0, 120.0);
        processor.processBlock (buffer, midi);
    }

    processor.setPlayHead (nullptr);
}
