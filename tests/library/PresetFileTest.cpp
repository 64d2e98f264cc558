// The .vstpreset file: what Sorvel writes, what it reads back, and every way
// a file can be damaged on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FactoryPresets.h"
#include "PresetFile.h"
#include "ProcessorState.h"
#include "ScratchFolder.h"
#include "SorvelAudioProcessor.h"
#include "TestPaths.h"

namespace
{
using sorvel::test::scratchFolder;

// Changes one parameter and the shape of lane 1, so the state differs from a new instance's. With
// the default state, a round trip that lost everything could still pass.
juce::MemoryBlock editedState()
{
    SorvelAudioProcessor processor;
    auto* division = processor.valueTreeState.getParameter ("division");
    // The host-facing setter takes a value from 0 to 1, so the plain value 1 goes through the
    // parameter's own range first.
    division->setValueNotifyingHost (division->convertTo0to1 (1.0f));
    processor.setShape (1, EnvelopeShape ({ { 0.0f, 0.2f, 0.5f }, { 0.7f, 0.9f, 0.0f }, { 1.0f, 0.1f, 0.0f } }));
    return saveState (processor);
}

// Copies the bytes instead of casting the pointer, because an offset in the file need not be
// aligned for a 64-bit read. The swap does nothing on little-endian machines. There is no bounds
// check: the caller must make sure that at + 8 lies within the block.
std::uint64_t readLE64 (const juce::MemoryBlock& block, size_t at)
{
    std::uint64_t value = 0;
    std::memcpy (&value, static_cast<const char*> (block.getData()) + at, 8);
    return juce::ByteOrder::swapIfBigEndian (value);
}

// Overwrites four bytes in place and does not grow the block, so at + 4 must lie within it. The
// damaged cases use it for the version at byte 4 and for the chunk count, four bytes into the
// list.
void writeLE32 (juce::MemoryBlock& block, size_t at, std::uint32_t value)
{
    value = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (static_cast<char*> (block.getData()) + at, &value, 4);
}

// The 64-bit counterpart, for offsets and sizes: the list's position at byte 40 of the header and
// the two fields of a list entry.
void writeLE64 (juce::MemoryBlock& block, size_t at, std::uint64_t value)
{
    value = juce::ByteOrder::swapIfBigEndian (value);
    std::memcpy (static_cast<char*> (block.getData()) + at, &value, 8);
}

// Where the chunk list starts, and the n-th entry's fields.
size_t listOffset (const juce::MemoryBlock& file) { return (size_t) readLE64 (file, 40); }
// The list opens with a 4-byte mark and a 4-byte count, hence 8. An entry takes 20 bytes: a 4-byte
// id, an 8-byte offset and an 8-byte size. With the list at 1000, entry 1 starts at 1028, its
// offset field is at 1032 and its size field at 1040.
size_t entryAt (const juce::MemoryBlock& file, int n) { return listOffset (file) + 8 + (size_t) n * 20; }

// A file in the VST3 layout with the given chunks, in the order given.
juce::MemoryBlock presetWithChunks (const std::vector<std::pair<const char*, juce::MemoryBlock>>& chunks,
                                    const juce::String& classId = PresetFile::componentClassId(), int version = 1)
{
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (version);
    out.write (classId.toRawUTF8(), 32);
    // Holds the place of the list's offset, which is known once the chunks are written. It sits at
    // 4 + 4 + 32 = 40, and the first chunk follows at 48.
    out.writeInt64 (0);

    // Offset and size of each chunk, noted while it is written and repeated in the list, in the
    // same order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> places;
    for (const auto& chunk : chunks)
    {
        places.push_back ({ (std::uint64_t) out.getPosition(), (std::uint64_t) chunk.second.getSize() });
        out.write (chunk.second.getData(), chunk.second.getSize());
    }

    const auto list = (std::uint64_t) out.getPosition();
    out.write ("List", 4);
    out.writeInt ((int) chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        // Exactly four bytes of the id are written, so an id must have at least four characters.
        out.write (chunks[i].first, 4);
        out.writeInt64 ((juce::int64) places[i].first);
        out.writeInt64 ((juce::int64) places[i].second);
    }

    auto block = out.getMemoryBlock();
    // Fills in the place kept at byte 40, in the copy taken from the stream.
    writeLE64 (block, 40, list);
    return block;
}

// What the framework's VST3 wrapper hands a host as the component state:
// the plug-in's block, then its own data (the host's Bypass).
juce::MemoryBlock withWrapperData (const juce::MemoryBlock& state, bool bypassed)
{
    juce::MemoryOutputStream extra;
    extra.writeInt64 (0);
    juce::ValueTree privateData ("JUCEPrivateData");
    privateData.setProperty ("Bypass", bypassed, nullptr);
    privateData.writeToStream (extra);
    // Counts the bytes of the value tree alone: the eight zero bytes written first are taken off,
    // and this field is not yet in the stream. The tail is therefore an 8-byte length followed by
    // the 15 characters of the mark, and a reader can work backwards from the end to find where
    // the plug-in's state stops.
    extra.writeInt64 ((juce::int64) (extra.getDataSize() - 8));
    extra << "JUCEPrivateData";

    juce::MemoryBlock block (state);
    block.append (extra.getData(), extra.getDataSize());
    return block;
}

// Loads a state that the fuzz tests use as a seed, so both suites agree on what is refused. The
// block stays empty if the file cannot be read.
juce::MemoryBlock corpusState (const char* name)
{
    juce::MemoryBlock block;
    juce::File (sorvel::test::sourceFolder()).getChildFile ("tests/fuzz/corpus/state").getChildFile (name).loadFileAsData (block);
    return block;
}

// Compared with a fixed text on purpose: the id is stored in each preset file, and a file with
// another id is refused. A change of the plug-in's codes would shut out the presets already saved,
// and this test shows it.
TEST (PresetFile, TheClassIdIsTheComponentsAsTheVst3SdkWritesIt)
{
    // Words 0xABCDEF01 and 0x9182FAEB of the framework's component class,
    // then "Ostk" and "Srvl" read as big-endian words.
    EXPECT_EQ (PresetFile::componentClassId(), "ABCDEF019182FAEB4F73746B5372766C");
}

// Checks the layout byte by byte before parsing, since a writer and a parser that share a mistake
// would still agree with each other.
TEST (PresetFile, ItsComponentChunkHoldsExactlyTheSavedStateAndComesBackUnchanged)
{
    const auto state = editedState();
    // The name has characters outside ASCII, to show that the metadata keeps UTF-8. The literal is
    // split before the last letter because "e" is a hex digit and would otherwise be read as part
    // of the escape before it. The slash in the category must come back as it is.
    const PresetInfo info { juce::String::fromUTF8 ("Pumpe \xe2\x80\x93 Stra\xc3\x9f" "e"), "Drums/Side chain" };
    const auto file = PresetFile::write (state, info);

    ASSERT_EQ (std::memcmp (file.getData(), "VST3", 4), 0);
    EXPECT_EQ (juce::String (static_cast<const char*> (file.getData()) + 8, 32), PresetFile::componentClassId());

    // The list's first entry is the 'Comp' chunk with the state's bytes.
    const auto entry = entryAt (file, 0);
    ASSERT_EQ (std::memcmp (static_cast<const char*> (file.getData()) + entry, "Comp", 4), 0);
    // Within an entry, the size is 12 bytes in, after the id and the offset, and the offset is 4
    // bytes in.
    EXPECT_EQ (readLE64 (file, entry + 12), state.getSize());
    EXPECT_EQ (std::memcmp (static_cast<const char*> (file.getData()) + readLE64 (file, entry + 4), state.getData(), state.getSize()), 0);

    const auto read = PresetFile::parse (file);
    ASSERT_TRUE (read.ok) << read.error;
    EXPECT_EQ (read.state, state);
    EXPECT_EQ (read.info.name, info.name);
    EXPECT_EQ (read.info.category, info.category);

    // Restored into a new instance, the sound is the one saved.
    SorvelAudioProcessor restored;
    restored.setStateInformation (read.state.getData(), (int) read.state.getSize());
    EXPECT_EQ (saveState (restored), state);
}

TEST (PresetFile, AHostsPresetLosesTheWrapperDataWithTheBypass)
{
    const auto state = editedState();

    // A host's own save: the wrapper's data after the state, a controller
    // chunk, no metadata.
    for (const bool bypassed : { false, true })
    {
        // Parsing has to cut the wrapper's tail off the component chunk and pass over the
        // controller chunk. Both Bypass values must give the same state, so loading a preset does
        // not switch the plug-in on or off.
        const auto file = presetWithChunks ({ { "Comp", withWrapperData (state, bypassed) }, { "Cont", juce::MemoryBlock ("ctrl", 4) } });
        const auto read = PresetFile::parse (file);
        ASSERT_TRUE (read.ok) << read.error;
        EXPECT_EQ (read.state, state);
        EXPECT_TRUE (read.info.name.isEmpty());
    }
}

TEST (PresetFile, ReadingAFileNamesThePresetAfterTheFileWhenTheMetadataDoesNot)
{
    const auto folder = scratchFolder();
    const auto file = folder.getChildFile ("From a host.vstpreset");
    // Carries no metadata chunk. Parsing such bytes alone leaves the name empty, as the test above
    // shows, so the name expected below has to come from the file's own name, without its
    // extension.
    const auto bytes = presetWithChunks ({ { "Comp", editedState() } });
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto read = PresetFile::read (file);
    ASSERT_TRUE (read.ok) << read.error;
    EXPECT_EQ (read.info.name, "From a host");
}

// ------------------------------------------------------------ damaged files

struct DamagedCase
{
    // Serves as the test's name and as the name of the file written for it, so it must be unique
    // and keep to letters, digits and underscores, as GoogleTest asks of parameter names.
    const char* label;
    // A function rather than the bytes, so that the file is built when its test runs and not while
    // the table is being registered at program start.
    std::function<juce::MemoryBlock()> make;
    // A part of the message that tells this refusal from others. Without it, a case could pass
    // because the file was refused for an unrelated reason.
    const char* reasonContains;
};

// GoogleTest finds this by argument type when it prints a parameter. Without it, a failure would
// show the struct's raw bytes.
void PrintTo (const DamagedCase& c, std::ostream* os)
{
    *os << c.label;
}

// The intact file that many cases start from. It has to parse without error, or their refusals
// would prove nothing; the test of every cut checks that too.
juce::MemoryBlock goodFile()
{
    return PresetFile::write (FactoryPresets::state (FactoryPresets::initIndex()), { "Good", "Tests" });
}

// Builds a fresh good file, applies one change and returns it, so a case differs from a readable
// preset in a single place and no case affects the next.
juce::MemoryBlock mutated (std::function<void (juce::MemoryBlock&)> change)
{
    auto file = goodFile();
    change (file);
    return file;
}

// Puts the given bytes into an otherwise sound container, so a refusal has to come from checking
// the state and not from the file's layout.
juce::MemoryBlock withState (const juce::MemoryBlock& state)
{
    return PresetFile::write (state, { "Damaged", {} });
}

// Wraps XML text as the framework's binary state: a 4-byte mark, a little-endian length, the text
// and a closing null. The length leaves the null out though it is appended. The 19 bytes of
// <OtherState a="1"/> give a length field of 19 and a block of 4 + 4 + 19 + 1 = 28 bytes.
juce::MemoryBlock framed (const juce::String& xml)
{
    juce::MemoryBlock block ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) xml.getNumBytesAsUTF8());
    block.append (&length, 4);
    block.append (xml.toRawUTF8(), xml.getNumBytesAsUTF8() + 1);
    return block;
}

