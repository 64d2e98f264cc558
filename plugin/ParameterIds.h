#pragma once

// The IDs of the fifteen host parameters, in the order the host lists them.
namespace ParameterIds
{
inline constexpr const char* retrigger = "retrigger";
inline constexpr const char* loop = "loop";
inline constexpr const char* smooth = "smooth";
inline constexpr const char* division = "division";
inline constexpr const char* modifier = "modifier";
inline constexpr const char* mix = "mix";
inline constexpr const char* volOn = "volOn";
inline constexpr const char* lpOn = "lpOn";
inline constexpr const char* lpFreq = "lpFreq";
inline constexpr const char* lpRes = "lpRes";
inline constexpr const char* lpSlope = "lpSlope";
inline constexpr const char* hpOn = "hpOn";
inline constexpr const char* hpFreq = "hpFreq";
inline constexpr const char* hpRes = "hpRes";
inline constexpr const char* hpSlope = "hpSlope";

inline constexpr int versionHint = 1;
} // namespace ParameterIds
