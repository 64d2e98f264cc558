// The audio trigger through the built module as a host drives it: the
// synthetic drum loop rendered by sorvel-render through a Pump preset,
// one-shot, triggered by its own kicks, with and without the look-ahead, set
// against the same render triggered by MIDI notes on the kicks' onsets; and
// the tool's refusal of bad trigger options.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "DrumLoop.h"
#include "RenderToolRun.h"
#include "TestPaths.h"
#include "ToolTestFolder.h"

namespace
{
constexpr double rate = 48000.0;

juce::File testFolder() { return sorvel::test::freshTestFolder ("render-tool-trigger"); }

juce::File writeLoop (const juce::File& folder)
{
    const auto loop = DrumLoop::make (rate);
    juce::AudioBuffer<float> audio (2, (int) loop.length());
    audio.copyFrom (0, 0, loop.left.data(), (int) loop.length());
    audio.copyFrom (1, 0, loop.right.data(), (int) loop.length());

    const auto file = folder.getChildFile ("loop.wav");
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    EXPECT_NE (writer, nullptr);
    stream.release();
    EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    return file;
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    juce::AudioBuffer<float> audio;

    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    }

    return audio;
}

// The gain the plug-in applied, sample by sample, on the left channel
// (NaN where the input is too quiet to tell).
std::vector<float> gainOf (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out)
{
    std::vector<float> gain ((size_t) in.getNumSamples(), std::nanf (""));

    for (int i = 0; i < in.getNumSamples() && i < out.getNumSamples(); ++i)
        if (std::abs (in.getSample (0, i)) > 0.002f)
            gain[(size_t) i] = out.getSample (0, i) / in.getSample (0, i);

    return gain;
}

// The Pump preset, one-shot, over the loop, with these further options.
juce::AudioBuffer<float> renderPump (const juce::File& folder, const juce::File& loop, const juce::String& name,
                                     juce::StringArray options, juce::String* printed = nullptr)
{
    const auto output = folder.getChildFile (name + ".wav");
    juce::StringArray args { loop.getFullPathName(), output.getFullPathName(), "--preset", "Pump 1/4",
                             "--set", "loop=off", "-q" };
    args.addArray (options);
    const auto result = sorvel::test::runRenderTool (args);
    EXPECT_EQ (result.exitCode, 0) << result.output;

    if (printed != nullptr)
        *printed = result.output;

    return readWav (output);
}

juce::String kickTimes()
{
    juce::StringArray seconds;

    for (const auto onset : DrumLoop::make (rate).kicks)
        seconds.add (juce::String ((double) onset / rate, 6));

    return seconds.joinIntoString (",");
}

// The largest difference of two gain curves where both are known, and
// where it is; from 50 ms on: a kick on the file's first sample meets the
// instance's own start, which the notes' render takes without a change
// ramp, and a restart one sample later with one.
struct Difference
{
    float largest = 0.0f;
    size_t at = 0;
};

Difference largestGainDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    Difference d;

    for (size_t i = (size_t) (0.05 * rate); i < a.size() && i < b.size(); ++i)
        if (std::isfinite (a[i]) && std::isfinite (b[i]) && std::abs (a[i] - b[i]) > d.largest)
            d = { std::abs (a[i] - b[i]), i };

    return d;
}
} // namespace

