/*
 * Turns SVG data in memory into a single outline path, with an overload that does so for the logo
 * embedded in the binary.
 */
#include "LogoPath.h"

#include "BinaryData.h"

juce::Path makeLogoPath (const void* svgData, size_t svgSize)
{
    if (svgData == nullptr || svgSize == 0)
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (svgData), static_cast<int> (svgSize));
    if (auto xml = juce::XmlDocument::parse (text))
        if (auto drawable = juce::Drawable::createFromSVG (*xml))
            return drawable->getOutlineAsPath();

    return {};
}

juce::Path makeLogoPath()
{
    return makeLogoPath (BinaryData::tarbologo_svg, static_cast<size_t> (BinaryData::tarbologo_svgSize));
}
