// The track's audio under the envelope in the built Sorvel.vst3's own window:
// the demo loop (a kick on every quarter note over a sustained chord) played
// through the module with the host's transport running, the window read back
// from the X display.
#include <gtest/gtest.h>

#include "TestPaths.h"

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "DemoLoop.h"
#include "HostWindow.h"
#include "MessagePump.h"
#include "RunningTransport.h"
#include "X11Screen.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;

bool setParameter (juce::AudioPluginInstance& plugin, const char* id, const juce::String& text)
{
    const juce::String number (juce::VST3ClientExtensions::convertJuceParameterId (id, true));

    for (int i = 0; i < plugin.getParameters().size(); ++i)
        if (auto* parameter = plugin.getHostedParameter (i); parameter != nullptr && parameter->getParameterID() == number)
        {
            parameter->setValueNotifyingHost (parameter->getValueForText (text));
            return true;
        }

    return false;
}

// How much brighter a column of the plot area became (red + green + blue,
// summed over its rows).
int brightening (const juce::Image& after, const juce::Image& before, int x)
{
    int sum = 0;
    // The plot area at the default size: 884 x 412 px from (20, 126).
    for (int y = 126; y < 126 + 412; ++y)
    {
        const auto a = after.getPixelAt (x, y), b = before.getPixelAt (x, y);
        sum += (a.getRed() + a.getGreen() + a.getBlue()) - (b.getRed() + b.getGreen() + b.getBlue());
    }
    return sum;
}
} // namespace

// One bar per cycle, so the four kicks lie at 0, 1/4, 1/2 and 3/4 of the
// plot; the Volume lane is off, so the output is the input and only the
// level decides how much shows. Just after each kick the column is brighter
// than 0.42 s later, where only the chord sounds.
TEST (AudioTraceHost, KickColumnsOfTheDemoLoopAreBrighterThanThoseBetween)
{
    ignoreXErrors();
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, sorvel::test::vst3Bundle());
    ASSERT_FALSE (types.isEmpty());

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (setParameter (*plugin, "division", "1 bar"));
    ASSERT_TRUE (setParameter (*plugin, "volOn", "Off"));
    plugin->prepareToPlay (sampleRate, blockSize);

    auto window = std::make_unique<HostWindow> (plugin->createEditorIfNeeded(), juce::Point<int> (20, 20));
    pump (500);
    const auto before = window->grab();
    ASSERT_TRUE (before.isValid());

    // Two passes of the one-bar loop.
    const auto loop = DemoLoop::synthesise (sampleRate, bpm, 1);
    RunningTransport transport { sampleRate, bpm };
    plugin->setPlayHead (&transport);
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    while (transport.samples < 2 * loop.getNumSamples())
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                audio.setSample (c, i, loop.getSample (c, (int) ((transport.samples + i) % loop.getNumSamples())));

        plugin->processBlock (audio, midi);
        transport.samples += blockSize;
    }

    // The trace is drawn on the editor's next frames: wait until every kick
    // shows, or long enough that it will not.
    const auto column = [] (double phase) { return 20 + (int) (884.0 * phase); };
    const auto kicksShow = [&] (const juce::Image& image) {
        for (int kick = 0; kick < 4; ++kick)
        {
            const auto between = brightening (image, before, column (kick * 0.25 + 0.21));
            if (between <= 0 || brightening (image, before, column (kick * 0.25 + 0.01)) <= between * 5 / 4)
                return false;
        }
        return true;
    };
    juce::Image after;
    pumpUntil ([&] { return kicksShow (after = window->grab()); });

    const auto picture = juce::File (sorvel::test::outputFolder()).getChildFile ("audio-trace-demo-loop.png");
    picture.getParentDirectory().createDirectory();
    picture.deleteFile();
    juce::FileOutputStream stream (picture);
    juce::PNGImageFormat().writeImageToStream (after, stream);

    for (int kick = 0; kick < 4; ++kick)
    {
        SCOPED_TRACE (kick);
        const auto atKick = brightening (after, before, column (kick * 0.25 + 0.01));
        const auto between = brightening (after, before, column (kick * 0.25 + 0.21));
        EXPECT_GT (between, 0) << "the chord shows too";
        EXPECT_GT (atKick, between * 5 / 4);
    }

    window.reset();
    deliverPendingMessages();
    plugin->setPlayHead (nullptr);
    plugin->releaseResources();
    plugin.reset();
    pump (100);
}
