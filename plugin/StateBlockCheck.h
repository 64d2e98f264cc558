#pragma once

#include <cstddef>
#include <cstdint>

// The check a saved-state block passes before it reaches the framework's XML
// reader. Shared by the plug-in's own restore and by sorvel-render, which
// reads host states (the same binary XML framing) before handing them on.
//
// Three kinds of damaged text make the framework's XML reader misbehave:
// malformed UTF-8, which it steps past the end of; a processing instruction
// followed by text inside an element, on which it never returns; and deep
// nesting, which it follows by recursion, one call per element level, until
// the stack runs out (a few hundred kilobytes of text suffice on an 8 MB
// stack, far less on the smaller stacks some hosts restore on).
//
// States are written with the declaration at the start and no other
// processing instruction, and nest two levels deep (a host state around one
// also two). A block in the binary XML framing (the magic "VC2!", a 32-bit
// little-endian length, the text) is refused when its text holds malformed
// UTF-8 or a later processing instruction, or when its elements nest deeper
// than `maximumNesting`. The nesting is counted by one linear pass that reads
// the markup as the framework's reader does; markup it cannot follow that
// way (a '<' inside a tag or an attribute value, a document type declaration
// or other "<!" markup, an '&' that does not begin a plain reference) is
// refused as well, since no state is written with it. Anything else is left
// to the framework to accept or refuse.
//
// Plain C++ without the framework, header only, so that both the plug-in and
// the tool build it.
namespace StateBlockCheck
{
// The deepest element nesting a state may have: far more than any state
// needs, far less than would strain even a small stack.
inline constexpr int maximumNesting = 64;
static_assert (maximumNesting == 64, "describe() names the limit");

enum class Fault
{
    none,
    malformedUtf8,
    laterProcessingInstruction,
    unfollowableMarkup,
    tooDeeplyNested
};

// A few words on what is wrong, for a message.
inline const char* describe (Fault fault) noexcept
{
    switch (fault)
    {
        case Fault::none: return "readable";
        case Fault::malformedUtf8: return "malformed UTF-8";
        case Fault::laterProcessingInstruction: return "a stray XML processing instruction";
        case Fault::unfollowableMarkup: return "malformed XML markup";
        case Fault::tooDeeplyNested: return "XML elements nested more than 64 levels deep";
    }
    return "damaged";
}

// True when the bytes up to `length` (or up to a NUL) are well-formed UTF-8
// in structure: each lead byte is followed, inside the range, by as many
// continuation bytes (10xxxxxx) as it announces.
inline bool isWellFormedUtf8 (const std::uint8_t* text, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto lead = text[i];

        if (lead == 0)
            return true;
        if (lead < 0x80)
            continue;

        const std::size_t extra = lead >= 0xc2 && lead <= 0xdf ? 1
                                : lead >= 0xe0 && lead <= 0xef ? 2
                                : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                               : 0;
        if (extra == 0 || i + extra >= length)
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
            if ((text[i + k] & 0xc0) != 0x80)
                return false;

        i += extra;
    }
    return true;
}

