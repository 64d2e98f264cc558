// Sorvel's presets outside the plug-in's window: through sorvel-render (the
// framework's VST3 host) and the VST3 SDK's own preset-file reader.
#include <gtest/gtest.h>

#include "RenderToolRun.h"
#include "TestPaths.h"
#include "ToolTestFolder.h"

#include <cmath>
#include <cstring>
#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/vstpresetfile.h>

#include "DemoLoop.h"
#include "FactoryPresets.h"
#include "LibraryFolders.h"
#include "PresetFile.h"
#include "PresetLibrary.h"

namespace
{
const juce::File tool { sorvel::test::renderTool() };

using sorvel::test::ToolResult;

ToolResult runTool (const juce::StringArray& args)
{
    return sorvel::test::runRenderTool (args);
}

juce::File testFolder()
{
    return sorvel::test::freshTestFolder ("presets");
}

// One bar of the demo loop (a chord and a kick on every beat) as a 32-bit
// float WAV, so that renders compare bit for bit.
juce::File demoInput (const juce::File& folder)
{
    const auto file = folder.getChildFile ("input.wav");
    // Four beats of half a second at 48 kHz: 96000 samples.
    const auto audio = DemoLoop::synthesise (48000.0, 120.0, 1);

    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), 48000.0, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    // The writer owns the stream once it has been created, so the unique_ptr must let go or the
    // stream would be deleted twice. The writer completes the file when it is destroyed on return.
    stream.release();
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

// A file that is missing gives an empty block, so a comparison of two blocks means something only
// if the files are known to exist.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return.
void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    // JUCE's replaceWithData deletes the file when given no bytes, so an empty file has to be made
    // with create().
    ASSERT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
}

// Renders the input with the given options; the output's bytes.
juce::MemoryBlock render (const juce::File& input, const juce::File& output, juce::StringArray options)
{
    // The two paths follow the options, input before output. The options come by value because
    // they are extended here.
    options.add (input.getFullPathName());
    options.add (output.getFullPathName());
    const auto result = runTool (options);
    // An EXPECT, as a fatal assertion cannot be used in a function that returns a value.
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return bytesOf (output);
}

// The lines of --list-presets, split where two or more spaces stand.
std::vector<std::pair<juce::String, juce::String>> listed (const juce::String& output)
{
    std::vector<std::pair<juce::String, juce::String>> lines;
    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto gap = line.indexOf ("  ");
        // Skips blank lines, lines without a gap and the tool's own messages, which start with its
        // name.
        if (line.isEmpty() || gap < 0 || line.startsWith ("sorvel-render"))
            continue;
        // "User/Init   (no category), user" gives "User/Init" and "(no category), user". The
        // single space in a name like "Pump 1/8" is no gap, so the name stays whole.
        lines.push_back ({ line.substring (0, gap), line.substring (gap).trimStart() });
    }
    return lines;
}

TEST (PresetInterchange, TheVst3SdksReaderReadsAPresetSorvelWrites)
{
    const auto state = FactoryPresets::state (FactoryPresets::indexOf ("Wobble 1/8"));
    auto file = PresetFile::write (state, { "Wobble 1/8", "Wobble" });

    // The stream works on the block's own memory, so the file block has to outlive the reader.
    Steinberg::MemoryStream stream (file.getData(), (Steinberg::TSize) file.getSize());
    Steinberg::Vst::PresetFile reader (&stream);
    ASSERT_TRUE (reader.readChunkList());

    // Room for 32 hexadecimal digits and the terminating zero.
    char classId[33] = {};
    reader.getClassID().toString (classId);
    EXPECT_EQ (juce::String (classId), PresetFile::componentClassId());

    // The entry holds an offset and a size within the whole file. The state is compared at that
    // offset, so both the chunk list and the bytes it points to are checked.
    const auto* component = reader.getEntry (Steinberg::Vst::kComponentState);
    ASSERT_NE (component, nullptr);
    ASSERT_EQ ((size_t) component->size, state.getSize());
    EXPECT_EQ (std::memcmp (static_cast<const char*> (file.getData()) + component->offset, state.getData(), state.getSize()), 0);

    const auto* meta = reader.getEntry (Steinberg::Vst::kMetaInfo);
    ASSERT_NE (meta, nullptr);
    // One byte more than the chunk, so that the text stays terminated.
    std::vector<char> xml ((size_t) meta->size + 1, 0);
    // Goes in as the buffer's capacity and comes back as the number of bytes read, which the
    // conversions below use as the text's length.
    Steinberg::int32 size = (Steinberg::int32) meta->size;
    ASSERT_TRUE (reader.readMetaInfo (xml.data(), size));
    const auto parsed = juce::parseXML (juce::String::fromUTF8 (xml.data(), size));
    ASSERT_NE (parsed, nullptr);
    EXPECT_TRUE (parsed->hasTagName ("MetaInfo"));
    EXPECT_TRUE (juce::String::fromUTF8 (xml.data(), size).contains ("value=\"Wobble 1/8\""));
}

