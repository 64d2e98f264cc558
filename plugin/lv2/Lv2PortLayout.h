#pragma once

#include <cstdint>

// Where each port of the LV2 plug-in sits. The data files (written at build
// time from the processor's parameters) and the instance agree on it through
// this one table: the audio, the two event inputs, the three designated
// control ports, then one control input per parameter in the processor's
// order.
namespace Lv2PortLayout
{
enum Port : std::uint32_t
{
    audioInLeft = 0,
    audioInRight,
    audioOutLeft,
    audioOutRight,
    events,        // MIDI and time:Position
    transport,     // time:Position only; optional
    latency,       // output: the processor's latency (the audio trigger's look-ahead, else 0)
    freeWheeling,  // lv2:freeWheeling
    enabled,       // lv2:enabled: 0 is the host's bypass
    firstParameter
};

inline constexpr std::uint32_t numParameters = 15;
inline constexpr std::uint32_t numPorts = firstParameter + numParameters;

inline constexpr bool isParameter (std::uint32_t port) noexcept
{
    return port >= firstParameter && port < numPorts;
}
} // namespace Lv2PortLayout