// The component state is a good one, so the metadata is the sole cause for refusal: a sound with
// unreadable metadata is not loaded without it.
juce::MemoryBlock withMetadata (const juce::MemoryBlock& meta)
{
    return presetWithChunks ({ { "Comp", FactoryPresets::state (0) }, { "Info", meta } });
}

// Needs no shared set-up; it exists to tie the table of cases to the tests that run on each of
// them.
class DamagedPresetFiles : public ::testing::TestWithParam<DamagedCase>
{
};

// Runs each case twice, from memory and then from a file, because reading a file adds its name to
// the message.
TEST_P (DamagedPresetFiles, AreRefusedWithTheirReason)
{
    const auto& c = GetParam();
    const auto bytes = c.make();
    const auto read = PresetFile::parse (bytes);

    EXPECT_FALSE (read.ok);
    EXPECT_TRUE (read.error.contains (c.reasonContains)) << "message: " << read.error;
    // A refused preset must hand over no state at all, so a caller cannot restore half a sound by
    // mistake.
    EXPECT_TRUE (read.state.isEmpty());

    // From a file, the message names the file; the file stays as it was.
    const auto file = scratchFolder().getChildFile (juce::String (c.label) + ".vstpreset");
    // The empty case needs create(), because replaceWithData deletes the file when it is given no
    // bytes, and the read would then meet a missing file instead of an empty one.
    ASSERT_TRUE (bytes.isEmpty() ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
    const auto fromFile = PresetFile::read (file);
    EXPECT_FALSE (fromFile.ok);
    EXPECT_TRUE (fromFile.error.contains (file.getFileName())) << fromFile.error;

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, bytes);
}