TEST (PresetInterchange, ThePresetAHostWritesLoadsInTheLibraryWithoutTheBypass)
{
    const auto folder = testFolder();
    const auto input = demoInput (folder);
    const auto hostPreset = folder.getChildFile ("host.vstpreset");

    // The framework's host saves a preset (its own writer, the SDK's):
    // the component state with the wrapper's data, and a controller chunk.
    render (input, folder.getChildFile ("a.wav"), { "--preset", "Gate 1/16 Triplet", "--save-state", hostPreset.getFullPathName() });

    const auto read = PresetFile::read (hostPreset);
    ASSERT_TRUE (read.ok) << read.error;
    // The expected name is the stem of host.vstpreset, not the name of the factory preset it was
    // made from.
    EXPECT_EQ (read.info.name, "host");

    // Its sound is the factory preset's: the same parameters and shapes.
    const auto loaded = juce::AudioProcessor::getXmlFromBinary (read.state.getData(), (int) read.state.getSize());
    const auto factory = FactoryPresets::state (FactoryPresets::indexOf ("Gate 1/16 Triplet"));
    const auto expected = juce::AudioProcessor::getXmlFromBinary (factory.getData(), (int) factory.getSize());
    ASSERT_NE (loaded, nullptr);
    ASSERT_NE (expected, nullptr);

    // The shapes are text and must match exactly. Only the parameter values below get a tolerance.
    for (const auto* property : { "envVolume", "envLowPass", "envHighPass" })
        EXPECT_EQ (loaded->getStringAttribute (property), expected->getStringAttribute (property)) << property;

    for (auto* param : expected->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto* other = loaded->getChildByAttribute ("id", id);
        ASSERT_NE (other, nullptr) << id;
        // The framework keeps a value through its normalised range.
        const auto value = param->getDoubleAttribute ("value");
        // The larger of a fixed and a relative tolerance: a value of 300 may be off by 0.0003,
        // while values up to 10 in size get the fixed 0.00001.
        EXPECT_NEAR (other->getDoubleAttribute ("value"), value, juce::jmax (1.0e-5, std::abs (value) * 1.0e-6)) << id;
    }

    // Imported into a library, it is listed and renders as it did.
    const auto library = folder.getChildFile ("library");
    // The library is rooted at "library", while the tool is pointed at the "Presets" folder inside
    // it, so this also checks that the import puts the file where the tool looks.
    PresetLibrary presets (LibraryFolders::under (library));
    ASSERT_TRUE (presets.importFile (hostPreset).wasOk());
    // Compared with a.wav, the render that --save-state accompanied: the sound has then passed
    // through the host's file, the import and the lookup by name without changing a bit.
    EXPECT_EQ (render (input, folder.getChildFile ("b.wav"), { "--presets-folder", library.getChildFile ("Presets").getFullPathName(), "--preset", "host" }),
               bytesOf (folder.getChildFile ("a.wav")));
}

