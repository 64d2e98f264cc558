// sorvel-render, the offline host, run as a user runs it: against Sorvel
// (compared sample for sample with the module driven in-process), against
// third-party VST3 effects, and in every way it has to refuse.
#include <gtest/gtest.h>

#include "RenderToolRun.h"
#include "TestPaths.h"
#include "ToolMessageCheck.h"
#include "ToolTestFolder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
const juce::File tool { sorvel::test::renderTool() };
const juce::File sorvelBundle { sorvel::test::vst3Bundle() };
const juce::File thirdPartyFolder { sorvel::test::thirdPartyVst3Folder() };

using sorvel::test::ToolResult;

ToolResult runTool (const juce::StringArray& args)
{
    return sorvel::test::runRenderTool (args);
}

// A fresh, empty folder per test.
juce::File testFolder()
{
    return sorvel::test::freshTestFolder ("render-tool");
}

struct Wav
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    ASSERT_TRUE (stream->openedOk());

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

Wav readWav (const juce::File& file)
{
    Wav wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr)
        return wav;

    wav.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&wav.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    wav.sampleRate = reader->sampleRate;
    wav.bits = (int) reader->bitsPerSample;
    wav.isFloat = reader->usesFloatingPointData;
    return wav;
}

// Noise and a chord, so that filters and gain both show.
juce::AudioBuffer<float> testSignal (int channels, int numSamples, double sampleRate, int seed)
{
    juce::AudioBuffer<float> audio (channels, numSamples);
    juce::Random random (seed);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = i / sampleRate;
            const auto tone = 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                            + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * (1760.0 + 100.0 * c) * t);
            audio.setSample (c, i, (float) (tone + 0.15 * (random.nextFloat() * 2.0f - 1.0f)));
        }

    return audio;
}

juce::AudioBuffer<float> sine (int channels, int numSamples, double sampleRate, double hz, float amplitude)
{
    juce::AudioBuffer<float> audio (channels, numSamples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));

    return audio;
}

float rms (const juce::AudioBuffer<float>& audio, int start, int numSamples)
{
    double sum = 0.0;

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = start; i < start + numSamples; ++i)
            sum += juce::square ((double) audio.getSample (c, i));

    return (float) std::sqrt (sum / (numSamples * audio.getNumChannels()));
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}

juce::StringArray folderListing (const juce::File& folder)
{
    juce::StringArray names;

    // Hidden files too: that is where partial outputs would be.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName() + ":" + juce::String (entry.getFile().getSize()));

    names.sort (false);
    return names;
}

//==============================================================================
// The reference: the same module driven in-process, as the tool should.

struct Transport
{
    double bpm = 120.0;
    double startPpq = 0.0;
    bool playing = true;
};

class ReferencePlayHead : public juce::AudioPlayHead
{
public:
    ReferencePlayHead (Transport t, double rate) : transport (t), sampleRate (rate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        const auto elapsed = transport.playing ? blockStart : juce::int64 { 0 };
        PositionInfo info;
        info.setBpm (transport.bpm);
        info.setPpqPosition (transport.startPpq + (double) elapsed * transport.bpm / (60.0 * sampleRate));
        info.setTimeInSamples (elapsed);
        info.setIsPlaying (transport.playing);
        return info;
    }

    juce::int64 blockStart = 0;

private:
    Transport transport;
    double sampleRate;
};

struct Setting
{
    const char* id;
    const char* text;
};

juce::HostedAudioProcessorParameter* findByTextId (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto number = juce::String (juce::VST3ClientExtensions::convertJuceParameterId (id, true));

    for (int i = 0; i < plugin.getParameters().size(); ++i)
        if (auto* parameter = plugin.getHostedParameter (i); parameter != nullptr && parameter->getParameterID() == number)
            return parameter;

    return nullptr;
}

std::unique_ptr<juce::AudioPluginInstance> loadModule (const juce::File& bundle, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
}

juce::AudioBuffer<float> renderInProcess (const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                                          Transport transport, const std::vector<Setting>& settings,
                                          const std::vector<juce::int64>& noteOns)
{
    auto plugin = loadModule (sorvelBundle, sampleRate, blockSize);

    if (plugin == nullptr)
        return {};

    const auto channels = input.getNumChannels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    auto layout = plugin->getBusesLayout();
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    EXPECT_TRUE (plugin->setBusesLayout (layout));

    plugin->setNonRealtime (true);
    plugin->prepareToPlay (sampleRate, blockSize);

    for (const auto& setting : settings)
    {
        auto* parameter = findByTextId (*plugin, setting.id);
        EXPECT_NE (parameter, nullptr) << setting.id;

        if (parameter != nullptr)
            parameter->setValueNotifyingHost (parameter->getValueForText (setting.text));
    }

    ReferencePlayHead playHead (transport, sampleRate);
    plugin->setPlayHead (&playHead);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, input.getNumSamples() - start);
        midi.clear();

        for (auto note : noteOns)
            if (note >= start && note < start + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), (int) (note - start));

        playHead.blockStart = start;
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, start, n);
        plugin->processBlock (block, midi);
    }

    plugin->setPlayHead (nullptr);
    plugin->releaseResources();
    return output;
}

juce::int64 samplesAt (double seconds, double sampleRate)
{
    return std::llround (seconds * sampleRate);
}

// `track` written to `file` as a standard MIDI file of 960 ticks to the
// quarter note.
bool writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& track)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (960);
    midi.addTrack (track);
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midi.writeTo (stream);
}

juce::StringArray settingArgs (const std::vector<Setting>& settings)
{
    juce::StringArray args;

    for (const auto& setting : settings)
        args.addArray ({ "--set", juce::String (setting.id) + "=" + setting.text });

    return args;
}
} // namespace

//==============================================================================
// Rendering Sorvel: the file equals what the module gives in-process.

struct EquivalenceCase
{
    const char* name;
    int channels;
    double sampleRate;
    int bits;
    int blockSize;
    Transport transport;
    std::vector<Setting> settings;
    const char* notes;                // --notes, or nullptr
    std::vector<double> noteSeconds;  // the same times in seconds
    bool notesFromMidiFile;           // give noteSeconds as a standard MIDI file instead
};

void PrintTo (const EquivalenceCase& c, std::ostream* os) { *os << c.name; }

class RenderMatchesInProcess : public ::testing::TestWithParam<EquivalenceCase>
{
};

TEST_P (RenderMatchesInProcess, SampleForSample)
{
    const auto& c = GetParam();
    const auto folder = testFolder();
    const auto inputFile = folder.getChildFile ("in.wav");
    const auto outputFile = folder.getChildFile ("out.wav");

    writeWav (inputFile, testSignal (c.channels, (int) (2.5 * c.sampleRate), c.sampleRate, 7), c.sampleRate, c.bits);
    const auto input = readWav (inputFile); // quantised as the tool reads it

    juce::StringArray args { inputFile.getFullPathName(), outputFile.getFullPathName(),
                             "--bpm", juce::String (c.transport.bpm), "--start", juce::String (c.transport.startPpq) };

    if (c.blockSize != 512)
        args.addArray ({ "--block", juce::String (c.blockSize) });

    if (! c.transport.playing)
        args.add ("--stopped");

    if (c.notes != nullptr)
        args.addArray ({ "--notes", c.notes });

    std::vector<juce::int64> noteOns;

    for (auto seconds : c.noteSeconds)
        noteOns.push_back (samplesAt (seconds, c.sampleRate));

    if (c.notesFromMidiFile)
    {
        // Placed by beat at the render tempo, whatever tempo the file states.
        juce::MidiMessageSequence track;
        track.addEvent (juce::MidiMessage::tempoMetaEvent (400000), 0.0);

        for (auto seconds : c.noteSeconds)
        {
            const auto tick = seconds * c.transport.bpm / 60.0 * 960.0;
            track.addEvent (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90), tick);
            track.addEvent (juce::MidiMessage::noteOff (2, 64), tick + 240.0);
        }

        const auto midiFile = folder.getChildFile ("notes.mid");
        ASSERT_TRUE (writeMidiFile (midiFile, track));
        args.addArray ({ "--midi", midiFile.getFullPathName() });
    }

    args.addArray (settingArgs (c.settings));

    const auto result = runTool (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    if (c.notesFromMidiFile)
        EXPECT_TRUE (result.output.contains ("the MIDI file is at 150.00 bpm; its notes are placed by beat at 140.00 bpm"))
            << result.output;
    else
        EXPECT_EQ (result.output.trim(), juce::String()) << "a successful render off a terminal prints nothing";

    const auto rendered = readWav (outputFile);
    ASSERT_EQ (rendered.audio.getNumChannels(), c.channels);
    ASSERT_EQ (rendered.audio.getNumSamples(), input.audio.getNumSamples());
    EXPECT_EQ (rendered.sampleRate, c.sampleRate);
    EXPECT_EQ (rendered.bits, c.bits);
    EXPECT_EQ (rendered.isFloat, input.isFloat);

    const auto expected = renderInProcess (input.audio, c.sampleRate, c.blockSize, c.transport, c.settings, noteOns);
    ASSERT_EQ (expected.getNumSamples(), input.audio.getNumSamples());

    // Float files carry the samples exactly; integer files to the nearest step.
    const auto tolerance = input.isFloat ? 0.0f : 1.01f / (float) (1 << (c.bits - 1));
    EXPECT_LE (largestDifference (rendered.audio, expected), tolerance);

    // And the plug-in did something.
    EXPECT_GT (largestDifference (rendered.audio, input.audio), 0.1f);
}

