// libFuzzer target for reading preset files, which users import from
// anywhere: any bytes must either be refused with a message or give a
// component state and metadata that write back into a file which reads as
// the same sound. Nothing may crash, hang or read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "PresetFile.h"

namespace
{
void check (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const juce::MemoryBlock bytes (data, size);
    const auto first = PresetFile::parse (bytes);

    if (! first.ok)
    {
        check (first.error.isNotEmpty());
        check (first.state.isEmpty());
        return 0;
    }

    check (first.error.isEmpty());
    check (! first.state.isEmpty());

    const auto again = PresetFile::parse (PresetFile::write (first.state, first.info));
    check (again.ok);
    check (again.state == first.state);
    check (again.info.name == first.info.name);
    check (again.info.category == first.info.category);
    return 0;
}
