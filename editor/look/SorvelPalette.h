#pragma once

#include <juce_graphics/juce_graphics.h>

// The colours of the plug-in window. Every editor component takes
// its colours from here; values are 0xAARRGGBB.
namespace SorvelPalette
{
inline constexpr juce::uint32 accent         = 0xff5b9bd5; // selected states, value arcs and fills
inline constexpr juce::uint32 textBright     = 0xffe8e8ec; // text, selected text
inline constexpr juce::uint32 textDim        = 0xff9aa3b0; // labels, unselected text
inline constexpr juce::uint32 outline        = 0xff3a3a46; // tooltip outline, separators
inline constexpr juce::uint32 deepBackground = 0xff111116; // text editor background
inline constexpr juce::uint32 surface        = 0xff20212a; // tooltip background, base of the title gradient
inline constexpr juce::uint32 led            = 0xffe0915a; // switch LED
inline constexpr juce::uint32 capLight       = 0xff7b8090; // top of knob body and fader cap
inline constexpr juce::uint32 capDark        = 0xff1b1c21; // bottom of knob body and fader cap
inline constexpr juce::uint32 faceLight      = 0xff4b4f5c; // lit side of knob face and cap face
inline constexpr juce::uint32 faceDark       = 0xff24262d; // dark side of knob face and cap face
inline constexpr juce::uint32 rimTop         = 0xff060608; // panel rim, top
inline constexpr juce::uint32 rimBottom      = 0xff474b57; // panel rim, bottom
inline constexpr juce::uint32 wellTop        = 0xff050507; // panel interior, top
inline constexpr juce::uint32 wellBottom     = 0xff0e0e12; // panel interior, bottom

// Used by single components.
inline constexpr juce::uint32 rotaryTrack    = 0xff33333c; // the rotary knob's track arc
inline constexpr juce::uint32 window         = 0xff17171d; // the editor's background and the about card
inline constexpr juce::uint32 logoTop        = 0xffdfe3ea; // logo gradient, top
inline constexpr juce::uint32 logoBottom     = 0xff8e96a6; // logo gradient, bottom
inline constexpr juce::uint32 shapeIdle      = 0xff8a94a3; // a preset button's curve at rest

inline juce::Colour colour (juce::uint32 argb) noexcept { return juce::Colour (argb); }
} // namespace SorvelPalette