// The cases go from the container inwards: header, list, chunks, component state, metadata, then
// the corpus states. The function at the end turns each label into the test's name.
INSTANTIATE_TEST_SUITE_P (
    Table, DamagedPresetFiles,
    ::testing::Values (
        DamagedCase { "empty", [] { return juce::MemoryBlock(); }, "empty" },
        DamagedCase { "header_only", [] { return juce::MemoryBlock ("VST3", 4); }, "cut short" },
        DamagedCase { "cut_in_the_list", [] { auto f = goodFile(); f.setSize (f.getSize() - 5); return f; }, "cut short" },
        DamagedCase { "oversized", [] {
                         // One byte over the limit, filled up with zeros. The preset at the front
                         // is still intact, so nothing but the size can be the reason.
                         auto f = goodFile();
                         f.setSize ((size_t) PresetFile::maximumFileSize + 1, true);
                         return f; }, "larger than 1 MiB" },
        DamagedCase { "not_a_preset", [] { return juce::MemoryBlock ("RIFF....WAVEfmt ", 16); }, "not a VST3 preset" },
        DamagedCase { "later_version", [] { return mutated ([] (auto& f) { writeLE32 (f, 4, 2); }); }, "version 2" },
        DamagedCase { "another_plugin", [] {
                         return presetWithChunks ({ { "Comp", FactoryPresets::state (0) } }, "0123456789ABCDEF0123456789ABCDEF"); },
                     "another plug-in" },
        DamagedCase { "list_beyond_the_end", [] { return mutated ([] (auto& f) { writeLE64 (f, 40, f.getSize() + 100); }); }, "cut short" },
        DamagedCase { "list_inside_the_header", [] { return mutated ([] (auto& f) { writeLE64 (f, 40, 12); }); }, "list of contents" },
        DamagedCase { "list_without_its_mark", [] {
                         return mutated ([] (auto& f) { static_cast<char*> (f.getData())[listOffset (f)] = 'X'; }); },
                     "list of contents" },
        DamagedCase { "negative_count", [] { return mutated ([] (auto& f) { writeLE32 (f, listOffset (f) + 4, 0x80000000u); }); },
                     "list of contents" },
        DamagedCase { "count_past_the_end", [] { return mutated ([] (auto& f) { writeLE32 (f, listOffset (f) + 4, 1000000); }); },
                     "cut short" },
        DamagedCase { "chunk_past_the_end", [] {
                         // One byte beyond the end of the file: the smallest offset that is
                         // outside even for a chunk with no bytes would be caught here.
                         return mutated ([] (auto& f) { writeLE64 (f, entryAt (f, 0) + 4, f.getSize() + 1); }); },
                     "outside the file" },
        DamagedCase { "chunk_size_wraps_around", [] {
                         // The size is 2^64 - 11. Added to an offset of 48 it wraps round to 37,
                         // which looks like a place inside the file, so a check that simply adds
                         // the two would let it through.
                         return mutated ([] (auto& f) { writeLE64 (f, entryAt (f, 0) + 12, ~(std::uint64_t) 0 - 10); }); },
                     "outside the file" },
        DamagedCase { "chunk_in_the_header", [] { return mutated ([] (auto& f) { writeLE64 (f, entryAt (f, 0) + 4, 8); }); },
                     "outside the file" },
        DamagedCase { "no_component_state", [] {
                         // Renames the first entry from Comp to Cont. The state's bytes are still
                         // in the file, but no entry says that they are the component's.
                         return mutated ([] (auto& f) { std::memcpy (static_cast<char*> (f.getData()) + entryAt (f, 0), "Cont", 4); }); },
                     "no sound" },
        DamagedCase { "empty_component_state", [] { return mutated ([] (auto& f) { writeLE64 (f, entryAt (f, 0) + 12, 0); }); },
                     "no sound" },
        DamagedCase { "component_not_a_state", [] { return withState (juce::MemoryBlock ("hello, world", 12)); }, "no Sorvel sound" },
        DamagedCase { "component_cut_short", [] {
                         // The container is written around the halved state, so its list is
                         // correct. The cut shows in the state's own length field, which promises
                         // more than is there.
                         auto s = FactoryPresets::state (0);
                         s.setSize (s.getSize() / 2);
                         return withState (s); }, "cut short" },
        DamagedCase { "another_plugins_state", [] { return withState (framed ("<OtherState a=\"1\"/>")); }, "another plug-in" },
        DamagedCase { "unreadable_shape", [] {
                         return withState (framed ("<SorvelState envVolume=\"0,1000000\"><PARAM id=\"mix\" value=\"50\"/></SorvelState>")); },
                     "envVolume shape is not readable" },
        DamagedCase { "parameter_not_a_number", [] {
                         return withState (framed ("<SorvelState><PARAM id=\"mix\" value=\"nan\"/></SorvelState>")); },
                     "\"mix\" is not a number" },
        DamagedCase { "parameter_exponent_too_long", [] {
                         // The exponent has eleven digits, more than a 32-bit integer can hold, so
                         // a parser that gathers it in an int would overflow.
                         return withState (framed ("<SorvelState><PARAM id=\"mix\" value=\"1e99999999999\"/></SorvelState>")); },
                     "\"mix\" is not a number" },
        DamagedCase { "wrapper_data_too_long", [] {
                         auto s = withWrapperData (FactoryPresets::state (0), false);
                         // The length field lies just before the 15-character mark, hence 15 + 8
                         // from the end. The new value, 2^30, is far more than the bytes in front
                         // of it, so going back that far would leave the block.
                         writeLE64 (s, s.getSize() - 15 - 8, 1u << 30);
                         return presetWithChunks ({ { "Comp", s } }); },
                     "does not fit" },
        DamagedCase { "metadata_not_utf8", [] { return withMetadata (juce::MemoryBlock ("<MetaInfo>\xff\xfe</MetaInfo>", 23)); },
                     "not UTF-8" },
        DamagedCase { "metadata_nested_deeply", [] {
                         // 5000 opening tags of three bytes make the 15000 given as the size. A
                         // parser that calls itself for each level could run out of stack here, so
                         // the depth has to be limited before parsing.
                         return withMetadata (juce::MemoryBlock (juce::String::repeatedString ("<a>", 5000).toRawUTF8(), 15000)); },
                     "nested more than 64" },
        DamagedCase { "metadata_not_metadata", [] { return withMetadata (juce::MemoryBlock ("<Other/>", 8)); }, "not the preset metadata" },
        // The fuzz corpus's damaged states, each wrapped as a preset.
        DamagedCase { "corpus_malformed_utf8", [] { return withState (corpusState ("malformed_utf8")); }, "malformed UTF-8" },
        DamagedCase { "corpus_instruction_in_content", [] { return withState (corpusState ("instruction_in_content")); },
                     "processing instruction" },
        DamagedCase { "corpus_nested_65", [] { return withState (corpusState ("nested_65")); }, "nested more than 64" },
        DamagedCase { "corpus_nested_1000_unclosed", [] { return withState (corpusState ("nested_1000_unclosed")); },
                     "nested more than 64" },
        DamagedCase { "corpus_edited_with_a_bad_lane", [] { return withState (corpusState ("edited")); },
                     "envHighPass shape is not readable" }),
    [] (const auto& info) { return std::string (info.param.label); });

