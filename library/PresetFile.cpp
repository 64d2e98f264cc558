/*
 * Turns the bytes of a preset file into a state block with a name and category, and back. read
 * turns away what the disk already shows to be unusable, loads the rest and hands it to parse,
 * which goes from the header to the chunk list, picks out the component and metadata chunks, trims
 * the component and passes it to checkState. write lays out the same structure from offsets it
 * works out first. Nothing is kept between calls, and checkTree, checkXmlText and checkState
 * return an empty string when they find no fault.
 */
#include "PresetFile.h"

#include <cmath>
#include <cstring>

#include "EnvelopeShape.h"
#include "NumberText.h"
#include "ShapeText.h"
#include "StateBlockCheck.h"

namespace PresetFile
{
namespace
{
constexpr std::size_t classIdSize = 32;
constexpr std::size_t headerSize = 4 + 4 + classIdSize + 8;
constexpr std::size_t listHeaderSize = 4 + 4;
constexpr std::size_t listEntrySize = 4 + 8 + 8;

// The framework's VST3 wrapper ends the component state it gives a host
// with its own data (the host's Bypass): the plug-in's block, eight zero
// bytes, the data, the data's size as a 64-bit little-endian number, and
// this marker.
constexpr const char* wrapperDataMarker = "JUCEPrivateData";

constexpr const char* stateTag = "SorvelState";
constexpr const char* shapeProperties[] = { "envVolume", "envLowPass", "envHighPass" };

// What the metadata says about the plug-in (the keys of the VST3 SDK's
// preset attributes).
constexpr const char* pluginName = "Sorvel";
constexpr const char* pluginCategory = "Fx|Dynamics|Filter";
constexpr const char* categoryAttribute = "MusicalCategory";

// Built byte by byte, so p needs no alignment and the processor's byte order does not matter. The
// caller must ensure four bytes are there.
std::uint32_t readLE32 (const std::uint8_t* p) noexcept
{
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::uint64_t readLE64 (const std::uint8_t* p) noexcept
{
    return (std::uint64_t) readLE32 (p) | ((std::uint64_t) readLE32 (p + 4) << 32);
}

PresetReadResult refuse (const juce::String& why)
{
    PresetReadResult result;
    result.error = why;
    return result;
}

// The plug-in's own block, without the wrapper's data if a host's save left
// it at the end. Empty when that data is there but its size does not fit.
bool withoutWrapperData (const std::uint8_t* data, std::size_t size, std::size_t& plainSize) noexcept
{
    const auto markerSize = std::strlen (wrapperDataMarker);
    plainSize = size;

    // The size field and the 15-character marker take 23 bytes; testing the length first keeps
    // memcmp from starting before the block. A block without the marker is passed on whole.
    if (size < markerSize + 8 || std::memcmp (data + size - markerSize, wrapperDataMarker, markerSize) != 0)
        return true;

    const auto privateSize = readLE64 (data + size - markerSize - 8);
    const auto framing = (std::uint64_t) markerSize + 8 + 8;

    // The first comparison keeps the sum from wrapping round: a size near the 64-bit maximum plus
    // 31 would come out small and pass the second.
    if (privateSize > (std::uint64_t) size || privateSize + framing > (std::uint64_t) size)
        return false;

    // With 100 bytes in all and 9 bytes of private data, 9 + 31 = 40 are cut and 60 remain.
    plainSize = size - (std::size_t) (privateSize + framing);
    return true;
}

// True for the text of a plain number, as the state writes parameter values.
bool isNumber (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 64 || ! text.containsOnly ("0123456789.-+eE"))
        return false;
    // The characters alone do not settle it: an exponent can be too large for a double, which
    // isfinite refuses.
    return NumberText::tamed (text) == text && std::isfinite (text.getDoubleValue());
}

juce::String checkTree (const juce::XmlElement& xml)
{
    if (! xml.hasTagName (stateTag))
        return "it holds the state of another plug-in";

    for (auto* property : shapeProperties)
    {
        if (! xml.hasAttribute (property))
            continue;

        EnvelopeShape shape;
        if (! fromText (shape, xml.getStringAttribute (property).toStdString()))
            return "its " + juce::String (property) + " shape is not readable";
    }

    // A PARAM without a value reads as empty text, which isNumber refuses. The id comes from the
    // file, so the message quotes at most 40 characters.
    for (auto* child : xml.getChildIterator())
        if (child->hasTagName ("PARAM") && ! isNumber (child->getStringAttribute ("value")))
            return "the value of its parameter \"" + child->getStringAttribute ("id").substring (0, 40) + "\" is not a number";

    return {};
}

// Text that the framework's XML reader may be given: well-formed UTF-8,
// followable markup, not too deep (the same checks as a state's text).
juce::String checkXmlText (const std::uint8_t* text, std::size_t length)
{
    if (! StateBlockCheck::isWellFormedUtf8 (text, length))
        return StateBlockCheck::describe (StateBlockCheck::Fault::malformedUtf8);
    if (StateBlockCheck::hasLaterProcessingInstruction (text, length))
        return StateBlockCheck::describe (StateBlockCheck::Fault::laterProcessingInstruction);
    if (const auto fault = StateBlockCheck::NestingScan (text, length).run (StateBlockCheck::maximumNesting);
        fault != StateBlockCheck::Fault::none)
        return StateBlockCheck::describe (fault);
    return {};
}

juce::String hexWord (std::uint32_t word)
{
    // Going through a 64-bit integer keeps a word with its top bit set positive; the padding
    // restores leading zeros, so each word gives eight digits.
    return juce::String::toHexString ((juce::int64) word).toUpperCase().paddedLeft ('0', 8);
}

std::uint32_t fourCharacterCode (const char* code) noexcept
{
    // The first character becomes the highest byte: "Ostk" gives 4F73746B. The cast to an unsigned
    // byte stops a negative char from filling the upper bits.
    return ((std::uint32_t) (std::uint8_t) code[0] << 24) | ((std::uint32_t) (std::uint8_t) code[1] << 16)
         | ((std::uint32_t) (std::uint8_t) code[2] << 8) | (std::uint32_t) (std::uint8_t) code[3];
}

juce::MemoryBlock metadataXml (const PresetInfo& info)
{
    juce::XmlElement meta ("MetaInfo");

    const auto add = [&meta] (const char* id, const juce::String& value, bool writeProtected) {
        auto* attr = meta.createNewChildElement ("Attr");
        attr->setAttribute ("id", id);
        attr->setAttribute ("value", value);
        attr->setAttribute ("type", "string");
        attr->setAttribute ("flags", writeProtected ? "writeProtected" : "");
    };

    add ("MediaType", "VstPreset", true);
    add ("PlugInName", pluginName, true);
    add ("PlugInCategory", pluginCategory, true);
    add ("Name", info.name, false);
    add (categoryAttribute, info.category, false);

    juce::MemoryOutputStream out;
    meta.writeTo (out);
    return out.getMemoryBlock();
}

PresetInfo readMetadata (const juce::XmlElement& meta)
{
    PresetInfo info;

    // When an id is repeated the last one counts; a missing one leaves its field empty.
    for (auto* attr : meta.getChildWithTagNameIterator ("Attr"))
    {
        const auto id = attr->getStringAttribute ("id");
        if (id == "Name")
            info.name = attr->getStringAttribute ("value");
        else if (id == categoryAttribute)
            info.category = attr->getStringAttribute ("value");
    }

    return info;
}

// JUCE's writeInt and writeInt64 write little-endian on every platform, which is what readLE32 and
// readLE64 expect.
void appendLE32 (juce::MemoryOutputStream& out, std::uint32_t value) { out.writeInt ((int) value); }
void appendLE64 (juce::MemoryOutputStream& out, std::uint64_t value) { out.writeInt64 ((juce::int64) value); }
} // namespace

juce::String componentClassId()
{
    // The framework's VST3 component class: two fixed words, then the maker's
    // and the plug-in's codes, written as the VST3 SDK writes a class ID.
    return hexWord (0xABCDEF01u) + hexWord (0x9182FAEBu) + hexWord (fourCharacterCode ("Ostk"))
         + hexWord (fourCharacterCode ("Srvl"));
}

juce::String checkState (const juce::MemoryBlock& state)
{
    const auto* bytes = static_cast<const std::uint8_t*> (state.getData());
    const auto size = state.getSize();

    // The size test comes first, so an empty block is never looked into and the length field at
    // byte 4 can be read below.
    if (size < 8 || std::memcmp (bytes, "VC2!", 4) != 0)
        return "it holds no Sorvel sound";

    if (const auto fault = StateBlockCheck::findFault (bytes, size); fault != StateBlockCheck::Fault::none)
        return "its sound is damaged (" + juce::String (StateBlockCheck::describe (fault)) + ")";

    const auto length = (std::size_t) readLE32 (bytes + 4);
    // size is at least 8 here, so size - 8 cannot wrap. A 108-byte block may state a length of up
    // to 100.
    if (length == 0 || length > size - 8)
        return "its sound is cut short";

    // The text ends at its stored length or at a zero byte, as the
    // framework's reader takes it.
    std::size_t end = 0;
    while (end < length && bytes[8 + end] != 0)
        ++end;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + 8), (int) end));

    if (xml == nullptr)
        return "its sound is not readable XML";

    return checkTree (*xml);
}