INSTANTIATE_TEST_SUITE_P (
    SorvelRenders, RenderMatchesInProcess,
    ::testing::Values (
        EquivalenceCase { "LoopSyncedFromAnOddStartWithBothFilters", 2, 48000.0, 32, 256, { 100.0, 2.5, true },
                          { { "division", "1/8" }, { "lpOn", "on" }, { "lpFreq", "2k" }, { "hpOn", "on" }, { "smooth", "0" } },
                          nullptr, {}, false },
        EquivalenceCase { "OneShotNotesWhileStopped", 2, 44100.0, 24, 512, { 120.0, 0.0, false },
                          { { "loop", "off" }, { "division", "1/16" }, { "modifier", "Dotted" }, { "mix", "60" } },
                          "0.25, 1b, 1.7s", { 0.25, 0.5, 1.7 }, false },
        EquivalenceCase { "MonoMidiFileAtAnOddBlockSize", 1, 96000.0, 16, 100, { 140.0, 0.0, true },
                          { { "loop", "off" }, { "hpOn", "on" }, { "hpSlope", "12 dB" }, { "hpRes", "4" } },
                          nullptr, { 0.3, 0.9, 1.55 }, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// Many note-ons at one position: each retrigger still lands at its sample,
// including those in the same block after the crowd, and the render takes
// no longer than a plain one.
TEST (RenderToolMidi, NotesCrowdedAtOnePositionEachPlayAtTheirSample)
{
    const auto folder = testFolder();
    const auto inputFile = folder.getChildFile ("in.wav");
    const auto outputFile = folder.getChildFile ("out.wav");
    constexpr double rate = 48000.0; // at 120 bpm and 960 ticks a quarter note: 25 samples a tick
    writeWav (inputFile, testSignal (2, (int) rate * 2, rate, 3), rate, 32);
    const auto input = readWav (inputFile);

    juce::MidiMessageSequence track;
    std::vector<juce::int64> noteOns;

    for (int i = 0; i < 50000; ++i)
        track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0.0);
    noteOns.push_back (0);

    // In the first block, after the crowd.
    track.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), 12.0);
    noteOns.push_back (300);

    // 20 to a sample, 400 in less than a block's length.
    for (int tick = 1600; tick < 1620; ++tick)
    {
        for (int note = 40; note < 60; ++note)
            track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), (double) tick);
        noteOns.push_back (tick * 25);
    }

    track.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 2500.0);
    noteOns.push_back (2500 * 25);

    const auto midiFile = folder.getChildFile ("crowd.mid");
    ASSERT_TRUE (writeMidiFile (midiFile, track));

    const auto result = runTool ({ "--set", "loop=off", "--midi", midiFile.getFullPathName(), inputFile.getFullPathName(),
                                   outputFile.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("1 sample holds more MIDI events than the 2048 a block can carry: "
                                         "49999 repeated events there were merged into their first"))
        << result.output;

    const auto rendered = readWav (outputFile);
    ASSERT_EQ (rendered.audio.getNumSamples(), input.audio.getNumSamples());

    const auto expected = renderInProcess (input.audio, rate, 512, { 120.0, 0.0, true }, { { "loop", "off" } }, noteOns);
    ASSERT_EQ (expected.getNumSamples(), input.audio.getNumSamples());

    // Blocks cut short where the notes crowd report positions summed
    // differently, to the last bit of a float.
    EXPECT_LE (largestDifference (rendered.audio, expected), 1.0e-5f);

    // Without the note after the crowd the output differs: it is heard.
    auto withoutIt = noteOns;
    withoutIt.erase (withoutIt.begin() + 1);
    const auto missingOne = renderInProcess (input.audio, rate, 512, { 120.0, 0.0, true }, { { "loop", "off" } }, withoutIt);
    EXPECT_GT (largestDifference (rendered.audio, missingOne), 0.05f);
}

// Unpacked, the release package holds bin/sorvel-render beside
// vst3/Sorvel.vst3; the tool run from there uses the package's plug-in, not
// one installed in the home.
TEST (RenderToolPackage, RunFromAnUnpackedPackageItUsesThePackagesPlugin)
{
    const auto folder = testFolder();
    const auto package = folder.getChildFile ("Sorvel-package");
    const auto packagedTool = package.getChildFile ("bin/sorvel-render");
    ASSERT_TRUE (packagedTool.getParentDirectory().createDirectory());
    ASSERT_TRUE (tool.copyFileTo (packagedTool));
    ASSERT_TRUE (packagedTool.setExecutePermission (true));
    ASSERT_TRUE (sorvelBundle.copyDirectoryTo (package.getChildFile ("vst3/Sorvel.vst3")));

    // A home whose installed plug-in would not load.
    const auto home = folder.getChildFile ("home");
    const auto installed = home.getChildFile (".vst3/Sorvel.vst3/Contents/x86_64-linux/Sorvel.so");
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    ASSERT_TRUE (installed.replaceWithText ("not a shared object"));

    const auto demo = folder.getChildFile ("demo");
    const auto result = sorvel::test::runProgram ({ "env", "HOME=" + home.getFullPathName(), packagedTool.getFullPathName(),
                                                    "--demo", demo.getFullPathName(), "--preset", "Init", "--bars", "1" });
    ASSERT_EQ (result.exitCode, 0) << result.describe() << "\n" << result.output;
    EXPECT_TRUE (result.output.contains ("rendered through " + package.getChildFile ("vst3/Sorvel.vst3").getFullPathName()))
        << result.output;

    // Found on PATH and run in another folder, as the README's examples run it, too.
    const auto workFolder = folder.getChildFile ("work");
    ASSERT_TRUE (workFolder.createDirectory());
    const auto onPath = sorvel::test::runProgram ({ "env", "HOME=" + home.getFullPathName(),
                                                    "PATH=" + packagedTool.getParentDirectory().getFullPathName() + ":/usr/bin:/bin",
                                                    "sh", "-c", "cd '" + workFolder.getFullPathName() + "' && sorvel-render --list-params" });
    EXPECT_EQ (onPath.exitCode, 0) << onPath.output;
    EXPECT_TRUE (onPath.output.startsWith ("Sorvel: 16 parameters")) << onPath.output;

    // Elsewhere, the copy looks for the installed one.
    const auto elsewhere = folder.getChildFile ("elsewhere/sorvel-render");
    ASSERT_TRUE (elsewhere.getParentDirectory().createDirectory());
    ASSERT_TRUE (tool.copyFileTo (elsewhere));
    ASSERT_TRUE (elsewhere.setExecutePermission (true));
    const auto alone = sorvel::test::runProgram ({ "env", "HOME=" + home.getFullPathName(), elsewhere.getFullPathName(), "--list-params" });
    EXPECT_EQ (alone.exitCode, 4) << alone.output;
    EXPECT_TRUE (alone.output.contains (home.getChildFile (".vst3/Sorvel.vst3").getFullPathName())) << alone.output;
}

TEST (RenderToolFormats, ThirtyTwoBitIntegerFilesStayIntegerFiles)
{
    // The framework writes 32-bit WAV files as float only; the tool has its
    // own writer so that integer input gives integer output.
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    const auto output = folder.getChildFile ("out.wav");
    constexpr int rate = 44100, length = rate;

    juce::MemoryOutputStream wav;
    wav.write ("RIFF", 4);
    wav.writeInt (36 + length * 4);
    wav.write ("WAVEfmt ", 8);
    wav.writeInt (16);
    wav.writeShort (1);
    wav.writeShort (1);
    wav.writeInt (rate);
    wav.writeInt (rate * 4);
    wav.writeShort (4);
    wav.writeShort (32);
    wav.write ("data", 4);
    wav.writeInt (length * 4);

    for (int i = 0; i < length; ++i)
        wav.writeInt ((int) (0.4 * 2147483647.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * i / rate)));

    ASSERT_TRUE (input.replaceWithData (wav.getData(), wav.getDataSize()));

    // With the Volume lane off nothing shapes the sine.
    const auto result = runTool ({ input.getFullPathName(), output.getFullPathName(), "--set", "volOn=off" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto in = readWav (input);
    const auto out = readWav (output);
    EXPECT_EQ (out.bits, 32);
    EXPECT_FALSE (out.isFloat);
    EXPECT_EQ (out.sampleRate, (double) rate);
    ASSERT_EQ (out.audio.getNumSamples(), length);

    juce::AudioBuffer<float> a (in.audio), b (out.audio);
    for (auto* buffer : { &a, &b })
        buffer->clear (0, rate / 20);
    EXPECT_LT (largestDifference (a, b), 1.0e-6f);
}

//==============================================================================
// Saved states: what one render saves, the next one loads.

namespace
{
std::vector<Setting> stateSettings()
{
    return { { "division", "1/2" }, { "lpOn", "on" }, { "lpFreq", "300 Hz" }, { "lpSlope", "12 dB" }, { "mix", "80" } };
}

// Replaces the Volume lane's shape inside a host state saved by the tool.
juce::MemoryBlock withVolumeShape (const juce::MemoryBlock& hostState, const juce::String& shapeText)
{
    auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
        return {};

    auto* component = host->getChildByName ("IComponent");
    juce::MemoryBlock processorState;
    processorState.fromBase64Encoding (component->getAllSubText());

    auto sorvel = juce::AudioProcessor::getXmlFromBinary (processorState.getData(), (int) processorState.getSize());

    if (sorvel == nullptr)
        return {};

    sorvel->setAttribute ("envVolume", shapeText);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*sorvel, edited);

    component->deleteAllTextElements();
    component->addTextElement (edited.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*host, result);
    return result;
}

// The 0.5 sine rendered at 120 bpm through a volume shape at the top for the
// first half of each quarter note and at the bottom for the second.
void expectOnlyTheFirstHalfOfEachBeat (const juce::AudioBuffer<float>& audio, double rate)
{
    const auto beat = (int) rate / 2; // 120 bpm
    const auto settle = (int) (0.06 * rate); // past the step's ramp and smoothing

    for (int start = 0; start + beat <= audio.getNumSamples(); start += beat)
    {
        SCOPED_TRACE (start);
        EXPECT_NEAR (rms (audio, start + settle, beat / 2 - 2 * settle), 0.5f / std::sqrt (2.0f), 0.01f);
        EXPECT_LT (rms (audio, start + beat / 2 + settle, beat / 2 - 2 * settle), 1.0e-3f);
    }
}
} // namespace

