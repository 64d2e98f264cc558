// A host may send a non-finite parameter value (a damaged automation lane, a
// value typed as "nan"): the parameter keeps what it was sent, as the
// framework's parameters do, but the sound never turns non-finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SorvelAudioProcessor.h"

TEST (NonFiniteParameters, NeverReachTheSound)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() })
    {
        for (int index = 0; index < 15; ++index)
        {
            SorvelAudioProcessor processor;
            processor.setPlayConfigDetails (2, 2, 48000.0, 256);
            processor.prepareToPlay (48000.0, 256);

            auto* parameter = processor.getParameters()[index];
            parameter->setValueNotifyingHost (bad);

            // Switch every lane and filter on, so that the parameter is heard.
            for (const char* id : { "volOn", "lpOn", "hpOn" })
                if (auto* p = processor.valueTreeState.getParameter (id); p != nullptr && p != parameter)
                    p->setValueNotifyingHost (1.0f);

            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            bool finite = true;

            for (int block = 0; block < 40 && finite; ++block)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (c, i, 0.5f * (float) std::sin (0.05 * (block * 256 + i)));

                processor.processBlock (buffer, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        finite = finite && std::isfinite (buffer.getSample (c, i));
            }

            EXPECT_TRUE (finite) << parameter->getName (40) << " = " << bad;
        }
    }
}