// True when the text holds a processing instruction ("<?") anywhere but at
// its start, after white space, where the XML declaration stands.
inline bool hasLaterProcessingInstruction (const std::uint8_t* text, std::size_t length) noexcept
{
    std::size_t start = 0;
    while (start < length && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
        ++start;

    for (std::size_t i = start + 1; i + 1 < length && text[i] != 0; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return true;

    return false;
}

// Follows the markup of a text (well-formed UTF-8, up to `length` or a NUL)
// as the framework's reader does, counting the depth of open elements; stops
// where the reader stops, at the end of the document element or of the text.
// Returns tooDeeplyNested as soon as the depth passes `limit`, and
// unfollowableMarkup where the reader's way through the text could differ
// from this pass's. Each byte is looked at a bounded number of times: no
// recursion, no allocation.
class NestingScan
{
public:
    NestingScan (const std::uint8_t* text, std::size_t length) noexcept : bytes (text), end (0)
    {
        while (end < length && bytes[end] != 0)
            ++end;
    }

    Fault run (int limit) noexcept
    {
        std::size_t i = 0;
        int depth = 0;

        while (i < end)
        {
            if (bytes[i] == '&')
            {
                if (! skipReference (i))
                    return Fault::unfollowableMarkup;
                continue;
            }

            if (bytes[i] != '<')
            {
                ++i;
                continue;
            }

            if (skipCommentOrInstruction (i))
                continue;

            if (startsWith (i, "<![CDATA["))
            {
                i = skipPast (i + 9, "]]>");
                continue;
            }

            if (startsWith (i, "</"))
            {
                // The reader ends the open element at any closing tag,
                // whatever its name.
                i = skipPast (i + 2, ">");
                if (depth > 0 && --depth == 0)
                    return Fault::none;
                continue;
            }

            bool opens = false;
            if (! skipStartTag (i, opens))
                return Fault::unfollowableMarkup;

            if (! opens)
            {
                if (depth == 0)
                    return Fault::none;
            }
            else if (++depth > limit)
            {
                return Fault::tooDeeplyNested;
            }
        }

        return Fault::none;
    }

private:
    static constexpr std::size_t longestReference = 32;

    static bool isSpace (std::uint8_t c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    // The reader's name characters (letters, digits, '_', '-', ':', '.'),
    // and every byte of a multi-byte character: a name read here is never
    // shorter than the reader's.
    static bool isNameByte (std::uint8_t c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == ':' || c == '.' || c >= 0x80;
    }

    static bool isReferenceByte (std::uint8_t c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
    }

    bool startsWith (std::size_t at, const char* prefix) const noexcept
    {
        for (std::size_t k = 0; prefix[k] != 0; ++k)
            if (at + k >= end || bytes[at + k] != (std::uint8_t) prefix[k])
                return false;
        return true;
    }

    // The position after the first `terminator` from `from` on, or the end.
    std::size_t skipPast (std::size_t from, const char* terminator) const noexcept
    {
        for (std::size_t i = from; i < end; ++i)
            if (startsWith (i, terminator))
            {
                std::size_t n = 0;
                while (terminator[n] != 0)
                    ++n;
                return i + n;
            }
        return end;
    }

    // A comment or processing instruction at `i`, which the reader passes
    // over wherever it expects white space: moves `i` past it.
    bool skipCommentOrInstruction (std::size_t& i) const noexcept
    {
        if (startsWith (i, "<!--"))
            i = skipPast (i + 4, "-->");
        else if (startsWith (i, "<?"))
            i = skipPast (i + 2, "?>");
        else
            return false;
        return true;
    }

    std::size_t skipSpace (std::size_t i) const noexcept
    {
        while (i < end)
        {
            if (isSpace (bytes[i]))
                ++i;
            else if (! skipCommentOrInstruction (i))
                break;
        }
        return i;
    }

    // A reference such as "&amp;" or "&#10;" at `i`: letters, digits and '#'
    // up to a ';', which is as far as the reader takes any reference. Moves
    // `i` past it; false for anything else.
    bool skipReference (std::size_t& i) const noexcept
    {
        std::size_t k = i + 1;
        while (k < end && k - i <= longestReference && isReferenceByte (bytes[k]))
            ++k;

        if (k == i + 1 || k - i > longestReference)
            return false;

        if (k < end && bytes[k] != ';')
            return false;

        i = k < end ? k + 1 : end;
        return true;
    }

    // A start tag at `i` (the '<'): its name, then attributes with quoted
    // values, then "/>" or ">". Moves `i` past it and tells whether the
    // element opens; false when the tag is not one the reader would read the
    // same way. A tag cut short by the end of the text ends the scan as the
    // reader ends there.
    bool skipStartTag (std::size_t& i, bool& opens) const noexcept
    {
        std::size_t k = i + 1;
        opens = false;

        if (k < end && ! isNameByte (bytes[k]))
            return false;

        while (k < end && isNameByte (bytes[k]))
            ++k;

        for (;;)
        {
            k = skipSpace (k);
            if (k >= end)
                break;

            if (bytes[k] == '/' && k + 1 < end && bytes[k + 1] == '>')
            {
                k += 2;
                break;
            }

            if (bytes[k] == '>')
            {
                ++k;
                opens = true;
                break;
            }

            if (! isNameByte (bytes[k]))
                return false;
            while (k < end && isNameByte (bytes[k]))
                ++k;

            k = skipSpace (k);
            if (k < end && bytes[k] != '=')
                return false;

            k = skipSpace (k + 1);
            if (k >= end)
                break;

            const auto quote = bytes[k];
            if (quote != '"' && quote != '\'')
                return false;

            for (++k; k < end && bytes[k] != quote;)
            {
                if (bytes[k] == '<')
                    return false;
                if (bytes[k] != '&')
                    ++k;
                else if (! skipReference (k))
                    return false;
            }

            if (k < end)
                ++k;
        }

        i = k > end ? end : k;
        return true;
    }

    const std::uint8_t* bytes;
    std::size_t end;
};

// What is wrong with a block, or Fault::none when it is not in the binary XML
// framing or its text is none of the damage above.
inline Fault findFault (const void* data, std::size_t size) noexcept
{
    constexpr std::uint8_t magic[] = { 'V', 'C', '2', '!' };
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    if (bytes == nullptr || size < 8 || bytes[0] != magic[0] || bytes[1] != magic[1] || bytes[2] != magic[2]
        || bytes[3] != magic[3])
        return Fault::none;

    const std::uint32_t storedLength = (std::uint32_t) bytes[4] | ((std::uint32_t) bytes[5] << 8)
                                     | ((std::uint32_t) bytes[6] << 16) | ((std::uint32_t) bytes[7] << 24);
    const std::size_t length = size - 8 < (std::size_t) storedLength ? size - 8 : (std::size_t) storedLength;
    const auto* text = bytes + 8;

    if (! isWellFormedUtf8 (text, length))
        return Fault::malformedUtf8;
    if (hasLaterProcessingInstruction (text, length))
        return Fault::laterProcessingInstruction;
    return NestingScan (text, length).run (maximumNesting);
}

// True unless the block is in the binary XML framing and its text is damaged
// in one of the ways above.
inline bool isReadable (const void* data, std::size_t size) noexcept
{
    return findFault (data, size) == Fault::none;
}
} // namespace StateBlockCheck