// Tries each length from nothing to one byte short. The last cuts fall in the list at the file's
// end, the earlier ones lose it altogether.
TEST (PresetFile, EveryCutOfAGoodFileIsRefused)
{
    const auto file = goodFile();

    for (size_t length = 0; length < file.getSize(); ++length)
    {
        // Copies the prefix into a block of its own size, so a parser that reads on past the cut
        // leaves the allocation, where a memory checker can see it, instead of finding the rest of
        // the good file.
        const auto read = PresetFile::parse (juce::MemoryBlock (file.getData(), length));
        ASSERT_FALSE (read.ok) << "cut to " << length << " of " << file.getSize() << " bytes";
    }

    // The uncut file must parse, which shows that the refusals above come from the cuts.
    EXPECT_TRUE (PresetFile::parse (file).ok);
}

// The other side of the damaged table: checks must not be stricter than a restore. The state
// nested 64 deep is taken here while the one nested 65 deep is refused there, which fixes the
// limit at exactly 64.
TEST (PresetFile, TheCorpusStatesThatARestoreTakesAreTakenAsPresets)
{
    for (const auto* name : { "default", "parameters_only", "nested_64" })
    {
        const auto read = PresetFile::parse (withState (corpusState (name)));
        EXPECT_TRUE (read.ok) << name << ": " << read.error;
    }
}
} // namespace