TEST (RenderToolTrigger, APumpTriggeredByTheLoopDucksAtEachKickAsMidiNotesOnTheKicksWould)
{
    const auto folder = testFolder();
    const auto loopFile = writeLoop (folder);
    const auto loop = DrumLoop::make (rate);
    const auto in = readWav (loopFile);

    const auto byNotes = gainOf (in, renderPump (folder, loopFile, "notes", { "--notes", kickTimes() }));
    const auto byAudio = gainOf (in, renderPump (folder, loopFile, "audio", { "--trigger", "audio" }));
    const auto untriggered = gainOf (in, renderPump (folder, loopFile, "none", {}));

    // Each kick ducks the loop 10 to 25 ms after its onset (the Pump's floor);
    // without a trigger only the instance's start does.
    for (size_t k = 0; k < loop.kicks.size(); ++k)
    {
        SCOPED_TRACE ((int) k);
        for (auto t = loop.kicks[k] + 480; t < loop.kicks[k] + 1200; t += 60)
        {
            if (std::isfinite (byAudio[(size_t) t]))
            {
                EXPECT_LT (std::abs (byAudio[(size_t) t]), 0.05f) << t;
            }
            if (k > 0 && std::isfinite (untriggered[(size_t) t]))
            {
                EXPECT_GT (untriggered[(size_t) t], 0.95f) << t;
            }
        }
    }

    // And nowhere else: the audio trigger's render is the notes' render but
    // for the few samples its restarts lie after the onsets.
    const auto difference = largestGainDifference (byAudio, byNotes);
    EXPECT_LT (difference.largest, 0.05f) << "at sample " << difference.at;
    std::cout << "[ figure   ] gain against notes on the kicks, without look-ahead: at most " << difference.largest << "\n";
}

TEST (RenderToolTrigger, WithTheLookAheadTheLatencyIsReportedAndTheAlignedOutputRestartsOnTheOnsets)
{
    const auto folder = testFolder();
    const auto loopFile = writeLoop (folder);
    const auto in = readWav (loopFile);

    const auto listed = sorvel::test::runRenderTool ({ "--list-params", "--trigger", "audio", "--lookahead", "on" });
    EXPECT_EQ (listed.exitCode, 0) << listed.output;
    EXPECT_TRUE (listed.output.contains ("latency: 240 samples at 48000 Hz")) << listed.output;

    const auto plain = sorvel::test::runRenderTool ({ "--list-params", "--trigger", "audio" });
    EXPECT_FALSE (plain.output.contains ("latency")) << plain.output;

    const auto out = renderPump (folder, loopFile, "ahead", { "--trigger", "audio", "--lookahead", "on" });
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());

    const auto byNotes = gainOf (in, renderPump (folder, loopFile, "notes", { "--notes", kickTimes() }));
    const auto ahead = gainOf (in, out);

    // The output lines up with the input (the first 240 samples dropped) and
    // each restart is on its kick's onset, so it matches the notes' render
    // closely; 240 samples off, it would not.
    const auto difference = largestGainDifference (ahead, byNotes);
    EXPECT_LT (difference.largest, 0.05f) << "at sample " << difference.at;
    std::cout << "[ figure   ] gain against notes on the kicks, with look-ahead: at most " << difference.largest << "\n";

    auto late = ahead;
    late.insert (late.begin(), 240, std::nanf (""));
    EXPECT_GT (largestGainDifference (late, byNotes).largest, 0.3f);
}

TEST (RenderToolTrigger, BadTriggerOptionsAreRefusedWithAClearMessage)
{
    const struct
    {
        juce::StringArray args;
        const char* message;
        int exitCode;
    } cases[] = {
        { { "--trigger", "drums" }, "--trigger needs midi, audio or both, not 'drums'", 2 },
        { { "--trigger" }, "--trigger needs a value", 2 },
        { { "--threshold", "-70" }, "--threshold needs a level in dBFS from -60 to 0, not -70", 2 },
        { { "--threshold", "loud" }, "--threshold needs a number, not 'loud'", 2 },
        { { "--threshold", "nan" }, "--threshold needs a number, not 'nan'", 2 },
        { { "--hold-off", "5" }, "--hold-off needs a time in milliseconds from 10 to 1000, not 5", 2 },
        { { "--lookahead", "yes" }, "--lookahead needs on or off, not 'yes'", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" ").toStdString());
        auto args = c.args;
        args.add ("--list-params");
        const auto result = sorvel::test::runRenderTool (args);
        EXPECT_EQ (result.exitCode, c.exitCode);
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
    }
}