class StateRoundTrip : public ::testing::TestWithParam<const char*>
{
};

TEST_P (StateRoundTrip, ASavedStateRendersLikeTheSettingsItCameFrom)
{
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    const auto state = folder.getChildFile (juce::String ("saved") + GetParam());
    writeWav (input, testSignal (2, 48000 * 2, 48000.0, 3), 48000.0, 32);

    auto args = settingArgs (stateSettings());
    args.addArray ({ input.getFullPathName(), folder.getChildFile ("first.wav").getFullPathName(), "--save-state",
                     state.getFullPathName() });
    auto result = runTool (args);
    ASSERT_EQ (result.exitCode, 0) << result.output;
    ASSERT_TRUE (state.existsAsFile());

    result = runTool ({ input.getFullPathName(), folder.getChildFile ("second.wav").getFullPathName(), "--state",
                        state.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    result = runTool ({ input.getFullPathName(), folder.getChildFile ("plain.wav").getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto first = readWav (folder.getChildFile ("first.wav"));
    const auto second = readWav (folder.getChildFile ("second.wav"));
    const auto plain = readWav (folder.getChildFile ("plain.wav"));
    ASSERT_EQ (second.audio.getNumSamples(), first.audio.getNumSamples());
    EXPECT_EQ (largestDifference (first.audio, second.audio), 0.0f);
    EXPECT_GT (largestDifference (first.audio, plain.audio), 0.05f) << "the state must carry the settings";
}

INSTANTIATE_TEST_SUITE_P (HostStateAndPreset, StateRoundTrip, ::testing::Values (".state", ".vstpreset"),
                          [] (const auto& info) { return std::string (info.param).substr (1); });

TEST (RenderToolState, TheShapesOfALoadedStateArePlayed)
{
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    const auto saved = folder.getChildFile ("saved.state");
    const auto edited = folder.getChildFile ("edited.state");
    constexpr double rate = 48000.0;
    writeWav (input, sine (1, (int) rate * 2, rate, 440.0, 0.5f), rate, 32);

    auto result = runTool ({ input.getFullPathName(), folder.getChildFile ("a.wav").getFullPathName(), "--save-state",
                             saved.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::MemoryBlock hostState;
    ASSERT_TRUE (saved.loadFileAsData (hostState));

    // Top for the first half of each quarter note, silent for the second.
    const auto halfOnHalfOff = withVolumeShape (hostState, "0,1000000,0;500000,1000000,0;500000,0,0;1000000,0,0");
    ASSERT_FALSE (halfOnHalfOff.isEmpty());
    ASSERT_TRUE (edited.replaceWithData (halfOnHalfOff.getData(), halfOnHalfOff.getSize()));

    result = runTool ({ input.getFullPathName(), folder.getChildFile ("b.wav").getFullPathName(), "--state",
                        edited.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto out = readWav (folder.getChildFile ("b.wav"));
    expectOnlyTheFirstHalfOfEachBeat (out.audio, rate);
}

TEST (RenderToolState, TheShapeOptionDrawsALaneWithItsKinds)
{
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    const auto saved = folder.getChildFile ("saved.state");
    constexpr double rate = 48000.0;
    writeWav (input, sine (1, (int) rate * 2, rate, 440.0, 0.5f), rate, 32);

    // A hold at the top for the first half of each quarter note, then the
    // bottom: as a plain curve the first segment would be a ramp down. A
    // later --shape for a lane takes the place of an earlier one.
    const auto result = runTool ({ "--shape", "volume=0,0,0;1000000,0,0", "--shape", "volume=0,1000000,0,1;500000,0,0;1000000,0,0",
                                   "--shape", "lowpass=0,0,0,3;1000000,1000000,0", input.getFullPathName(),
                                   folder.getChildFile ("held.wav").getFullPathName(), "--save-state", saved.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto out = readWav (folder.getChildFile ("held.wav"));
    expectOnlyTheFirstHalfOfEachBeat (out.audio, rate);

    // The saved state keeps the points in three fields and the kinds beside them.
    juce::MemoryBlock hostState;
    ASSERT_TRUE (saved.loadFileAsData (hostState));
    const auto host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    ASSERT_NE (host, nullptr);
    juce::MemoryBlock own;
    ASSERT_TRUE (own.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText()));
    const auto sorvel = juce::AudioProcessor::getXmlFromBinary (own.getData(), (int) own.getSize());
    ASSERT_NE (sorvel, nullptr);
    EXPECT_EQ (sorvel->getStringAttribute ("envVolume"), "0,1000000,0;500000,0,0;1000000,0,0");
    EXPECT_EQ (sorvel->getStringAttribute ("envVolumeKinds"), "1,0,0");
    EXPECT_EQ (sorvel->getStringAttribute ("envLowPassKinds"), "3,0");
    EXPECT_FALSE (sorvel->hasAttribute ("envHighPassKinds"));
}

//==============================================================================
// Third-party VST3 effects from Debian's zam-plugins.

struct ThirdPartyCase
{
    const char* name;
    const char* bundle;
    std::vector<const char*> settings; // as typed after --set
    int channels;
    // Checks the output against the input; the plug-in must act on it.
    std::function<void (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, double rate)> check;
};

void PrintTo (const ThirdPartyCase& c, std::ostream* os) { *os << c.name; }

class ThirdPartyPlugin : public ::testing::TestWithParam<ThirdPartyCase>
{
};

TEST_P (ThirdPartyPlugin, LoadsTakesAParameterAndActsOnTheAudio)
{
    const auto& c = GetParam();
    const auto bundle = thirdPartyFolder.getChildFile (c.bundle);
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName()
                                       << " is missing: scripts/setup.sh installs Debian's zam-plugins";

    const auto folder = testFolder();
    const auto inputFile = folder.getChildFile ("in.wav");
    const auto outputFile = folder.getChildFile ("out.wav");
    constexpr double rate = 48000.0;

    // One second of 100 Hz, then one second of 5 kHz.
    juce::AudioBuffer<float> in (c.channels, (int) rate * 2);
    const auto low = sine (c.channels, (int) rate, rate, 100.0, 0.25f);
    const auto high = sine (c.channels, (int) rate, rate, 5000.0, 0.25f);

    for (int ch = 0; ch < c.channels; ++ch)
    {
        in.copyFrom (ch, 0, low, ch, 0, (int) rate);
        in.copyFrom (ch, (int) rate, high, ch, 0, (int) rate);
    }

    writeWav (inputFile, in, rate, 32);

    juce::StringArray args { "--plugin", bundle.getFullPathName(), inputFile.getFullPathName(), outputFile.getFullPathName() };

    for (auto setting : c.settings)
        args.addArray ({ "--set", setting });

    // These plug-ins keep the framework host's context alive after it
    // releases them (each interface of theirs counts its own references, and
    // they say so: "asked to delete component while audio processor still
    // active"), so a leak check at the tool's exit reports their objects, not
    // ours. Sorvel's own renders keep the check.
    auto asan = juce::SystemStats::getEnvironmentVariable ("ASAN_OPTIONS", {});
    juce::StringArray command { "env", "ASAN_OPTIONS=" + asan + (asan.isEmpty() ? "" : ":") + "detect_leaks=0",
                                tool.getFullPathName() };
    command.addArray (args);

    const auto result = sorvel::test::runProgram (command);
    ASSERT_EQ (result.exitCode, 0) << result.describe() << "\n" << result.output;

    const auto out = readWav (outputFile);
    ASSERT_EQ (out.audio.getNumChannels(), c.channels);
    ASSERT_EQ (out.audio.getNumSamples(), in.getNumSamples());
    c.check (in, out.audio, rate);
}

namespace
{
float levelChangeDb (const juce::AudioBuffer<float>& in, const juce::AudioBuffer<float>& out, int start, int n)
{
    return juce::Decibels::gainToDecibels (rms (out, start, n) / rms (in, start, n));
}
} // namespace

INSTANTIATE_TEST_SUITE_P (
    ZamPlugins, ThirdPartyPlugin,
    ::testing::Values (
        // A low shelf boost lifts the 100 Hz half and leaves the 5 kHz half.
        ThirdPartyCase { "EqLowShelfByName", "ZamEQ2.vst3", { "Boost/Cut L=12", "Frequency L=300" }, 1,
                         [] (const auto& in, const auto& out, double rate)
                         {
                             const auto n = (int) rate / 2;
                             EXPECT_NEAR (levelChangeDb (in, out, n / 2, n), 12.0f, 2.0f);
                             EXPECT_NEAR (levelChangeDb (in, out, (int) rate + n / 2, n), 0.0f, 1.0f);
                         } },
        // Threshold by its VST3 parameter number (7): -30 dB at ratio 4 pulls a
        // -15 dB sine down by several dB, on both channels.
        ThirdPartyCase { "StereoCompressorByNumber", "ZamCompX2.vst3", { "7=-30", "Makeup=0" }, 2,
                         [] (const auto& in, const auto& out, double rate)
                         {
                             const auto n = (int) rate / 2;
                             EXPECT_LT (levelChangeDb (in, out, (int) rate / 2, n), -6.0f);
                             EXPECT_LT (levelChangeDb (in, out, (int) rate + n / 2, n), -6.0f);
                         } },
        // A look-ahead limiter delays its output (480 samples here) and says
        // so; below its threshold it passes the sine untouched, so once that
        // delay is taken out, as a DAW's export does, the output is the input.
        ThirdPartyCase { "LookAheadLimiterLinesUp", "ZaMaximX2.vst3", { "Release=50" }, 2,
                         [] (const auto& in, const auto& out, double rate)
                         {
                             juce::AudioBuffer<float> a (in), b (out);
                             const auto settled = (int) rate / 5;
                             for (auto* buffer : { &a, &b })
                                 buffer->clear (0, settled);
                             EXPECT_LT (largestDifference (a, b), 1.0e-4f);
                         } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Damaged states: refused at once with the "input unreadable" status, never
// handed to the framework's XML reader (which never returns from some).

namespace
{
struct TimedResult
{
    ToolResult result;
    double seconds = 0.0;
    bool finished = false;
};

// Runs the tool, ending it if it has not finished within `limitSeconds`.
TimedResult runToolWithin (const juce::StringArray& args, double limitSeconds)
{
    const auto result = sorvel::test::runRenderTool (args, limitSeconds);
    return { result, result.seconds, result.finished };
}

// A block in the framework's binary XML framing around any text.
juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return out.getMemoryBlock();
}

// A host state (as --save-state writes it) carrying a plug-in state.
juce::MemoryBlock hostStateAround (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement host ("VST3PluginState");
    host.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (host, result);
    return result;
}
} // namespace

// Every state of the fuzz corpus, given as it is (a plug-in state, not a host
// state) and wrapped into a host state, and a host state whose own text is
// damaged: the damaged ones are refused in well under a second, for a render
// and for --list-params; the sound ones wrapped into a host state render.
TEST (RenderToolState, DamagedStatesAreRefusedAtOnce)
{
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    writeWav (input, testSignal (2, 4800, 48000.0, 3), 48000.0, 24);

    const auto corpus = juce::File (sorvel::test::sourceFolder()).getChildFile ("tests/fuzz/corpus/state");
    const juce::StringArray damagedNames { "instruction_in_content", "malformed_utf8", "nested_65",
                                           "nested_1000_unclosed" };
    const auto corpusFiles = corpus.findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (corpusFiles.size(), 4);

    struct Case
    {
        juce::String name;
        juce::MemoryBlock state;
        bool damaged;
        bool hostState;
    };
    std::vector<Case> cases;

    for (const auto& file : corpusFiles)
    {
        juce::MemoryBlock pluginState;
        ASSERT_TRUE (file.loadFileAsData (pluginState));
        const bool damaged = damagedNames.contains (file.getFileName());
        cases.push_back ({ file.getFileName(), pluginState, damaged, false });
        cases.push_back ({ file.getFileName() + " in a host state", hostStateAround (pluginState), damaged, true });
    }

    for (const auto& name : damagedNames)
        ASSERT_TRUE (corpus.getChildFile (name).existsAsFile()) << name;

    cases.push_back ({ "instruction in the host state",
                       binaryXml ("<?xml version=\"1.0\"?><VST3PluginState><?pi?>text</VST3PluginState>"), true, true });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto state = folder.getChildFile ("given.state");
        const auto output = folder.getChildFile ("out.wav");
        output.deleteFile();
        ASSERT_TRUE (state.replaceWithData (c.state.getData(), c.state.getSize()));

        const auto render = runToolWithin ({ "-q", "--state", state.getFullPathName(), input.getFullPathName(),
                                             output.getFullPathName() }, 30.0);
        ASSERT_TRUE (render.finished) << "still running after 30 s";

        if (c.damaged)
        {
            EXPECT_EQ (render.result.exitCode, 3) << render.result.output;
            EXPECT_TRUE (render.result.output.contains ("the state file is damaged")) << render.result.output;
            EXPECT_LT (render.seconds, 3.0);
            EXPECT_FALSE (output.exists());

            const auto listing = runToolWithin ({ "--list-params", "--state", state.getFullPathName() }, 30.0);
            ASSERT_TRUE (listing.finished) << "--list-params still running after 30 s";
            EXPECT_EQ (listing.result.exitCode, 3) << listing.result.output;
            EXPECT_LT (listing.seconds, 3.0);
        }
        else if (c.hostState)
        {
            EXPECT_EQ (render.result.exitCode, 0) << render.result.output;
            EXPECT_TRUE (output.existsAsFile());
        }
        else
        {
            EXPECT_EQ (render.result.exitCode, 3) << render.result.output;
            EXPECT_TRUE (render.result.output.contains ("not a saved state")) << render.result.output;
        }
    }
}

namespace
{
// A plug-in state (as the processor writes it, in the binary XML framing)
// whose elements nest `depth` levels deep, the root counted: about 280 KB
// at 40,000 levels.
juce::MemoryBlock nestedPluginState (int depth)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<SorvelState>");
    text.preallocateBytes ((size_t) depth * 7 + 100);
    for (int level = 1; level < depth; ++level)
        text << "<a>";
    for (int level = 1; level < depth; ++level)
        text << "</a>";
    text << "</SorvelState>\n";
    return binaryXml (text);
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block;
}
} // namespace

// The framework's XML reader recurses once per level of nesting, and a few
// hundred kilobytes of nesting overflow the stack (the tool died of SIGSEGV
// on 280 KB). Nested states, given as they are and wrapped in a host state,
// are refused with the "input unreadable" status and a message that says
// why, at once, for a render and for --list-params; 64 levels still render.
TEST (RenderToolState, DeeplyNestedStatesAreRefusedWithTheirReason)
{
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    writeWav (input, testSignal (2, 4800, 48000.0, 4), 48000.0, 24);
    const auto state = folder.getChildFile ("nested.state");
    const auto output = folder.getChildFile ("out.wav");

    for (const auto depth : { 64, 65, 100, 10000, 40000, 100000 })
    {
        for (const bool wrapped : { false, true })
        {
            SCOPED_TRACE (juce::String (depth) + " levels" + (wrapped ? " in a host state" : ""));
            const auto pluginState = nestedPluginState (depth);
            const auto block = wrapped ? hostStateAround (pluginState) : pluginState;
            ASSERT_TRUE (state.replaceWithData (block.getData(), block.getSize()));
            output.deleteFile();

            const auto render = runToolWithin ({ "-q", "--state", state.getFullPathName(), input.getFullPathName(),
                                                 output.getFullPathName() }, 30.0);
            ASSERT_TRUE (render.finished) << "still running after 30 s";

            if (depth <= 64)
            {
                // Given as it is, a plug-in state is no host state; wrapped, it renders.
                EXPECT_EQ (render.result.exitCode, wrapped ? 0 : 3) << render.result.output;
                EXPECT_EQ (output.existsAsFile(), wrapped);
                continue;
            }

            EXPECT_EQ (render.result.exitCode, 3) << render.result.output;
            EXPECT_TRUE (render.result.output.contains ("the state file is damaged (XML elements nested more than 64 levels deep)"))
                << render.result.output;
            EXPECT_LT (render.seconds, 3.0);
            EXPECT_FALSE (output.exists());

            const auto listing = runToolWithin ({ "--list-params", "--state", state.getFullPathName() }, 30.0);
            ASSERT_TRUE (listing.finished);
            EXPECT_EQ (listing.result.exitCode, 3) << listing.result.output;
        }
    }
}

// The module's own restore, as a host calls it with a host state around the
// plug-in's: a deeply nested plug-in state (100,000 levels, 700 KB; the
// module crashed from 560 KB on) is refused and the plug-in keeps its state.
TEST (RenderToolState, TheModuleRefusesADeeplyNestedStateAndKeepsItsOwn)
{
    auto plugin = loadModule (sorvelBundle, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    auto* mix = findByTextId (*plugin, "mix");
    ASSERT_NE (mix, nullptr);
    mix->setValueNotifyingHost (0.25f);
    const auto before = stateOf (*plugin);

    for (const auto depth : { 100, 10000, 100000 })
    {
        const auto nested = hostStateAround (nestedPluginState (depth));
        plugin->setStateInformation (nested.getData(), (int) nested.getSize());
        EXPECT_TRUE (stateOf (*plugin) == before) << depth << " levels";
        EXPECT_NEAR (mix->getValue(), 0.25f, 1.0e-6f) << depth << " levels";
    }
}

//==============================================================================
// A WAV header's data size against what the file holds: the output is as
// long as the audio the file holds, and a header that claims more is warned
// about; a file that holds none of the audio it claims is refused.

namespace
{
struct WavLayout
{
    explicit WavLayout (const char* n, int frames) : name (n), framesHeld (frames), expectedFrames (frames) {}

    const char* name;
    int framesHeld;                 // whole 16-bit stereo frames in the file
    int extraBytes = 0;             // a part of one more frame (even: no pad byte)
    bool listChunkAfter = false;    // a LIST chunk after the data
    bool rf64 = false;
    juce::int64 riffSize = -1;      // the RIFF chunk's size field (-1: the true size)
    juce::int64 dataSizeField = -1; // the data chunk's size field (-1: the true size)
    juce::int64 ds64DataSize = 0;   // RF64: the ds64 chunk's data size
    juce::int64 ds64RiffSize = -1;  // RF64: the ds64 chunk's RIFF size (-1: the true size)
    int expectedExitCode = 0;
    int expectedFrames;
    const char* expectedMessage = nullptr;

    WavLayout withExtraBytes (int n) const { auto l = *this; l.extraBytes = n; return l; }
    WavLayout withListChunkAfter() const { auto l = *this; l.listChunkAfter = true; return l; }
    WavLayout withRiffSize (juce::int64 n) const { auto l = *this; l.riffSize = n; return l; }
    WavLayout withDataSize (juce::int64 n) const { auto l = *this; l.dataSizeField = n; return l; }
    WavLayout asRf64 (juce::int64 dataSize, juce::int64 riff = -1) const
    {
        auto l = *this;
        l.rf64 = true;
        l.ds64DataSize = dataSize;
        l.ds64RiffSize = riff;
        return l;
    }
    WavLayout renders (int frames, const char* message = nullptr) const
    {
        auto l = *this;
        l.expectedFrames = frames;
        l.expectedMessage = message;
        return l;
    }
    WavLayout refused (const char* message) const
    {
        auto l = *this;
        l.expectedExitCode = 3;
        l.expectedMessage = message;
        return l;
    }
};

void PrintTo (const WavLayout& layout, std::ostream* os) { *os << layout.name; }

constexpr juce::uint32 placeholder = 0xffffffff;

// A 16-bit stereo 48 kHz file laid out as `layout` says, its samples a
// quiet tone.
juce::MemoryBlock wavFile (const WavLayout& layout)
{
    juce::MemoryOutputStream samples;
    for (int i = 0; i < layout.framesHeld; ++i)
        for (int c = 0; c < 2; ++c)
            samples.writeShort ((short) (3000.0 * std::sin (0.05 * i)));
    for (int i = 0; i < layout.extraBytes; ++i)
        samples.writeByte (1);

    const auto dataBytes = (juce::uint32) samples.getDataSize();
    const juce::uint32 listBytes = layout.listChunkAfter ? 8 + 12 : 0;
    const juce::uint32 fmtBytes = 8 + 16;
    const juce::uint32 ds64Bytes = layout.rf64 ? 8 + 28 : 0;
    const juce::int64 trueRiffSize = 4 + ds64Bytes + fmtBytes + 8 + dataBytes + (dataBytes & 1) + listBytes;
    const auto sizeOr = [] (juce::int64 given, juce::int64 trueSize) { return given >= 0 ? given : trueSize; };

    juce::MemoryOutputStream out;
    out.write (layout.rf64 ? "RF64" : "RIFF", 4);
    out.writeInt ((int) (layout.rf64 ? placeholder : (juce::uint32) sizeOr (layout.riffSize, trueRiffSize)));
    out.write ("WAVE", 4);

    if (layout.rf64)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (sizeOr (layout.ds64RiffSize, trueRiffSize));
        out.writeInt64 (layout.ds64DataSize);
        out.writeInt64 (layout.ds64DataSize / 4);
        out.writeInt (0);
    }

    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 4);
    out.writeShort (4);
    out.writeShort (16);

    out.write ("data", 4);
    out.writeInt ((int) (layout.rf64 ? placeholder : (juce::uint32) sizeOr (layout.dataSizeField, dataBytes)));
    out << samples.getMemoryBlock();

    if (dataBytes & 1)
        out.writeByte (0);

    if (layout.listChunkAfter)
    {
        out.write ("LIST", 4);
        out.writeInt (12);
        out.write ("INFOICMT", 8);
        out.write ("abc", 4);
    }

    return out.getMemoryBlock();
}

class RenderToolWavSizes : public ::testing::TestWithParam<WavLayout>
{
};
} // namespace

TEST_P (RenderToolWavSizes, TheOutputIsAsLongAsTheAudioTheFileHolds)
{
    const auto& layout = GetParam();
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    const auto output = folder.getChildFile ("out.wav");
    const auto bytes = wavFile (layout);
    ASSERT_TRUE (input.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto render = runToolWithin ({ input.getFullPathName(), output.getFullPathName() }, 60.0);
    ASSERT_TRUE (render.finished) << "still running after 60 s";
    EXPECT_EQ (render.result.exitCode, layout.expectedExitCode) << render.result.output;

    sorvel::test::expectMessageOrNoWarning (render.result.output, layout.expectedMessage);

    if (layout.expectedExitCode != 0)
    {
        EXPECT_FALSE (output.exists());
        return;
    }

    const auto rendered = readWav (output);
    EXPECT_EQ (rendered.audio.getNumSamples(), layout.expectedFrames);
    EXPECT_EQ (rendered.audio.getNumChannels(), 2);
    EXPECT_LT (output.getSize(), 1000 + 4 * (juce::int64) layout.framesHeld);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolWavSizes,
    ::testing::Values (
        WavLayout ("Sound", 4800),
        WavLayout ("SoundWithAChunkAfterTheData", 4800).withListChunkAfter(),
        WavLayout ("Claims400MBHolds400Bytes", 100)
            .withDataSize (400000000)
            .renders (100, "is shorter than its header says: it holds 100 samples of the 100000000 claimed"),
        WavLayout ("CutShortInsideAFrame", 2999)
            .withDataSize (4800 * 4)
            .withExtraBytes (2)
            .renders (2999, "it holds 2999 samples of the 4800 claimed"),
        WavLayout ("CutShortByOneFrame", 4799).withDataSize (4800 * 4).renders (4799, "it holds 4799 samples of the 4800 claimed"),
        WavLayout ("PlaceholderSizes", 4800).withRiffSize (placeholder).withDataSize (placeholder).renders (4800, "gives no data size"),
        WavLayout ("PlaceholderDataSize", 4800).withDataSize (placeholder).renders (4800, "gives no data size"),
        WavLayout ("Rf64", 4800).asRf64 (4800 * 4),
        WavLayout ("Rf64WithADataSizeOfZero", 4800).asRf64 (0).renders (4800, "gives no data size"),
        WavLayout ("Rf64ClaimsMore", 4800)
            .asRf64 (juce::int64 (1) << 40)
            .renders (4800, "it holds 4800 samples of the 274877906944 claimed"),
        WavLayout ("ClaimsSamplesHoldsNone", 0)
            .withDataSize (4800 * 4)
            .refused ("holds no audio data, though its header claims 4800 samples"),
        WavLayout ("ClaimsSamplesHoldsLessThanAFrame", 0).withDataSize (4800 * 4).withExtraBytes (2).refused ("holds no audio data"),
        WavLayout ("PlaceholderHoldsNone", 0)
            .withDataSize (placeholder)
            .refused ("holds no audio data, and its header gives no data size"),
        // A RIFF size of 0, or an RF64 file without any sizes, ends the
        // file's chunks before its data.
        WavLayout ("RiffSizeZero", 4800).withRiffSize (0).refused ("its RIFF size (0 bytes) ends before its data chunk"),
        WavLayout ("Rf64WithNoSizes", 4800)
            .asRf64 (0, 0)
            .refused ("the RIFF size in its ds64 chunk (0 bytes) ends before its data chunk")),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Refusals: message, exit status, and nothing left behind.

struct ErrorCase
{
    const char* name;
    int exitCode;
    const char* message;
    // Arguments, given the test folder holding in.wav, old.wav (an earlier
    // output) and notes.txt (not audio, MIDI or state).
    std::function<juce::StringArray (const juce::File& folder)> args;
};

void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }

class RenderToolRefuses : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P (RenderToolRefuses, WithItsMessageAndStatusLeavingFilesAsTheyWere)
{
    const auto& c = GetParam();
    const auto folder = testFolder();
    writeWav (folder.getChildFile ("in.wav"), testSignal (2, 4800, 48000.0, 1), 48000.0, 24);
    ASSERT_TRUE (folder.getChildFile ("old.wav").replaceWithText ("an earlier render"));
    ASSERT_TRUE (folder.getChildFile ("notes.txt").replaceWithText ("not a WAV, MIDI or state file"));

    const auto bundle = folder.getChildFile ("Broken.vst3");
    ASSERT_TRUE (bundle.getChildFile ("Contents/x86_64-linux").createDirectory());
    ASSERT_TRUE (bundle.getChildFile ("Contents/x86_64-linux/Broken.so").replaceWithText ("not a shared object"));

    juce::MemoryBlock inputBefore;
    ASSERT_TRUE (folder.getChildFile ("in.wav").loadFileAsData (inputBefore));
    const auto before = folderListing (folder);

    const auto result = runTool (c.args (folder));
    EXPECT_EQ (result.exitCode, c.exitCode) << result.output;
    EXPECT_TRUE (result.output.contains (c.message)) << result.output;

    EXPECT_EQ (folderListing (folder), before) << "no output, no partial file";
    EXPECT_EQ (folder.getChildFile ("old.wav").loadFileAsString(), "an earlier render");

    juce::MemoryBlock inputAfter;
    ASSERT_TRUE (folder.getChildFile ("in.wav").loadFileAsData (inputAfter));
    EXPECT_TRUE (inputAfter == inputBefore);
}

namespace
{
juce::String path (const juce::File& folder, const char* name)
{
    return folder.getChildFile (name).getFullPathName();
}

auto render (std::initializer_list<const char*> extra, const char* output = "old.wav")
{
    const std::vector<const char*> options (extra);

    return [options, output] (const juce::File& folder)
    {
        juce::StringArray args { path (folder, "in.wav"), path (folder, output) };

        for (auto option : options)
            args.add (juce::String (option).replace ("@", folder.getFullPathName() + "/"));

        return args;
    };
}

auto rawArgs (std::initializer_list<const char*> given)
{
    const std::vector<const char*> options (given);

    return [options] (const juce::File& folder)
    {
        juce::StringArray args;

        for (auto option : options)
            args.add (juce::String (option).replace ("@", folder.getFullPathName() + "/"));

        return args;
    };
}
} // namespace

INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolRefuses,
    ::testing::Values (
        ErrorCase { "MissingInput", 3, "input file not found", rawArgs ({ "@nothing.wav", "@old.wav" }) },
        ErrorCase { "InputNotAWav", 3, "not a WAV, AIFF or FLAC file", rawArgs ({ "@notes.txt", "@old.wav" }) },
        ErrorCase { "OutputIsTheInput", 6, "over an input file", render ({}, "in.wav") },
        ErrorCase { "OutputIsTheInputSpelledOtherwise", 6, "over an input file", rawArgs ({ "@in.wav", "@./in.wav" }) },
        ErrorCase { "OutputFolderMissing", 6, "output folder does not exist", render ({}, "missing/out.wav") },
        ErrorCase { "StateSavedOverTheInput", 6, "over an input file", render ({ "--save-state", "@in.wav" }) },
        ErrorCase { "UnknownParameter", 5, "unknown parameter ID 'lpFrequency'", render ({ "--set", "lpFrequency=2k" }) },
        ErrorCase { "UnreadableChoice", 5, "it takes 1/32, 1/16, 1/8, 1/4", render ({ "--set", "division=1/7" }) },
        ErrorCase { "UnreadableNumber", 5, "cannot read 'bright' as a value of Low Pass Cutoff (lpFreq)",
                    render ({ "--set", "lpFreq=bright" }) },
        ErrorCase { "UnreadableSwitch", 5, "cannot read 'maybe'", render ({ "--set", "lpOn=maybe" }) },
        ErrorCase { "EmptyValue", 5, "the value is empty", render ({ "--set", "mix=" }) },
        ErrorCase { "MixAboveItsRange", 5, "'150' is out of the range of Dry/Wet (mix): it takes 0 % to 100 %",
                    render ({ "--set", "mix=150" }) },
        ErrorCase { "CutoffAboveItsRange", 5, "'50k' is out of the range of Low Pass Cutoff (lpFreq): it takes 20 Hz to 20.00 kHz",
                    render ({ "--set", "lpFreq=50k" }) },
        ErrorCase { "CutoffBelowItsRange", 5, "it takes 20 Hz to 20.00 kHz", render ({ "--set", "hpFreq=5 Hz" }) },
        ErrorCase { "SmoothAboveItsRange", 5, "'900' is out of the range of Smooth (smooth): it takes 0.0 ms to 30.0 ms",
                    render ({ "--set", "smooth=900" }) },
        ErrorCase { "ResonanceBelowItsRange", 5, "it takes 0.50 to 8.00", render ({ "--set", "lpRes=0.1" }) },
        ErrorCase { "MissingModule", 4, "plug-in not found", render ({ "--plugin", "@Nothing.vst3" }) },
        ErrorCase { "BrokenModule", 4, "does not load", render ({ "--plugin", "@Broken.vst3" }) },
        ErrorCase { "MissingMidiFile", 3, "MIDI file not found", render ({ "--midi", "@nothing.mid" }) },
        ErrorCase { "UnreadableMidiFile", 3, "not a standard MIDI file", render ({ "--midi", "@notes.txt" }) },
        ErrorCase { "MissingState", 3, "state file not found", render ({ "--state", "@nothing.state" }) },
        ErrorCase { "UnreadableState", 3, "not a saved state", render ({ "--state", "@notes.txt" }) },
        ErrorCase { "UnknownOption", 2, "unknown option --louder", render ({ "--louder" }) },
        ErrorCase { "OptionWhereAFolderGoes", 2, "--demo needs a value, not the option --help", rawArgs ({ "--demo", "--help" }) },
        ErrorCase { "OptionWhereAFileGoes", 2, "--state needs a value, not the option --bpm",
                    render ({ "--state", "--bpm", "120" }) },
        ErrorCase { "TempoNotANumber", 2, "--bpm needs a number", render ({ "--bpm", "fast" }) },
        ErrorCase { "ShapeWithoutLane", 2, "--shape needs LANE=TEXT", render ({ "--shape", "0,0,0;1000000,0,0" }) },
        ErrorCase { "ShapeOfAnUnknownLane", 2, "--shape needs a lane, volume, lowpass or highpass",
                    render ({ "--shape", "treble=0,0,0;1000000,0,0" }) },
        ErrorCase { "ShapeUnreadable", 2, "is not a shape", render ({ "--shape", "volume=0,0,0,9;1000000,0,0" }) },
        ErrorCase { "BlockSizeZero", 2, "--block needs a whole number", render ({ "--block", "0" }) },
        ErrorCase { "PpqResolutionFractional", 2, "--ppq-resolution needs a whole number",
                    render ({ "--ppq-resolution", "960.5" }) },
        ErrorCase { "NoteTimeUnreadable", 2, "cannot read the time 'soon'", render ({ "--notes", "0,soon" }) },
        ErrorCase { "BarsWithoutDemo", 2, "--bars sets the length of the demo loop and goes with --demo FOLDER",
                    render ({ "--bars", "4" }) },
        ErrorCase { "BarsWithListParams", 2, "--bars sets the length of the demo loop", rawArgs ({ "--list-params", "--bars", "2" }) },
        ErrorCase { "OutputMissing", 2, "give exactly one input audio file and one output file", rawArgs ({ "@in.wav" }) }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Ended by a signal part-way: the partial output goes with it.

class RenderToolInterrupted : public ::testing::TestWithParam<int>
{
};

TEST_P (RenderToolInterrupted, LeavesNoPartialFile)
{
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    const auto output = folder.getChildFile ("out.wav");
    writeWav (input, testSignal (1, 48000 * 20, 48000.0, 5), 48000.0, 16);
    const auto before = folderListing (folder);

    // One-sample blocks make the render take long enough to be caught.
    const auto pid = fork();
    ASSERT_GE (pid, 0);

    if (pid == 0)
    {
        const auto toolPath = tool.getFullPathName().toStdString();
        const auto in = input.getFullPathName().toStdString();
        const auto out = output.getFullPathName().toStdString();
        execl (toolPath.c_str(), toolPath.c_str(), "--block", "1", in.c_str(), out.c_str(), (char*) nullptr);
        _exit (127);
    }

    const auto partial = folder.getChildFile (".out.wav.partial-" + juce::String (pid));

    for (int waited = 0; waited < 20000 && ! partial.existsAsFile(); waited += 5)
        juce::Thread::sleep (5);

    EXPECT_TRUE (partial.existsAsFile());
    juce::Thread::sleep (100);
    kill (pid, GetParam());

    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == GetParam()) << "status " << status;

    EXPECT_FALSE (partial.exists());
    EXPECT_FALSE (output.exists());
    EXPECT_EQ (folderListing (folder), before);
}

INSTANTIATE_TEST_SUITE_P (Signals, RenderToolInterrupted, ::testing::Values (SIGINT, SIGTERM),
                          [] (const auto& info) { return info.param == SIGINT ? std::string ("Sigint") : std::string ("Sigterm"); });

TEST (RenderToolDiskFull, AFailedWriteEndsWithAnErrorAndNoPartialFile)
{
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    const auto output = folder.getChildFile ("out.wav");
    writeWav (input, testSignal (2, 48000, 48000.0, 2), 48000.0, 24);
    ASSERT_TRUE (output.replaceWithText ("an earlier render"));
    const auto before = folderListing (folder);

    // A 64 KiB file-size limit: the 288 KB output cannot be written.
    const auto command = "ulimit -f 64 && exec '" + tool.getFullPathName() + "' '" + input.getFullPathName() + "' '"
                       + output.getFullPathName() + "'";
    const auto ran = sorvel::test::runProgram ({ "bash", "-c", command });
    const auto& message = ran.output;

    EXPECT_EQ (ran.exitCode, 1) << ran.describe() << "\n" << message;
    EXPECT_TRUE (message.contains ("writing")) << message;
    EXPECT_EQ (folderListing (folder), before);
    EXPECT_EQ (output.loadFileAsString(), "an earlier render");
}

//==============================================================================
// On a terminal, a progress bar; the parameter list; the demo.

TEST (RenderToolTerminal, ShowsAProgressBarOnATerminal)
{
    const auto folder = testFolder();
    const auto input = folder.getChildFile ("in.wav");
    writeWav (input, testSignal (2, 48000 * 4, 48000.0, 9), 48000.0, 24);

    // script(1) gives the tool a terminal for stderr.
    const auto command = "'" + tool.getFullPathName() + "' --block 1 '" + input.getFullPathName() + "' '"
                       + folder.getChildFile ("out.wav").getFullPathName() + "'";
    const auto ran = sorvel::test::runProgram ({ "script", "-qec", command, "/dev/null" });
    const auto& output = ran.output;

    EXPECT_EQ (ran.exitCode, 0) << ran.describe() << "\n" << output;
    EXPECT_TRUE (output.contains ("rendering in.wav [")) << output;
    EXPECT_TRUE (output.contains ("100 %")) << output;
    EXPECT_TRUE (folder.getChildFile ("out.wav").existsAsFile());
}

// The version the tool reports is the project's, as the build description
// sets it for the plug-in too.
TEST (RenderToolVersion, IsTheProjectVersion)
{
    const auto result = runTool ({ "--version" });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_EQ (result.output, "sorvel-render " + juce::String (sorvel::test::projectVersion()) + "\n");
}

TEST (RenderToolParameters, ListsSorvelsParametersByTheirIds)
{
    const auto result = runTool ({ "--list-params", "--set", "lpFreq=2k" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = juce::StringArray::fromLines (result.output);
    auto rowOf = [&lines] (const juce::String& id)
    {
        for (const auto& line : lines)
            if (line.startsWith (id + " "))
                return line;
        return juce::String();
    };

    for (auto id : { "retrigger", "loop", "smooth", "division", "modifier", "mix", "volOn", "lpOn", "lpFreq", "lpRes",
                     "lpSlope", "hpOn", "hpFreq", "hpRes", "hpSlope" })
        EXPECT_TRUE (rowOf (id).isNotEmpty()) << id << "\n" << result.output;

    // The value as the plug-in shows it, after the --set; a choice's values.
    EXPECT_TRUE (rowOf ("lpFreq").contains ("Low Pass Cutoff")) << result.output;
    EXPECT_TRUE (rowOf ("lpFreq").contains ("  2.00 kHz  ")) << result.output;
    EXPECT_TRUE (rowOf ("division").endsWith ("1/32, 1/16, 1/8, 1/4, 1/2, 1 bar, 2 bars, 4 bars")) << result.output;

    // A continuous parameter's range, as the plug-in shows its ends.
    for (auto [id, range] : { std::pair { "smooth", "0.0 ms to 30.0 ms" }, { "mix", "0 % to 100 %" },
                              { "lpFreq", "20 Hz to 20.00 kHz" }, { "hpFreq", "20 Hz to 20.00 kHz" },
                              { "lpRes", "0.50 to 8.00" }, { "hpRes", "0.50 to 8.00" } })
        EXPECT_TRUE (rowOf (id).endsWith (range)) << id << "\n" << result.output;

    // The host's bypass by its name, which --set takes; the framework's MIDI
    // controller stand-ins only counted.
    EXPECT_TRUE (rowOf ("Bypass").contains ("Off, On (the host's bypass)")) << result.output;
    EXPECT_TRUE (lines[0].startsWith ("Sorvel: 16 parameters (and 2080 that hosts do not automate, listed with --all)"))
        << result.output;
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trimEnd()).size(), 2 + 16) << result.output;
    EXPECT_EQ (runTool ({ "--set", "Bypass=on", "--list-params" }).exitCode, 0);

    const auto all = runTool ({ "--list-params", "--all" });
    ASSERT_EQ (all.exitCode, 0) << all.output;
    const auto allLines = juce::StringArray::fromLines (all.output.trimEnd());
    EXPECT_EQ (allLines[0], "Sorvel: 2096 parameters");
    EXPECT_EQ (allLines.size(), 2 + 2096);

    const auto misplaced = runTool ({ "--all" });
    EXPECT_EQ (misplaced.exitCode, 2) << misplaced.output;
    EXPECT_TRUE (misplaced.output.contains ("--all lists every parameter and goes with --list-params")) << misplaced.output;
}

TEST (RenderToolParameters, TakesTheEndsOfEachRangeAsThePluginShowsThem)
{
    // The ends as typed and as the plug-in rounds them for display.
    const auto result = runTool ({ "--list-params", "--set", "mix=100", "--set", "lpFreq=20k", "--set", "hpFreq=20",
                                   "--set", "smooth=30.04", "--set", "lpRes=0.5", "--set", "hpRes=8 " });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = juce::StringArray::fromLines (result.output);

    for (auto [id, shown] : { std::pair { "mix", "100 %" }, { "lpFreq", "20.00 kHz" }, { "hpFreq", "20 Hz" },
                              { "smooth", "30.0 ms" }, { "lpRes", "0.50" }, { "hpRes", "8.00" } })
    {
        juce::String row;

        for (const auto& line : lines)
            if (line.startsWith (juce::String (id) + " "))
                row = line;

        // The table's value column: the value, then two spaces.
        EXPECT_TRUE (row.contains ("  " + juce::String (shown) + "  ") || row.trimEnd().endsWith (shown))
            << id << "\n" << result.output;
    }
}

TEST (RenderToolDemo, WritesTheLoopItsRendersAndTheirPictures)
{
    const auto folder = testFolder().getChildFile ("demo out");
    const auto result = runTool ({ "--demo", folder.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    for (auto name : { "sorvel-demo-input.wav", "sorvel-demo-defaults.wav", "sorvel-demo-lowpass.wav",
                       "sorvel-demo-defaults.png", "sorvel-demo-lowpass.png" })
        EXPECT_TRUE (result.output.contains (folder.getChildFile (name).getFullPathName())) << name << "\n" << result.output;

    const auto input = readWav (folder.getChildFile ("sorvel-demo-input.wav"));
    const auto defaults = readWav (folder.getChildFile ("sorvel-demo-defaults.wav"));
    const auto lowPass = readWav (folder.getChildFile ("sorvel-demo-lowpass.wav"));
    ASSERT_EQ (input.audio.getNumSamples(), (int) (4.0 * 48000)); // two bars at 120 bpm
    ASSERT_EQ (defaults.audio.getNumSamples(), input.audio.getNumSamples());
    ASSERT_EQ (lowPass.audio.getNumSamples(), input.audio.getNumSamples());

    // The Volume lane ducks the start of every beat...
    const auto n = input.audio.getNumSamples();
    EXPECT_LT (rms (defaults.audio, 0, n), 0.9f * rms (input.audio, 0, n));

    // ...and the Low Pass lane takes highs away where its shape holds the
    // cutoff low, early in each beat, while the Volume lane is rising again.
    auto highs = [] (const juce::AudioBuffer<float>& audio)
    {
        const auto beat = 24000;
        double sum = 0.0;

        for (int start = 0; start < audio.getNumSamples(); start += beat)
            for (int i = start + beat * 15 / 100; i < start + beat / 4; ++i)
                sum += juce::square ((double) (audio.getSample (0, i) - audio.getSample (0, i - 1)));

        return sum;
    };
    EXPECT_LT (highs (lowPass.audio), 0.7 * highs (defaults.audio));

    for (auto name : { "sorvel-demo-defaults.png", "sorvel-demo-lowpass.png" })
    {
        const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
        EXPECT_EQ (image.getWidth(), 1600) << name;
        EXPECT_GT (image.getHeight(), 500) << name;
    }
}

//==============================================================================
// Hosts that round the song position to ticks: Sorvel keeps the timing of an
// exact host, and loop-backs, locates and stop-start still restart its cycle.

namespace
{
constexpr double syncRate = 48000.0;

// 0.25 x a 220 Hz tone on both channels, as a float WAV file.
juce::File writeTone (const juce::File& folder, double seconds)
{
    const auto file = folder.getChildFile ("tone.wav");
    writeWav (file, sine (2, (int) (seconds * syncRate), syncRate, 220.0, 0.25f), syncRate, 32);
    return file;
}

juce::AudioBuffer<float> renderTone (const juce::File& input, const juce::File& output, double bpm, int blockSize,
                                     int ppqResolution, double startPpq = 0.0)
{
    juce::StringArray args { input.getFullPathName(), output.getFullPathName(), "--bpm", juce::String (bpm),
                             "--block", juce::String (blockSize), "--start", juce::String (startPpq) };

    if (ppqResolution > 0)
        args.addArray ({ "--ppq-resolution", juce::String (ppqResolution) });

    const auto result = runTool (args);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return readWav (output).audio;
}

float largestDifferenceFrom (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from)
{
    float largest = 0.0f;

    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = from; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return largest;
}
} // namespace

class RoundedPositionRenders : public ::testing::TestWithParam<double>
{
};

// The defaults (Length 1/4, Smooth 3 ms) on a 0.25 tone. Taking the rounded
// position afresh at every block put the output off by 2e-3 .. 9e-3 per
// sample (at 1/48 and 1/24, whose half tick is more than the clock's step
// limit, by up to 0.09 and 0.17); the engine's clock keeps it within 1e-4
// of the exact render after the first cycle, at either block size, and the
// two block sizes agree as closely.
TEST_P (RoundedPositionRenders, MatchTheExactRenderAfterTheFirstCycle)
{
    const auto bpm = GetParam();
    const auto folder = testFolder();
    const auto input = writeTone (folder, 8.0);
    const auto firstCycle = (int) std::ceil (60.0 / bpm * syncRate);

    for (int ticks : { 1920, 960, 480, 48, 24 })
    {
        std::vector<juce::AudioBuffer<float>> rounded;

        for (int blockSize : { 1024, 441 })
        {
            SCOPED_TRACE (testing::Message() << "1/" << ticks << ", blocks of " << blockSize);
            const auto exact = renderTone (input, folder.getChildFile ("exact.wav"), bpm, blockSize, 0);
            rounded.push_back (renderTone (input, folder.getChildFile ("rounded.wav"), bpm, blockSize, ticks));
            ASSERT_EQ (exact.getNumSamples(), (int) (8.0 * syncRate));
            ASSERT_EQ (rounded.back().getNumSamples(), exact.getNumSamples());
            EXPECT_LE (largestDifferenceFrom (rounded.back(), exact, firstCycle), 1.0e-4f);
        }

        SCOPED_TRACE (testing::Message() << "1/" << ticks << ", blocks of 1024 and 441");
        EXPECT_LE (largestDifferenceFrom (rounded[0], rounded[1], firstCycle), 1.0e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P (Tempos, RoundedPositionRenders, ::testing::Values (120.0, 93.75, 174.0),
                          [] (const auto& info) { return std::to_string ((int) (info.param * 100.0)) + "cbpm"; });

// The option rounds what the host reports: starting 0.0004 quarter notes
// (9.6 samples) in, 1/480 reports quarter note 0 for the first block, which
// then renders as the one of a start at 0, and not as the one of a start
// 0.0004 in.
TEST (HostsThatRoundPositions, TheReportedPositionIsRoundedToTicks)
{
    const auto folder = testFolder();
    const auto input = writeTone (folder, 1.0);
    auto atZero = renderTone (input, folder.getChildFile ("zero.wav"), 120.0, 512, 0, 0.0);
    auto offset = renderTone (input, folder.getChildFile ("offset.wav"), 120.0, 512, 0, 0.0004);
    auto rounded = renderTone (input, folder.getChildFile ("rounded.wav"), 120.0, 512, 480, 0.0004);

    for (auto* audio : { &atZero, &offset, &rounded })
        audio->setSize (2, 512, true);

    EXPECT_EQ (largestDifference (rounded, atZero), 0.0f);
    EXPECT_GT (largestDifference (rounded, offset), 1.0e-3f);
}

namespace
{
// A host's transport, block by block: what it reports at a block's first
// sample.
using TransportScript = std::function<juce::AudioPlayHead::PositionInfo (juce::int64 blockStart)>;

class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    explicit ScriptedPlayHead (TransportScript s) : script (std::move (s)) {}
    juce::Optional<PositionInfo> getPosition() const override
    {
        auto info = script (blockStart);
        info.setTimeInSamples (blockStart); // hosts must always report it
        return info;
    }
    juce::int64 blockStart = 0;

private:
    TransportScript script;
};

juce::AudioPlayHead::PositionInfo playingAt (double ppq, double bpm, int ticks, bool playing = true)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ticks > 0 ? std::round (ppq * ticks) / ticks : ppq);
    info.setIsPlaying (playing);
    return info;
}

// Sorvel in-process with a rising saw on the Volume lane, Smooth 0, over a
// steady level of 0.5: the output is 0.5 x the position in the cycle.
juce::AudioBuffer<float> renderSaw (int numSamples, int blockSize, const TransportScript& script)
{
    auto plugin = loadModule (sorvelBundle, syncRate, blockSize);

    if (plugin == nullptr)
        return {};

    plugin->setNonRealtime (true);
    plugin->prepareToPlay (syncRate, blockSize);

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    const auto saw = withVolumeShape (state, "0,0,0;1000000,1000000,0");
    EXPECT_FALSE (saw.isEmpty());
    plugin->setStateInformation (saw.getData(), (int) saw.getSize());

    auto* smooth = findByTextId (*plugin, "smooth");
    EXPECT_NE (smooth, nullptr);
    if (smooth != nullptr)
        smooth->setValueNotifyingHost (smooth->getValueForText ("0"));

    ScriptedPlayHead playHead (script);
    plugin->setPlayHead (&playHead);

    juce::AudioBuffer<float> output (2, numSamples);
    output.clear();
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (output.getWritePointer (c), 0.5f, numSamples);

    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - start);
        playHead.blockStart = start;
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, n);
        plugin->processBlock (block, midi);
    }

    plugin->setPlayHead (nullptr);
    plugin->releaseResources();
    return output;
}

// Samples where the saw falls back by more than `fall` from one sample to
// the next.
std::vector<int> sawDrops (const juce::AudioBuffer<float>& out, float fall)
{
    std::vector<int> drops;

    for (int i = 1; i < out.getNumSamples(); ++i)
        if (out.getSample (0, i) < out.getSample (0, i - 1) - fall)
            drops.push_back (i);

    return drops;
}
} // namespace

// 120 to 140 bpm over 8 bars (linear in quarter notes), the tempo reported at
// each block's start, positions exact or rounded to 1/1920: every cycle
// starts as one clean fall of the saw (a restart would glide over 8 ms
// instead), within 2 samples of the sample at which the host's timeline
// passes a whole quarter note. Rounded, the positions show only after a few
// quarter notes that this host ramps its tempo across each block (its
// position moves at the mean of two reported tempos); until then each cycle
// starts within the host's own rounding, half a tick (5 samples).
TEST (HostsThatRoundPositions, ATempoRampStaysLockedToTheHostsBeats)
{
    constexpr double slope = 20.0 / 32.0; // bpm per quarter note
    const double rampEnd = 60.0 / slope * std::log (1.0 + slope * 32.0 / 120.0) * syncRate;
    const auto ppqAt = [=] (double s) {
        return s < rampEnd ? 120.0 / slope * std::expm1 (slope * s / (60.0 * syncRate))
                           : 32.0 + (s - rampEnd) * 140.0 / (60.0 * syncRate);
    };
    const auto sampleOf = [=] (double ppq) {
        return ppq <= 32.0 ? 60.0 / slope * std::log1p (slope * ppq / 120.0) * syncRate
                           : rampEnd + (ppq - 32.0) * 60.0 / 140.0 * syncRate;
    };
    const int beats = 36;
    const auto numSamples = (int) sampleOf (beats + 0.5);

    for (int ticks : { 0, 1920 })
        for (int blockSize : { 1024, 441 })
        {
            SCOPED_TRACE (testing::Message() << "1/" << ticks << ", blocks of " << blockSize);
            const auto out = renderSaw (numSamples, blockSize, [&] (juce::int64 start) {
                const auto ppq = ppqAt ((double) start);
                return playingAt (ppq, ppq < 32.0 ? 120.0 + slope * ppq : 140.0, ticks);
            });
            ASSERT_EQ (out.getNumSamples(), numSamples);

            const auto drops = sawDrops (out, 0.4f);
            ASSERT_EQ ((int) drops.size(), beats);

            for (int k = 1; k <= beats; ++k)
                EXPECT_NEAR (drops[(size_t) k - 1], sampleOf (k), (ticks > 0 && k < 8) ? 5.0 : 2.0) << "quarter note " << k;
        }
}

// Loop-back (from 6.235 to 1.0), locate (to 9.0) and stop-start with positions
// rounded to 1/960 render as with exact positions: each restarts the cycle
// with its 8 ms glide at the same sample. The jumps land on whole ticks, so
// that the rounded host reports them exactly.
TEST (HostsThatRoundPositions, LoopBackLocateAndStopStartRestartAsWithExactPositions)
{
    constexpr int blockSize = 441;
    const double b = 120.0 / (60.0 * syncRate);
    // 25 blocks of 441 samples are 441 ticks of 1/960 at 120 bpm: the
    // transport stops on a whole tick.
    const juce::int64 loopBack = 40 * blockSize, locate = 70 * blockSize, stop = 95 * blockSize,
                      restart = 115 * blockSize, end = 165 * blockSize;

    const auto script = [&] (int ticks) {
        return [=] (juce::int64 start) {
            if (start < loopBack)
                return playingAt (5.5 + (double) start * b, 120.0, ticks);
            if (start < locate)
                return playingAt (1.0 + (double) (start - loopBack) * b, 120.0, ticks);
            if (start < stop)
                return playingAt (9.0 + (double) (start - locate) * b, 120.0, ticks);
            const auto stoppedAt = 9.0 + (double) (stop - locate) * b;
            if (start < restart)
                return playingAt (stoppedAt, 120.0, ticks, false);
            return playingAt (stoppedAt + (double) (start - restart) * b, 120.0, ticks);
        };
    };

    const auto exact = renderSaw ((int) end, blockSize, script (0));
    const auto rounded = renderSaw ((int) end, blockSize, script (960));
    ASSERT_EQ (rounded.getNumSamples(), exact.getNumSamples());
    EXPECT_LE (largestDifferenceFrom (rounded, exact, 24000), 1.0e-4f);

    // Each jump glides from where the saw was (no fall at the jump itself).
    for (auto at : { loopBack, locate, restart })
    {
        SCOPED_TRACE (at);
        const auto i = (int) at;
        EXPECT_NEAR (rounded.getSample (0, i), rounded.getSample (0, i - 1), 0.01f);
        EXPECT_NEAR (exact.getSample (0, i), exact.getSample (0, i - 1), 0.01f);
    }
}