TEST (PresetRoundTrip, AStateSavedAsAPresetRendersBitForBitLikeTheState)
{
    const auto folder = testFolder();
    const auto input = demoInput (folder);
    const auto state = folder.getChildFile ("sound.state");
    const auto preset = folder.getChildFile ("Sound.vstpreset");
    // Division, filter and mix all depart from a plain render, so a setting lost on the way would
    // show in the output.
    const juce::StringArray edits { "--set", "division=1/8", "--set", "lpOn=on", "--set", "lpFreq=300", "--set", "mix=80" };

    // A state of an edited sound, saved by the host...
    auto options = edits;
    options.addArray ({ "--save-state", state.getFullPathName() });
    // The reference for the rest of the test: the sound straight from the edits, with no file
    // loaded.
    const auto direct = render (input, folder.getChildFile ("direct.wav"), options);

    // ... written as a preset, without rendering ...
    const auto saved = runTool ({ "--state", state.getFullPathName(), "--save-preset", preset.getFullPathName() });
    ASSERT_EQ (saved.exitCode, 0) << saved.output;
    const auto read = PresetFile::read (preset);
    ASSERT_TRUE (read.ok) << read.error;
    // The name comes from the file name given to --save-preset.
    EXPECT_EQ (read.info.name, "Sound");

    // ... plays exactly like the state, and like the edits themselves.
    EXPECT_EQ (render (input, folder.getChildFile ("from-preset.wav"), { "--preset", preset.getFullPathName() }), direct);
    EXPECT_EQ (render (input, folder.getChildFile ("from-state.wav"), { "--state", state.getFullPathName() }), direct);

    // --set applies after --preset.
    const auto changed = render (input, folder.getChildFile ("changed.wav"), { "--preset", preset.getFullPathName(), "--set", "mix=100" });
    // Without this check a --set that was ignored after --preset could go unnoticed.
    EXPECT_NE (changed, direct);
    // The direct render leaves mix out, so the two match only if --set replaced the preset's 80
    // with 100 and 100 is also the mix a fresh instance starts with.
    EXPECT_EQ (changed, render (input, folder.getChildFile ("changed-direct.wav"),
                                { "--set", "division=1/8", "--set", "lpOn=on", "--set", "lpFreq=300" }));
}