PresetReadResult parse (const juce::MemoryBlock& fileBytes)
{
    const auto* bytes = static_cast<const std::uint8_t*> (fileBytes.getData());
    const auto size = fileBytes.getSize();

    if (size == 0)
        return refuse ("the file is empty");

    // Tested here as well as in read, for bytes from elsewhere and for a file that grew after read
    // took its size.
    if ((std::int64_t) size > maximumFileSize)
        return refuse ("the file is larger than 1 MiB, far larger than any preset");

    if (size < 4 || std::memcmp (bytes, "VST3", 4) != 0)
        return refuse ("it is not a VST3 preset");

    // A header and an empty list take 48 + 8 = 56 bytes; from here on every header field can be
    // read without another size test.
    if (size < headerSize + listHeaderSize)
        return refuse ("the file is cut short");

    const auto version = (std::int32_t) readLE32 (bytes + 4);
    if (version != formatVersion)
        return refuse ("it is in preset format version " + juce::String (version) + ", which this version cannot read");

    const juce::String classId (reinterpret_cast<const char*> (bytes + 8), classIdSize);
    if (! classId.equalsIgnoreCase (componentClassId()))
        return refuse ("it is a preset of another plug-in");

    const auto listOffset = readLE64 (bytes + 8 + classIdSize);
    // The order matters: size - listOffset is unsigned and would wrap if listOffset were larger,
    // so that is ruled out first. In a 1000-byte file an offset of 993 leaves 7 bytes, too few for
    // the list's header.
    if (listOffset < headerSize || listOffset > size || size - listOffset < listHeaderSize)
        return refuse (listOffset > size ? "the file is cut short" : "its list of contents is damaged");

    const auto* list = bytes + listOffset;
    if (std::memcmp (list, "List", 4) != 0)
        return refuse ("its list of contents is damaged");

    const auto count = (std::int32_t) readLE32 (list + 4);
    // Dividing the room left avoids a product that could overflow. With the list at 900 in a
    // 1000-byte file, (100 - 8) / 20 allows at most 4 entries.
    if (count < 0 || (std::uint64_t) count > (size - listOffset - listHeaderSize) / listEntrySize)
        return refuse (count < 0 ? "its list of contents is damaged" : "the file is cut short");

    const std::uint8_t* component = nullptr;
    std::size_t componentSize = 0;
    const std::uint8_t* metadata = nullptr;
    std::size_t metadataSize = 0;

    for (std::int32_t i = 0; i < count; ++i)
    {
        const auto* entry = list + listHeaderSize + (std::size_t) i * listEntrySize;
        const auto offset = readLE64 (entry + 4);
        const auto chunkSize = readLE64 (entry + 12);

        // Applied to every entry, also to chunks that are then ignored, so one bad entry refuses
        // the file. Comparing with size - offset avoids adding two 64-bit values that could wrap.
        if (offset < headerSize || offset > size || chunkSize > size - offset)
            return refuse ("its list of contents points outside the file");

        // The first chunk of each kind counts and later ones are skipped. The pointers lead into
        // fileBytes and own nothing.
        if (std::memcmp (entry, "Comp", 4) == 0 && component == nullptr)
        {
            component = bytes + offset;
            componentSize = (std::size_t) chunkSize;
        }
        else if (std::memcmp (entry, "Info", 4) == 0 && metadata == nullptr)
        {
            metadata = bytes + offset;
            metadataSize = (std::size_t) chunkSize;
        }
    }

    if (component == nullptr || componentSize == 0)
        return refuse ("it holds no sound (no component state)");

    PresetReadResult result;

    // Metadata may be missing or empty, which leaves the name and category blank. Metadata that is
    // there but damaged refuses the whole preset.
    if (metadata != nullptr && metadataSize > 0)
    {
        if (! StateBlockCheck::isWellFormedUtf8 (metadata, metadataSize))
            return refuse ("its name and category are not UTF-8 text");

        if (const auto fault = checkXmlText (metadata, metadataSize); fault.isNotEmpty())
            return refuse ("its name and category are damaged (" + fault + ")");

        std::size_t end = 0;
        while (end < metadataSize && metadata[end] != 0)
            ++end;

        const auto meta = juce::parseXML (juce::String::fromUTF8 (reinterpret_cast<const char*> (metadata), (int) end));
        if (meta == nullptr || ! meta->hasTagName ("MetaInfo"))
            return refuse ("its name and category are damaged (not the preset metadata)");

        result.info = readMetadata (*meta);
    }

    std::size_t plainSize = 0;
    if (! withoutWrapperData (component, componentSize, plainSize))
        return refuse ("its sound is damaged (the host's data at its end does not fit)");

    // A copy, so the result does not depend on fileBytes. It is made after trimming, so the bytes
    // checked are the bytes returned.
    juce::MemoryBlock state (component, plainSize);

    if (const auto why = checkState (state); why.isNotEmpty())
        return refuse (why);

    // Set only once every check has passed; a failure returns a fresh result from refuse instead.
    result.ok = true;
    result.state = std::move (state);
    return result;
}

