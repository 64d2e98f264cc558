// A host may send a non-finite parameter value (a damaged automation lane, a
// value typed as "nan"). The framework's parameter stores it as it is, so the
// audio thread finds it among the raw values it reads; the sound must never
// turn non-finite. (The raw value is set directly: on its way through the
// framework's range the value trips a framework assertion that the test
// suite counts as a failure.)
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

            auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
            ASSERT_NE (parameter, nullptr);

            // Switch every lane and filter on, so that the parameter is heard.
            for (const char* id : { "volOn", "lpOn", "hpOn" })
                if (auto* p = processor.valueTreeState.getParameter (id); p != nullptr && p != parameter)
                    p->setValueNotifyingHost (1.0f);

            processor.valueTreeState.getRawParameterValue (parameter->paramID)->store (bad);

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