TEST (PresetTool, ListsEveryFactoryAndUserPresetByTheNameItTakes)
{
    const auto folder = testFolder();
    const auto userFolder = folder.getChildFile ("Presets");
    PresetLibrary library (LibraryFolders::under (folder));
    // The literal is split before the last letter because a hex escape takes in every hex digit
    // that follows, and "e" is one. The dash and the sharp s check that names outside ASCII
    // survive the trip through file name and console.
    ASSERT_TRUE (library.save (juce::String::fromUTF8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e"), "Drums", FactoryPresets::state (1)).wasOk());
    // Shares its name with a factory preset on purpose, and has no category.
    ASSERT_TRUE (library.save ("Init", "", FactoryPresets::state (2)).wasOk());
    // Only the four letters that open a preset file, with nothing after them.
    writeBytes (userFolder.getChildFile ("Broken.vstpreset"), juce::MemoryBlock ("VST3", 4));

    const auto result = runTool ({ "--list-presets", "--presets-folder", userFolder.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto lines = listed (result.output);
    // The two saved presets add two rows. The broken file is reported in the output but gets no
    // row.
    ASSERT_EQ ((int) lines.size(), FactoryPresets::count() + 2) << result.output;

    // Factory presets come first, in the order of their indices.
    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        EXPECT_EQ (lines[(size_t) i].first, FactoryPresets::info (i).name);
        EXPECT_EQ (lines[(size_t) i].second, FactoryPresets::info (i).category + ", factory");
    }

    // Init was saved second but is listed first, so the order is not that of saving. Its prefix
    // sets it apart from the factory's Init.
    EXPECT_EQ (lines[(size_t) FactoryPresets::count()].first, "User/Init");
    EXPECT_EQ (lines[(size_t) FactoryPresets::count()].second, "(no category), user");
    EXPECT_EQ (lines[(size_t) FactoryPresets::count() + 1].first, juce::String::fromUTF8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e"));
    EXPECT_EQ (lines[(size_t) FactoryPresets::count() + 1].second, "Drums, user");

    // The damaged file is named with its reason, and left as it is.
    EXPECT_TRUE (result.output.contains ("Broken.vstpreset")) << result.output;
    // Listing must neither repair nor remove a file it cannot read.
    EXPECT_EQ (bytesOf (userFolder.getChildFile ("Broken.vstpreset")), juce::MemoryBlock ("VST3", 4));

    // Each listed name is taken by --preset: the user's Init is not the factory's.
    const auto input = demoInput (folder);
    const auto userInit = render (input, folder.getChildFile ("user-init.wav"),
                                  { "--presets-folder", userFolder.getFullPathName(), "--preset", "User/Init" });
    const auto factoryInit = render (input, folder.getChildFile ("factory-init.wav"),
                                     { "--presets-folder", userFolder.getFullPathName(), "--preset", "Init" });
    EXPECT_NE (userInit, factoryInit);
    // The user's Init was saved from factory state 2, so it has to sound like that preset taken by
    // its own name, without the user folder.
    EXPECT_EQ (userInit, render (input, folder.getChildFile ("same.wav"), { "--preset", FactoryPresets::info (2).name }));
}

TEST (PresetTool, EveryFactoryPresetLoadsAndRendersAsItsExportedFile)
{
    const auto folder = testFolder();
    const auto input = demoInput (folder);
    PresetLibrary library (LibraryFolders::under (folder.getChildFile ("library")));
    // Fills the entries that the loop below indexes.
    library.scan();

    // Keeps each preset's output, so that later ones can be compared with all before them.
    std::vector<juce::MemoryBlock> renders;

    for (int i = 0; i < FactoryPresets::count(); ++i)
    {
        const auto name = FactoryPresets::info (i).name;
        SCOPED_TRACE (name);

        // Named by index because preset names contain slashes, as in "Wobble 1/8", which would be
        // read as folders.
        const auto exported = folder.getChildFile ("export-" + juce::String (i) + ".vstpreset");
        // Relies on entry i of the library being factory preset i.
        ASSERT_TRUE (library.exportTo (library.entries()[(size_t) i], exported).wasOk());

        const auto byName = render (input, folder.getChildFile (juce::String (i) + "-name.wav"), { "--preset", name });
        const auto byFile = render (input, folder.getChildFile (juce::String (i) + "-file.wav"), { "--preset", exported.getFullPathName() });
        // Two failed renders would both be empty and compare equal, so the size is checked first.
        ASSERT_GT (byName.getSize(), 1000u);
        EXPECT_EQ (byName, byFile);

        // Comparing with the earlier renders only still covers each pair once. Two presets that
        // sound the same over this one bar fail the test, and the message names the earlier one.
        for (size_t k = 0; k < renders.size(); ++k)
            EXPECT_NE (renders[k], byName) << "renders like " << FactoryPresets::info ((int) k).name;

        renders.push_back (byName);
    }
}

// One way for a preset file to be unusable, with part of the reason the tool must print.
struct DamagedPreset
{
    const char* label;
    // A function, so that the file is built when its test runs and not when the table is
    // registered.
    std::function<juce::MemoryBlock()> make;
    const char* reasonContains;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Failures then show the label instead of raw bytes.
void PrintTo (const DamagedPreset& c, std::ostream* os)
{
    *os << c.label;
}

// Puts text into the framing of JUCE's binary XML: four marker bytes, a 32-bit length, the text
// and a zero. "<Other/>" gives 4 + 4 + 8 + 1 = 17 bytes. It takes any text, so a test can frame a
// state the plug-in would not write.
juce::MemoryBlock framedState (const juce::String& xml)
{
    juce::MemoryBlock block ("VC2!", 4);
    // The length is little-endian on every platform and leaves out the closing zero.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) xml.getNumBytesAsUTF8());
    block.append (&length, 4);
    block.append (xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);
    return block;
}

// The corpus file becomes the component state of an otherwise well-formed preset, so the refusal
// has to come from checking the state and not the container around it.
juce::MemoryBlock corpusPreset (const char* name)
{
    juce::MemoryBlock state;
    juce::File (sorvel::test::sourceFolder()).getChildFile ("tests/fuzz/corpus/state").getChildFile (name).loadFileAsData (state);
    return PresetFile::write (state, { name, {} });
}

class DamagedPresetsInTheTool : public ::testing::TestWithParam<DamagedPreset>
{
};

TEST_P (DamagedPresetsInTheTool, AreRefusedWithTheirReasonBeforeAnythingIsWritten)
{
    const auto& c = GetParam();
    const auto folder = testFolder();
    const auto input = demoInput (folder);
    const auto file = folder.getChildFile ("damaged.vstpreset");
    // Kept to show afterwards that the refused file was not changed.
    const auto bytes = c.make();
    writeBytes (file, bytes);

    const auto output = folder.getChildFile ("out.wav");
    const auto result = runTool ({ "--preset", file.getFullPathName(), input.getFullPathName(), output.getFullPathName() });

    // Status 3 is the one for unreadable input. The output must name both the file and the reason.
    EXPECT_EQ (result.exitCode, 3) << result.output;
    EXPECT_TRUE (result.output.contains ("damaged.vstpreset")) << result.output;
    EXPECT_TRUE (result.output.contains (c.reasonContains)) << result.output;
    EXPECT_FALSE (output.exists());
    EXPECT_EQ (bytesOf (file), bytes);

    // The same refusal on the path that renders nothing: a damaged preset must not be copied into
    // a new file.
    const auto saving = runTool ({ "--preset", file.getFullPathName(), "--save-preset", folder.getChildFile ("new.vstpreset").getFullPathName() });
    EXPECT_EQ (saving.exitCode, 3) << saving.output;
    EXPECT_FALSE (folder.getChildFile ("new.vstpreset").exists());
}

INSTANTIATE_TEST_SUITE_P (
    Table, DamagedPresetsInTheTool,
    ::testing::Values (
        DamagedPreset { "empty", [] { return juce::MemoryBlock(); }, "empty" },
        DamagedPreset { "truncated", [] {
                           auto f = PresetFile::write (FactoryPresets::state (3), { "x", {} });
                           // Keeps the first half, so the header is intact but the file ends too
                           // early.
                           f.setSize (f.getSize() / 2);
                           return f; }, "cut short" },
        DamagedPreset { "oversized", [] {
                           auto f = PresetFile::write (FactoryPresets::state (3), { "x", {} });
                           // Ten bytes past the limit. The added bytes are zeroed and the original
                           // content is kept, so the size is the only thing wrong.
                           f.setSize ((size_t) PresetFile::maximumFileSize + 10, true);
                           return f; }, "larger than 1 MiB" },
        DamagedPreset { "later_version", [] {
                           auto f = PresetFile::write (FactoryPresets::state (3), { "x", {} });
                           // Byte 4 follows the "VST3" marker and is the lowest byte of the
                           // little-endian version number, so setting it to 7 turns version 1 into
                           // version 7.
                           static_cast<char*> (f.getData())[4] = 7;
                           return f; }, "version 7" },
        DamagedPreset { "non_utf8_metadata", [] {
                           // The name serves as a marker that can be found again in the finished
                           // file.
                           auto f = PresetFile::write (FactoryPresets::state (3), { "xxxx", {} });
                           auto* text = static_cast<char*> (f.getData());
                           // The bound leaves room for the four bytes compared. The byte written
                           // into each match, 0xff, cannot occur in UTF-8, and the length stays
                           // the same, so the chunk offsets still hold.
                           for (size_t i = 0; i + 4 <= f.getSize(); ++i)
                               if (std::memcmp (text + i, "xxxx", 4) == 0)
                                   text[i + 1] = (char) 0xff;
                           return f; }, "not UTF-8" },
        DamagedPreset { "another_plugins_state", [] { return PresetFile::write (framedState ("<Other/>"), { "x", {} }); }, "another plug-in" },
        DamagedPreset { "corpus_malformed_utf8", [] { return corpusPreset ("malformed_utf8"); }, "malformed UTF-8" },
        DamagedPreset { "corpus_instruction_in_content", [] { return corpusPreset ("instruction_in_content"); }, "processing instruction" },
        DamagedPreset { "corpus_nested_65", [] { return corpusPreset ("nested_65"); }, "nested more than 64" },
        DamagedPreset { "corpus_nested_1000_unclosed", [] { return corpusPreset ("nested_1000_unclosed"); }, "nested more than 64" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (PresetTool, TheDemoPlaysOnePresetOverTheBarsAskedFor)
{
    const auto folder = testFolder();
    const auto result = runTool ({ "--demo", folder.getFullPathName(), "--preset", "Pump 1/8", "--bars", "1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // The preset's name goes into the file name in lower case, with the space and the slash turned
    // into hyphens.
    const auto wav = folder.getChildFile ("sorvel-demo-preset-pump-1-8.wav");
    EXPECT_TRUE (folder.getChildFile ("sorvel-demo-preset-pump-1-8.png").existsAsFile());
    // With a preset given, the demo plays that preset in place of its usual set.
    EXPECT_FALSE (folder.getChildFile ("sorvel-demo-defaults.wav").exists());

    // One bar at 120 bpm and 48 kHz, and the preset's sound: the demo's
    // input rendered with the preset gives the same samples (but for the
    // input's rounding to 24 bits, which the demo renders before).
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (wav), true));
    ASSERT_NE (reader, nullptr);
    // Four beats at 120 bpm last 2 seconds, which is 96000 samples at 48 kHz.
    EXPECT_EQ (reader->lengthInSamples, 96000);

    const auto again = render (folder.getChildFile ("sorvel-demo-input.wav"), folder.getChildFile ("again.wav"),
                               { "--preset", "Pump 1/8" });
    // The memory stream refers to the rendered bytes without copying them, so that block has to
    // outlive the reader.
    std::unique_ptr<juce::AudioFormatReader> againReader (juce::WavAudioFormat().createReaderFor (
        new juce::MemoryInputStream (again, false), true));
    ASSERT_NE (againReader, nullptr);

    juce::AudioBuffer<float> a (2, 96000), b (2, 96000);
    reader->read (&a, 0, 96000, 0, true, true);
    againReader->read (&b, 0, 96000, 0, true, true);
    float largest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 96000; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (c, i) - b.getSample (c, i)));
    // A 24-bit step is about 1.2e-7, so the limit leaves room for the rounded input after
    // processing but not for a different sound.
    EXPECT_LT (largest, 1.0e-5f);
}

// A host that loads the file (not through Sorvel's browser) reads the name
// from the state: it shows "My Pump", unchanged, not "Init" changed.
TEST (PresetTool, APresetFileItSavesNamesTheSoundAfterTheFile)
{
    const auto folder = testFolder();
    const auto file = folder.getChildFile ("My Pump.vstpreset");

    // Neither an input nor an output is given: saving a preset needs no render.
    const auto result = runTool ({ "--preset", "Pump 1/4", "--set", "mix=80", "--save-preset", file.getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.describe() << "\n" << result.output;

    const auto read = PresetFile::read (file);
    ASSERT_TRUE (read.ok) << read.error;
    // Two places carry the name: the file's own information, read here, and the state inside it,
    // read below.
    EXPECT_EQ (read.info.name, "My Pump");

    const auto xml = juce::AudioProcessor::getXmlFromBinary (read.state.getData(), (int) read.state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "My Pump");
    // The mix was changed after "Pump 1/4" was loaded, yet the saved sound counts as unchanged,
    // because the new file is now the preset it is measured against.
    EXPECT_EQ (xml->getStringAttribute ("presetChanged"), "0");

    const auto* mix = xml->getChildByAttribute ("id", "mix");
    ASSERT_NE (mix, nullptr);
    // Shows that the edit itself reached the file, along with the new name.
    EXPECT_EQ (mix->getDoubleAttribute ("value"), 80.0);
}

TEST (PresetTool, AnUnknownNameIsRefusedAndSavePresetNeedsAPresetFileName)
{
    const auto folder = testFolder();

    // An unknown name is a wrong value, as an unknown parameter is, not a
    // missing input file; a missing .vstpreset file is.
    const auto unknown = runTool ({ "--preset", "No Such Sound", "--list-params" });
    EXPECT_EQ (unknown.exitCode, 5) << unknown.output;
    EXPECT_TRUE (unknown.output.contains ("no preset is named \"No Such Sound\"")) << unknown.output;

    const auto missing = runTool ({ "--preset", folder.getChildFile ("gone.vstpreset").getFullPathName(), "--list-params" });
    EXPECT_EQ (missing.exitCode, 3) << missing.output;

    // No preset or sound is given, only a target with the wrong extension. That alone has to be
    // refused, and no file may appear under the wrong name.
    const auto wrongName = runTool ({ "--save-preset", folder.getChildFile ("sound.wav").getFullPathName() });
    EXPECT_EQ (wrongName.exitCode, 6) << wrongName.output;
    EXPECT_FALSE (folder.getChildFile ("sound.wav").exists());
}
// Names as a user types them: in another case, or near a preset's name.
struct TypedName
{
    const char* typed;
    // 0 when the name is accepted, 5 when it fits no preset or more than one.
    int exitCode;
    const char* loads;   // the preset it loads (exit 0), or nullptr
    const char* message; // what the refusal says
};

// Shows the typed name in failure messages.
void PrintTo (const TypedName& c, std::ostream* os) { *os << c.typed; }

class PresetNamesAsTyped : public ::testing::TestWithParam<TypedName>
{
};

TEST_P (PresetNamesAsTyped, LoadTheOnePresetTheyFitOrSuggestTheNearest)
{
    const auto& c = GetParam();
    const auto folder = testFolder();
    const auto userFolder = folder.getChildFile ("Presets");
    PresetLibrary library (LibraryFolders::under (folder));
    // Two user presets whose names differ only in case, so that "wide" fits both while "Wide" fits
    // one exactly.
    ASSERT_TRUE (library.save ("Wide", "Pads", FactoryPresets::state (4)).wasOk());
    ASSERT_TRUE (library.save ("WIDE", "Leads", FactoryPresets::state (5)).wasOk());

    const auto input = demoInput (folder);
    const auto output = folder.getChildFile ("out.wav");
    const auto result = runTool ({ "--presets-folder", userFolder.getFullPathName(), "--preset", c.typed,
                                   input.getFullPathName(), output.getFullPathName() });
    // Fatal, because which of the checks below applies depends on the exit code being the expected
    // one.
    ASSERT_EQ (result.exitCode, c.exitCode) << result.output;

    // An accepted name has to give the same bytes as the exact name, which shows that the right
    // preset was loaded and not just any.
    if (c.loads != nullptr)
        EXPECT_EQ (bytesOf (output), render (input, folder.getChildFile ("exact.wav"),
                                             { "--presets-folder", userFolder.getFullPathName(), "--preset", c.loads }));
    else
    {
        // A refusal has to explain itself and must not leave an output file.
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        EXPECT_FALSE (output.exists());
    }
}

// An exact match wins over matches that ignore case, which is why "Wide" loads while "wide" is
// ambiguous. "user/init" fails because this library holds no user preset called Init. The
// suggestions are compared as whole phrases, so their order is checked too.
INSTANTIATE_TEST_SUITE_P (
    Table, PresetNamesAsTyped,
    ::testing::Values (
        TypedName { "pump 1/8", 0, "Pump 1/8", nullptr },
        TypedName { "GATE TRANCE 1 BAR", 0, "Gate Trance 1 bar", nullptr },
        TypedName { "user/init", 5, nullptr, "no preset is named \"user/init\"" },
        TypedName { "wide", 5, nullptr, "\"wide\" names several presets when case is ignored: \"WIDE\", \"Wide\"" },
        TypedName { "Wide", 0, "Wide", nullptr },
        TypedName { "Pump 1/3", 5, nullptr, "did you mean \"Pump 1/4\", \"Pump 1/8\"?" },
        TypedName { "Gate Trance 2 bars", 5, nullptr, "did you mean \"Gate Trance 1 bar\"?" },
        TypedName { "wobble", 5, nullptr,
                   "did you mean \"Wobble 1/8\", \"Wobble 1/4 Triplet\", \"High Pass Wobble 1/2\", \"Triangle High Pass Wobble 1/4\"?" },
        TypedName { "Xyzzy", 5, nullptr, "no preset is named \"Xyzzy\" and there is no such file (--list-presets lists them all)" }),
    [] (const auto& info)
    {
        // GoogleTest allows only letters, digits and underscores in test names. "pump 1/8" becomes
        // "pump18_0", and the index keeps names unique when stripping leaves them alike.
        return juce::String (info.param.typed).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
            .toStdString() + "_" + std::to_string (info.index);
    });
} // namespace