PresetReadResult read (const juce::File& file)
{
    const auto named = [&file] (const juce::String& why) {
        return refuse ("\"" + file.getFileName() + "\" was not loaded: " + why + ".");
    };

    // existsAsFile is false for a folder too, so this test goes first to give the more exact
    // message.
    if (file.isDirectory())
        return named ("it is a folder");

    if (! file.existsAsFile())
        return named ("the file does not exist");

    if (file.getSize() > maximumFileSize)
        return named ("the file is larger than 1 MiB, far larger than any preset");

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return named ("the file cannot be read (" + in.getStatus().getErrorMessage() + ")");

    // Read at most one byte past the limit, in case the file grew since.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) (maximumFileSize + 1));

    auto result = parse (bytes);
    if (! result.ok)
        return named (result.error);

    if (result.info.name.isEmpty())
        result.info.name = file.getFileNameWithoutExtension();

    return result;
}

// Does not check the state itself; PresetLibrary::save and saveOver run checkState before they
// call this.
juce::MemoryBlock write (const juce::MemoryBlock& state, const PresetInfo& info)
{
    const auto meta = metadataXml (info);

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    appendLE32 (out, (std::uint32_t) formatVersion);
    out.write (componentClassId().toRawUTF8(), classIdSize);

    // The header holds the list's offset, so the chunk sizes must be known before the header is
    // complete. A 200-byte state and 300 bytes of metadata put the chunks at 48 and 248 and the
    // list at 548.
    const auto componentOffset = (std::uint64_t) headerSize;
    const auto metaOffset = componentOffset + state.getSize();
    const auto listOffset = metaOffset + meta.getSize();
    appendLE64 (out, listOffset);

    // The chunks must go out in the order the offsets assume, with nothing in between.
    out.write (state.getData(), state.getSize());
    out.write (meta.getData(), meta.getSize());

    out.write ("List", 4);
    appendLE32 (out, 2);
    out.write ("Comp", 4);
    appendLE64 (out, componentOffset);
    appendLE64 (out, state.getSize());
    out.write ("Info", 4);
    appendLE64 (out, metaOffset);
    appendLE64 (out, meta.getSize());

    return out.getMemoryBlock();
}
} // namespace PresetFile
