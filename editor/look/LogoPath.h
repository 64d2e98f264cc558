#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The outline of an SVG picture as one path (Parts 2.4, 2.6): the text is
// parsed as XML, turned into a drawable and its outline (for a composite the
// union of its children's outlines, with their transforms) is returned. The
// SVG's own colours are ignored. Any failure gives an empty path.
juce::Path makeLogoPath (const void* svgData, size_t svgSize);

// The outline of the embedded logo resource "tarbologo_svg".
juce::Path makeLogoPath();
