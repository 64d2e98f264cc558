#pragma once

#include <cstddef>
#include <cstdint>

// The check a saved-state block passes before it reaches the framework's XML
// reader. Shared by the plug-in's own restore and by sorvel-render, which
// reads host states (the same binary XML framing) before handing them on.
//
// Two kinds of damaged text make the framework's XML reader misbehave:
// malformed UTF-8, which it steps past the end of, and a processing
// instruction followed by text inside an element, on which it never returns.
// States are written with the declaration at the start and no other
// processing instruction. A block in the binary XML framing (the magic
// "VC2!", a 32-bit little-endian length, the text) that holds either is not
// readable; anything else is left to the framework to accept or refuse.
//
// Plain C++ without the framework, header only, so that both the plug-in and
// the tool build it.
namespace StateBlockCheck
{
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

// True unless the block is in the binary XML framing and its text is damaged
// in one of the two ways above.
inline bool isReadable (const void* data, std::size_t size) noexcept
{
    constexpr std::uint8_t magic[] = { 'V', 'C', '2', '!' };
    const auto* bytes = static_cast<const std::uint8_t*> (data);

    if (bytes == nullptr || size < 8 || bytes[0] != magic[0] || bytes[1] != magic[1] || bytes[2] != magic[2]
        || bytes[3] != magic[3])
        return true;

    const std::uint32_t storedLength = (std::uint32_t) bytes[4] | ((std::uint32_t) bytes[5] << 8)
                                     | ((std::uint32_t) bytes[6] << 16) | ((std::uint32_t) bytes[7] << 24);
    const std::size_t length = size - 8 < (std::size_t) storedLength ? size - 8 : (std::size_t) storedLength;
    const auto* text = bytes + 8;

    return isWellFormedUtf8 (text, length) && ! hasLaterProcessingInstruction (text, length);
}
} // namespace StateBlockCheck
